/*
 * Finds the reference data folder and, when a wanted subfolder is absent, returns an empty path
 * with a reason the caller can show as its skip message.
 */
#include "tests/testkit/reference_data.h"

#include <cstdlib>
#include <system_error>

#include "tests/testkit/temp_root.h"

namespace velmora::test {

namespace fsys = std::filesystem;

fsys::path ReferenceDataDir() {
  const char* set = std::getenv("VELMORA_TESTDATA");
  // A variable set to nothing counts as unset.
  if (set && *set) return fsys::path(set);
  return SourceDir().parent_path() / "shared" / "testdata";
}

fsys::path ReferenceData(const std::string& sub, std::string* why) {
  const fsys::path folder = ReferenceDataDir() / sub;
  std::error_code ec;
  // With the error code, an unreadable path counts as missing instead of throwing.
  if (fsys::is_directory(folder, ec)) return folder;
  if (why)
    *why = "skipped: the outside reference data " + folder.string() +
           " is not there (set VELMORA_TESTDATA to the folder that holds " + sub + "/)";
  return {};
}

}  // namespace velmora::test
