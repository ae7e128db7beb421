// Fixtures converted by LibreOffice itself, through
// tests/peers/office/soffice_convert.py, which keeps every result in a cache
// keyed by the source's bytes, so a fixture is converted once per machine
// rather than once per test process; and the profile of a LibreOffice that
// a test shows on its screen.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace velmora::test {

// Converts source with soffice's filter ("xls", "doc", "txt:Text") into
// outdir/<source stem>.<extension>; returns the exit code (0 on success)
// with the converter's messages in *output when given.
int ConvertWithLibreOffice(const std::filesystem::path& source, const std::string& filter,
                           const std::filesystem::path& outdir, std::string* output = nullptr);

// Writes the user profile below configHome (an XDG_CONFIG_HOME) that a
// LibreOffice started on a test's screen finds: no tip of the day, whose
// dialog would come between the test's keys and the document.
void WriteLibreOfficeProfileWithoutTips(const std::filesystem::path& configHome);

// The profile folder a process runs LibreOffice on, from the
// "-env:UserInstallation=file://…" of its command line; empty when none.
std::filesystem::path OfficeProfileOf(pid_t pid);
// The processes (zombies left out) running on the profile, read from /proc.
std::vector<pid_t> OfficeProcessesOn(const std::filesystem::path& profile);
// The single-instance pipe a LibreOffice on the profile listens on, named
// as LibreOffice names it: /tmp/OSL_PIPE_<uid>_SingleOfficeIPC_ and the MD5
// of the profile's file URL (Python's pathlib) in UTF-16LE, each byte in
// hex without a leading zero.
std::filesystem::path OfficePipeOf(const std::filesystem::path& profile);
// The pipe the LibreOffice process pid accepts connections on, named as
// LibreOffice names it: /tmp/OSL_PIPE_<uid>_ and the name its command line
// gives ("--accept=pipe,name=<name>;…"); empty when it accepts on none.
std::filesystem::path OfficeAcceptPipeOf(pid_t pid);
// The entries of /tmp that LibreOffice process pid made there for its
// temporary files ("lu", the id, a number in base 36, ".tmp") since then
// (a longer id may begin with the same digits).
std::vector<std::filesystem::path> OfficeTempFilesOf(pid_t pid, std::filesystem::file_time_type since);

}  // namespace velmora::test
