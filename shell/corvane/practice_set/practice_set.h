// A practice installation made from a folder of paper descriptions: the
// shell's folder gets TestDir\<group>\<paper>\<paper in lower case>.hlc for
// every paper (written by the paper writer with the practice
// papers' key, packed by Squale), each group's 考试说明.txt, control.dat
// and envrule.dat with one selected record. Every paper gets its
// identification file Temp.TTS.
//
// Source layout: one folder per group; in it 考试说明.txt and one paper
// description (*.txt, UTF-8) per paper, the paper named after the file;
// control.dat at the top, copied as it is.
#pragma once

#include <filesystem>
#include <string>

namespace corvane {

// Temp.TTS, added to every paper whose description has none.
inline constexpr const char kPaperIdentificationFile[] = "Temp.TTS";
inline constexpr size_t kPaperIdentificationSize = 1128;
inline constexpr size_t kPaperIdentificationTextAt = 40;

struct PracticeSettings {
  std::string examFolder = "D:\\KS\\EXAM";  // GBK
  std::string title = "Velmora 练习盘";     // the exam screen's title, GBK
  std::string slot = "PRACTICE01";
  int typingMinutes = 10;
  int examMinutes = 45;
  int startHour = 0, startMinute = 0, endHour = 23, endMinute = 59;
};

// envrule.dat as Miradel reads it: a header selecting record 0 of one, the
// record (scrambled) and its one entry.
bool WriteEnvRuleFile(const std::filesystem::path& file, const PracticeSettings& settings, std::string* error);

// Writes the installation into shellFolder (a native folder, created when
// missing). Squale is loaded by name from the program folder.
bool MakePracticeSet(const std::filesystem::path& source, const std::filesystem::path& shellFolder,
                     const PracticeSettings& settings, std::string* error);

// The workstation check's built-in test paper: the description written with
// the given key and packed by Squale into archive (a native file,
// HLTestMarkEnvPaper.hlc beside the program), unpacking into the folder
// HLTESTMARKENVPAPER.
bool MakeEnvironmentPaper(const std::filesystem::path& description, const std::filesystem::path& archive, int key,
                          std::string* error);

}  // namespace corvane
