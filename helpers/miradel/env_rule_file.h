// ENVRULE.DAT, the practice installation's environment rule file, and the
// copy of its selected record into EnvRuleInfo/EnvRuleEntry.
//
// Layout (int32 little-endian, texts zero-terminated GBK):
//   header  1128 bytes, scrambled: int32 at 4 the selected record (0-based),
//           int32 at 24 the number of records
//   then per record: 2368 bytes, scrambled; then its entries, 48 bytes each,
//           plain, as many as the record's int32 at 248 states
// Scrambled parts go through helpers::EncodeBytes/DecodeBytes with kFileKey.
//
// The reader holds at most 32 records and each record's first entry (the
// only one used); further entries are skipped. A short or unreadable file
// ends the reading quietly: what was not read stays zero.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "helpers/miradel/env_rule_records.h"

namespace miradel {

inline constexpr int kHeaderSize = 1128;
inline constexpr int kRecordSize = 2368;
inline constexpr int kEntrySize = 48;
inline constexpr int kMaxRecords = 32;
// The file's scramble key, shared with whatever writes ENVRULE.DAT.
inline constexpr int kFileKey = 0x6D;

inline constexpr int kHeaderSelectedOffset = 4;
inline constexpr int kHeaderCountOffset = 24;
inline constexpr int kRecordEntryCountOffset = 248;

struct EnvRuleTables {
  std::array<uint8_t, kHeaderSize> header{};
  int headerBytes = 0;  // how much of the header the file held
  std::vector<std::array<uint8_t, kRecordSize>> records = std::vector<std::array<uint8_t, kRecordSize>>(kMaxRecords);
  std::vector<std::array<uint8_t, kEntrySize>> firstEntries = std::vector<std::array<uint8_t, kEntrySize>>(kMaxRecords);

  int32_t SelectedIndex() const;
  int32_t RecordCount() const;
};

// Opens the file for reading, exclusively (a missing file is created empty,
// as the practice installation expects), and reads what it holds.
void ReadEnvRuleFile(std::string_view path, EnvRuleTables& tables);

// The selected index must name a record that the header states and the
// reader holds; a header too short to state a count bounds it by the
// tables only. False (and nothing filled) otherwise.
bool SelectedRecordIsValid(const EnvRuleTables& tables);

// Copies the fields of the selected record and its first entry. Bytes that
// the file does not carry keep what the caller put there. REQUIRES:
// SelectedRecordIsValid(tables).
void FillFromSelectedRecord(const EnvRuleTables& tables, EnvRuleInfo& info, EnvRuleEntry& entry);

}  // namespace miradel
