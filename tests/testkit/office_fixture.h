// Fixtures converted by LibreOffice itself, through
// tests/peers/office/soffice_convert.py, which keeps every result in a cache
// keyed by the source's bytes, so a fixture is converted once per machine
// rather than once per test process; and the profile of a LibreOffice that
// a test shows on its screen.
#pragma once

#include <filesystem>
#include <string>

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

}  // namespace velmora::test
