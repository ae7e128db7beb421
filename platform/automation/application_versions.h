// What installing the applications behind the simulated Office servers
// leaves in the registry: the version-dependent ProgID as the default value
// of HKEY_CLASSES_ROOT "<ProgID>\CurVer" ("Word.Application.11"), which
// programs read to learn which version is installed (the grading
// dispatcher's version gates choose the grader by it).
//
// The number is the major number of the simulated application's Version
// property ("11.0" gives ".11"), so the registry and the running server
// always agree. Word, Excel and PowerPoint get one, each while its server is
// registered; nothing in the system reads another server's version.
//
// The set-up runs at every start of a program that marks, so it behaves as
// an installation done once: a value already there is kept (a machine set
// up with another version keeps the behaviour of that version).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::automation {

struct ApplicationVersion {
  std::string progId;  // "Word.Application"
  std::string curVer;  // "Word.Application.11"
};

// The CurVer entries of the Office servers registered now, in a fixed order
// (Word, Excel, PowerPoint).
std::vector<ApplicationVersion> InstalledApplicationVersions();

// Writes every CurVer default value that is missing; kept where there is
// one. The registry code of the first failure (the rest are still tried),
// or 0.
int32_t InstallApplicationVersions();

}  // namespace platform::automation
