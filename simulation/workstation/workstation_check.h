// The workstation check: unpack the built-in test paper beside the calling
// program, prepare the image editor, check the browsers when the paper has
// a web question, let Quillon grade the paper as unpacked, and report one
// verdict line per category.
//
// Libraries are loaded by name from the program folder ("Squale.dll",
// "Quillon.dll"); the module folder is the program folder as a Windows
// text. The practice edition (module path holding "Korvessa") works on
// drive D.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace trossel {

// The report over Quillon's results buffer, read as one 52-byte section and
// one 100-byte item per category. historyCheck off fails every category
// named with "Photoshop操作题". allPassed: every category passed.
std::string BuildCheckReport(const std::vector<uint8_t>& results, int categories, bool historyCheck, bool* allPassed);
// "-" inserted before the verdict until the line is 40 bytes long.
std::string PadVerdictLine(const std::string& name, bool passed);

// The whole check; false when it could not run to the end.
bool RunWorkstationCheck(int32_t* allPassed, std::string* report, const char* modulePath, int key);

inline constexpr size_t kReportLimit = 65536;  // the exam client's report buffer

}  // namespace trossel
