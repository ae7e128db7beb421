/*
 * Builds a practice installation from text descriptions. Each description is parsed, given its
 * identification file, written as a folder under a temporary staging directory and packed from
 * there by Squale's HlCompress. MakePracticeSet does this for each group's papers and writes
 * control.dat and then envrule.dat only after all of them succeeded; MakeEnvironmentPaper sends a
 * single description down the same path with the caller's key. Helpers report failure by returning
 * false and leaving a reason through Fail.
 */
#include "shell/corvane/practice_set/practice_set.h"

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "tools/paperwriter/paper_writer.h"
#include "helpers/common/decode_bytes.h"
#include "helpers/miradel/env_rule_file.h"
#include "helpers/squale/squale.h"
#include "platform/fs/fs.h"
#include "platform/module/module.h"
#include "platform/text/text.h"
#include "shell/corvane/launch_record.h"

namespace corvane {

namespace fsys = std::filesystem;

namespace {

// Offsets in the stored record and entry, as Miradel reads them.
constexpr int kTypingMinutesAt = 76, kPaperFolderAt = 92, kExamMinutesAt = 372, kTitleAt = 2314;
// These offsets count from the start of the entry, those above from the start of the record, so
// each must be used with its own buffer.
constexpr int kSlotAt = 0, kStartHourAt = 24, kStartMinuteAt = 28, kEndHourAt = 32, kEndMinuteAt = 36;

// Stores the lowest byte first whatever the host's byte order: 300 becomes 2C 01 00 00. The buffer
// must reach at least four bytes past the offset, as nothing is checked here.
void PutInt(std::vector<uint8_t>& buffer, int at, int32_t value) {
  for (int i = 0; i < 4; ++i) buffer[static_cast<size_t>(at + i)] = static_cast<uint8_t>(value >> (8 * i));
}

// The width includes the closing zero. The default slot PRACTICE01 has 10 bytes and just fits its
// width of 11; one byte more is refused and leaves the buffer untouched.
bool PutText(std::vector<uint8_t>& buffer, int at, const std::string& text, size_t width) {
  if (text.size() + 1 > width) return false;
  std::memcpy(buffer.data() + at, text.c_str(), text.size() + 1);
  return true;
}

// Binary mode keeps line ends as they are. A file that cannot be opened gives an empty text, the
// same as an empty file.
std::string ReadText(const fsys::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream data;
  data << in.rdbuf();
  return data.str();
}

// Returns false so that callers can store the reason and leave in one statement; a null error
// pointer just drops the reason.
bool Fail(std::string* error, std::string why) {
  if (error) *error = std::move(why);
  return false;
}

// The GBK path text of a native path.
std::string Text(const fsys::path& native) { return platform::fs::FromNative(native); }

// The paper identification Temp.TTS that every paper archive carries (the
// exam screen does not open a paper without it): 1128 bytes, the paper's
// flag as text at byte 40, zero elsewhere, so the marking kind comes from
// the test settings. A description that brings its own keeps it.
void AddPaperIdentification(foundation::paperwriter::PaperDescription* paper) {
  // The name is compared without regard to case, so a description that spells it temp.tts also
  // counts as bringing its own.
  for (const foundation::paperwriter::PaperFile& f : paper->files)
    if (platform::text::EqualsNoCase(f.path, kPaperIdentificationFile)) return;
  std::string block(kPaperIdentificationSize, '\0');
  // At most 63 bytes are replaced by equally many, so the block keeps its 1128 bytes and byte 103
  // (40 + 63) stays zero to end even the longest flag.
  block.replace(kPaperIdentificationTextAt, std::min<size_t>(paper->examFlag.size(), 63), paper->examFlag.substr(0, 63));
  paper->files.push_back({kPaperIdentificationFile, block});
}

// Writes the paper into staging and packs it with Squale into archive (a
// drive path text).
bool WriteAndPack(HlCompressFunction pack, const fsys::path& description, int key, const fsys::path& staging,
                  const std::string& archive, std::string* error) {
  foundation::paperwriter::PaperDescription paper;
  std::string why;
  if (!foundation::paperwriter::ParsePaperDescription(ReadText(description), &paper, &why))
    return Fail(error, description.string() + ": " + why);
  // Must come before the folder is written, since Squale packs only what lies in staging.
  AddPaperIdentification(&paper);
  if (!foundation::paperwriter::WritePaperFolder(paper, key, staging, &why))
    return Fail(error, description.string() + ": " + why);
  if (!pack(Text(staging).c_str(), archive.c_str(), 0)) return Fail(error, "Squale could not pack " + staging.string());
  return true;
}

}  // namespace

bool WriteEnvRuleFile(const fsys::path& file, const PracticeSettings& s, std::string* error) {
  // The vectors start out as zeros, so every field not set below is stored as 0.
  std::vector<uint8_t> header(miradel::kHeaderSize), record(miradel::kRecordSize), entry(miradel::kEntrySize);
  PutInt(header, miradel::kHeaderSelectedOffset, 0);
  PutInt(header, miradel::kHeaderCountOffset, 1);
  PutInt(record, kTypingMinutesAt, s.typingMinutes);
  PutInt(record, kExamMinutesAt, s.examMinutes);
  PutInt(record, miradel::kRecordEntryCountOffset, 1);
  // Checked before anything is written, so settings that are too long leave an existing file as it
  // was.
  if (!PutText(record, kPaperFolderAt, s.examFolder, 129) || !PutText(record, kTitleAt, s.title, 49) ||
      !PutText(entry, kSlotAt, s.slot, 11))
    return Fail(error, "a text of the settings is too long for its field");
  PutInt(entry, kStartHourAt, s.startHour);
  PutInt(entry, kStartMinuteAt, s.startMinute);
  PutInt(entry, kEndHourAt, s.endHour);
  PutInt(entry, kEndMinuteAt, s.endMinute);
  // Scrambled only after the last PutInt and PutText, because a later store would put plain bytes
  // among scrambled ones. The header and the record are encoded separately, each from its own
  // first byte, and the entry is stored plain.
  helpers::EncodeBytes(header.data(), static_cast<int>(header.size()), miradel::kFileKey);
  helpers::EncodeBytes(record.data(), static_cast<int>(record.size()), miradel::kFileKey);
  std::string data(header.begin(), header.end());
  data.append(record.begin(), record.end());
  data.append(entry.begin(), entry.end());
  if (!platform::fs::WriteFileAtomic(Text(file), data)) return Fail(error, "cannot write " + file.string());
  return true;
}

bool MakePracticeSet(const fsys::path& source, const fsys::path& shell, const PracticeSettings& settings,
                     std::string* error) {
  std::error_code ec;
  fsys::create_directories(shell / "TestDir", ec);
  platform::module::Library squale("Squale.dll");
  auto pack = squale.Function<HlCompressFunction>("HlCompress");
  if (!pack) return Fail(error, "no Squale.dll in the program folder: " + squale.error());
  char stagingName[] = "/tmp/velmora-practice-XXXXXX";
  if (!mkdtemp(stagingName)) return Fail(error, "cannot make a staging folder");
  const fsys::path staging = stagingName;
  bool ok = true;
  for (const fsys::directory_entry& group : fsys::directory_iterator(source)) {
    // After a failure the remaining groups are passed over rather than left by a return, so that
    // the staging folder is still removed below. Plain files at the top, such as control.dat, are
    // skipped here.
    if (!ok || !group.is_directory()) continue;
    const fsys::path target = shell / "TestDir" / group.path().filename();
    fsys::create_directories(target, ec);
    for (const fsys::directory_entry& file : fsys::directory_iterator(group.path())) {
      if (file.path().extension() != ".txt") continue;
      // The instructions are a .txt file too, so they have to be caught before the paper branch,
      // which would try to parse them as a description.
      if (file.path().filename() == fsys::path(u8"考试说明.txt")) {
        // The instructions in the system's code page, as the shell shows them.
        const std::string text = ReadText(file.path());
        ok = platform::fs::WriteFileAtomic(Text(target / file.path().filename()),
                                           platform::text::Utf8ToGbkLossy(text));
        continue;
      }
      const fsys::path name = file.path().stem();
      // For 基础01.txt the folder is 基础01 and the archive in it 基础01.hlc. Only the archive's name is
      // lowered; the folder keeps the spelling of the file.
      const std::string archiveName = platform::text::LowerAscii(platform::text::Utf8ToGbkLossy(name.string())) + ".hlc";
      fsys::create_directories(target / name, ec);
      const std::string archive = Text(target / name) + "\\" + archiveName;
      if (!WriteAndPack(pack, file.path(), kPracticePaperKey, staging / name, archive, error)) {
        ok = false;
        break;
      }
    }
  }
  // Runs on success and failure alike, and before ok is looked at. Papers already packed into the
  // shell folder stay there.
  fsys::remove_all(staging, ec);
  if (!ok) return false;
  // This call sets ec afresh, so the test below sees only the copy's own result and not that of
  // the earlier folder calls.
  fsys::copy_file(source / "control.dat", shell / "control.dat", fsys::copy_options::overwrite_existing, ec);
  if (ec) return Fail(error, "cannot copy control.dat: " + ec.message());
  return WriteEnvRuleFile(shell / "envrule.dat", settings, error);
}

bool MakeEnvironmentPaper(const fsys::path& description, const fsys::path& archive, int key, std::string* error) {
  platform::module::Library squale("Squale.dll");
  auto pack = squale.Function<HlCompressFunction>("HlCompress");
  if (!pack) return Fail(error, "no Squale.dll in the program folder: " + squale.error());
  char stagingName[] = "/tmp/velmora-envpaper-XXXXXX";
  if (!mkdtemp(stagingName)) return Fail(error, "cannot make a staging folder");
  const fsys::path staging = stagingName;
  std::error_code ec;
  // The result is not looked at here: if the folder could not be made, packing into it is what
  // reports the failure.
  fsys::create_directories(archive.parent_path(), ec);
  // Squale unpacks the archive into a folder named after the packed one.
  const bool ok = WriteAndPack(pack, description, key, staging / "HLTESTMARKENVPAPER", Text(archive), error);
  fsys::remove_all(staging, ec);
  return ok;
}

}  // namespace corvane
