/*
 * Reads the environment rule file into fixed tables and copies the selected record into the two
 * client structures. ReadEnvRuleFile comes first, then SelectedRecordIsValid, and only if that is
 * true FillFromSelectedRecord, which indexes the tables unchecked. Reading reports no errors: it
 * stops where the file ends, and the tables keep their zeros from there on.
 */
#include "helpers/miradel/env_rule_file.h"

#include <cstdio>
#include <cstring>

#include "helpers/common/decode_bytes.h"
#include "helpers/common/little_endian.h"
#include "platform/fs/fs.h"

namespace miradel {
namespace {

namespace fs = platform::fs;

// Reads up to count bytes; the number read (short at the end of the file or
// on a read error).
int ReadUpTo(fs::File& file, uint8_t* buffer, int count) {
  // One Read may deliver less than asked for, so it is repeated until count is reached or nothing
  // more comes.
  int got = 0;
  while (got < count) {
    int64_t n = file.Read(buffer + got, static_cast<uint64_t>(count - got));
    if (n <= 0) break;
    got += static_cast<int>(n);
  }
  return got;
}

// Copies the smaller of the two widths and leaves the rest of the field as it was. EnvText20 has
// 52 bytes and gets 51, so its last byte stays the caller's.
template <size_t N>
void CopyText(char (&field)[N], const uint8_t* record, int offset, size_t width) {
  static_assert(N > 0);
  std::memcpy(field, record + offset, width <= N ? width : N);
}

// Positions 0 to 16 of TestSets: the low byte of the int32 at these offsets.
constexpr int kTestSetOffsets[17] = {224, 228, 232, 236,  240, 244,  252,  256, 368,
                                     260, 264, 356, 2252, 360, 2264, 2268, 408};

}  // namespace

int32_t EnvRuleTables::SelectedIndex() const { return helpers::ReadInt32Le(header.data() + kHeaderSelectedOffset); }
int32_t EnvRuleTables::RecordCount() const { return helpers::ReadInt32Le(header.data() + kHeaderCountOffset); }

// Does not clear the tables, so the caller must pass fresh ones or old records would remain behind
// a short file.
void ReadEnvRuleFile(std::string_view path, EnvRuleTables& tables) {
  fs::File file;
  if (!file.Open(path, fs::kAccessRead, fs::kShareNone, fs::kOpenAlways)) return;
  tables.headerBytes = ReadUpTo(file, tables.header.data(), kHeaderSize);
  // Only the bytes actually read are decoded; the zeros behind them must stay zeros.
  helpers::DecodeBytes(tables.header.data(), tables.headerBytes, kFileKey);
  if (tables.headerBytes < kHeaderSize) return;

  const int32_t count = tables.RecordCount();
  // The count comes from the file, so the table size limits the loop as well: a stated 50 reads at
  // most 32 records.
  for (int32_t r = 0; r < count && r < kMaxRecords; ++r) {
    auto& record = tables.records[static_cast<size_t>(r)];
    int got = ReadUpTo(file, record.data(), kRecordSize);
    // Decoded before the length check, so that the part of a cut record that was read is still
    // usable.
    helpers::DecodeBytes(record.data(), got, kFileKey);
    if (got < kRecordSize) return;
    // Found inside the scrambled record, so it can be read only after decoding. With 3 entries,
    // one is read and 2 x 48 = 96 bytes are skipped; the 64-bit product cannot overflow.
    int32_t entries = helpers::ReadInt32Le(record.data() + kRecordEntryCountOffset);
    // Without entries the next record follows directly, and this record's first entry stays zero.
    if (entries <= 0) continue;
    if (ReadUpTo(file, tables.firstEntries[static_cast<size_t>(r)].data(), kEntrySize) < kEntrySize) return;
    // The other entries are not used; step over them to the next record.
    if (file.Seek(static_cast<int64_t>(entries - 1) * kEntrySize, 1) < 0) return;
  }
}

bool SelectedRecordIsValid(const EnvRuleTables& tables) {
  const int32_t index = tables.SelectedIndex();
  if (index < 0 || index >= kMaxRecords) return false;
  // The count is compared only if the file held all of its bytes, 28 or more. An empty file
  // therefore passes with index 0 and yields zeros, while a full header stating 0 records is
  // refused.
  if (tables.headerBytes >= kHeaderCountOffset + 4 && index >= tables.RecordCount()) return false;
  return true;
}

void FillFromSelectedRecord(const EnvRuleTables& tables, EnvRuleInfo& info, EnvRuleEntry& entry) {
  const uint8_t* r = tables.records[static_cast<size_t>(tables.SelectedIndex())].data();
  const uint8_t* e = tables.firstEntries[static_cast<size_t>(tables.SelectedIndex())].data();

  CopyText(info.EnvText3, r, 0, 41);
  info.EnvValue4 = helpers::ReadInt32Le(r + 44);
  info.EnvValue5 = helpers::ReadInt32Le(r + 48);
  CopyText(info.EnvText7, r, 52, 21);
  info.EnvValue11 = helpers::ReadInt32Le(r + 76);
  // The one number stored as text; even -2147483648 needs only 12 of the 43 bytes with its zero.
  std::snprintf(info.EnvText8, sizeof info.EnvText8, "%d", helpers::ReadInt32Le(r + 80));
  info.EnvValue9 = helpers::ReadInt32Le(r + 84);
  info.EnvValue10 = helpers::ReadInt32Le(r + 88);
  CopyText(info.PaperFolder, r, 92, 129);
  info.EnvValue13 = helpers::ReadInt32Le(r + kRecordEntryCountOffset);
  // The first 16 bytes of EnvText14 and EnvText16: four int32 each, as stored.
  std::memcpy(info.EnvText14, r + 268, 16);
  CopyText(info.EnvText2, r, 284, 51);
  std::memcpy(info.EnvText16, r + 335, 16);
  info.EnvValue17 = helpers::ReadInt32Le(r + 352);
  info.EnvValue6 = helpers::ReadInt32Le(r + 364);
  info.EnvValue12 = helpers::ReadInt32Le(r + 372);
  CopyText(info.EnvText18, r, 376, 21);
  info.EnvValue24 = helpers::ReadInt32Le(r + 400);
  info.EnvValue25 = helpers::ReadInt32Le(r + 404);
  info.EnvValue21 = helpers::ReadInt32Le(r + 528);
  CopyText(info.EnvText19, r, 2200, 51);
  CopyText(info.ExamID, r, 2272, 21);
  CopyText(info.EnvText1, r, 2293, 21);
  CopyText(info.EnvText20, r, 2314, 51);
  // The low byte comes first in little-endian order: 817 is 0x331, so position 0 receives 0x31,
  // the character '1'.
  for (int i = 0; i < 17; ++i) info.TestSets[i] = static_cast<char>(r[kTestSetOffsets[i]]);

  // Taken from the record, the same bytes as ExamID, so it is filled even when the record has no
  // entries.
  CopyText(entry.Testflag, r, 2272, 21);
  CopyText(entry.TestCCID, e, 0, 11);
  entry.Year = helpers::ReadInt32Le(e + 12);
  entry.Month = helpers::ReadInt32Le(e + 16);
  entry.Day = helpers::ReadInt32Le(e + 20);
  entry.SceneValue5 = helpers::ReadInt32Le(e + 24);
  entry.SceneValue6 = helpers::ReadInt32Le(e + 28);
  entry.SceneValue7 = helpers::ReadInt32Le(e + 32);
  entry.SceneValue8 = helpers::ReadInt32Le(e + 36);
  entry.SceneValue9 = helpers::ReadInt32Le(e + 40);
  entry.SceneValue10 = helpers::ReadInt32Le(e + 44);
}

}  // namespace miradel
