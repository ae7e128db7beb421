#include "tests/crossing/practice_install.h"

#include <cstdlib>

#include "platform/registry/registry.h"

namespace crossing {

bool InstallPracticeSet(const velmora::test::TempRoot& root, const std::filesystem::path& source) {
  setenv("VELMORA_ROOT", root.root().c_str(), 1);
  const int rc = velmora::test::Run({(velmora::test::BinDir() / "velmora-make-practice").string(),
                                     (source.empty() ? velmora::test::SourceDir() / "samples/practice" : source).string(),
                                     (root.drive('C') / "Program Files" / "Practice").string()});
  platform::registry::ResetForTests();
  return rc == 0;
}

}  // namespace crossing
