// A system root with the bundled practice set (samples/practice) installed
// by velmora-make-practice into "C:\Program Files\Practice\", as the
// practice edition's installation leaves it; a paper of it unpacked as the
// candidate's folder and marked by the real dispatcher.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "tests/testkit/temp_root.h"

namespace crossing {

// The practice folder as the shell names it.
inline constexpr const char kPracticeFolder[] = "C:\\Program Files\\Practice\\";

// Points VELMORA_ROOT at root (for the programs the tests start) and runs
// the installer on the set in source (none: the bundled set); whether it
// succeeded. The registry store is re-read after.
bool InstallPracticeSet(const velmora::test::TempRoot& root, const std::filesystem::path& source = {});

// Unpacks a paper of the installed set (group and paper folder names, GBK)
// by Squale as the candidate's folder "D:\KS\0001", replacing what was
// there, as the shell does; its native path, none when that fails.
std::optional<std::filesystem::path> UnpackPracticePaper(const std::string& group, const std::string& paper);

// Marks "D:\KS\0001" (questions: how many the paper has) through Quillon:
// each question's score by its tag, with the marking log (GBK) in *log;
// none when the dispatcher did not mark, with the reason in *log.
std::optional<std::map<std::string, float>> MarkUnpackedPaper(size_t questions, std::string* log);

}  // namespace crossing
