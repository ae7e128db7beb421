// The export driver: has Authorware write the XML description of the
// candidate's piece beside it (answer folder, base name, ".xml"). The
// program is found through the install path in the registry
// (HKEY_LOCAL_MACHINE "SOFTWARE\Macromedia\Authorware\7.02\Installation",
// value "InstallPath"); where it is not configured, or the name or the
// piece is missing, the driver answers false without starting anything
// and the grader records that it could not export.
#pragma once

#include <string>

namespace nuvrek {

// The configured install path; "" when the key or value is missing.
std::string ReadAuthwareInstallPath();

// True when the export sequence ran to its end.
bool RunAuthwareExport(const std::string& answerFolder, const std::string& fileName);

}  // namespace nuvrek
