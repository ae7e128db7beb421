// A system root with the bundled practice set (samples/practice) installed
// by velmora-make-practice into "C:\Program Files\Practice\", as the
// practice edition's installation leaves it.
#pragma once

#include <filesystem>

#include "tests/testkit/temp_root.h"

namespace crossing {

// The practice folder as the shell names it.
inline constexpr const char kPracticeFolder[] = "C:\\Program Files\\Practice\\";

// Points VELMORA_ROOT at root (for the programs the tests start) and runs
// the installer on the set in source (none: the bundled set); whether it
// succeeded. The registry store is re-read after.
bool InstallPracticeSet(const velmora::test::TempRoot& root, const std::filesystem::path& source = {});

}  // namespace crossing
