// scripts/demo.sh as a person starts it: --interactive hands the practice
// to Corvane and, once Corvane has ended, its temporary system root is
// gone. The build, the package check and the programs are stand-ins here:
// the script's own steps are what is checked.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/testkit/temp_root.h"

namespace {

namespace fs = std::filesystem;
using velmora::test::WriteFile;

void WriteProgram(const fs::path& path, const std::string& body) {
  WriteFile(path, "#!/bin/sh\n" + body);
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
}

TEST(DemoScript, InteractiveRemovesItsTemporaryRootWhenCorvaneEnds) {
  velmora::test::TempRoot t;
  const fs::path top = t.root() / "top", build = t.root() / "build", stubs = t.root() / "stubs",
                 temp = t.root() / "tmp", seen = t.root() / "root-seen";
  fs::create_directories(top / "scripts");
  fs::create_directories(temp);
  fs::copy_file(velmora::test::SourceDir() / "scripts" / "demo.sh", top / "scripts" / "demo.sh");
  WriteProgram(top / "scripts" / "setup.sh", "exit 0\n");
  WriteProgram(stubs / "cmake", "exit 0\n");
  WriteProgram(build / "bin" / "velmora-make-practice", "mkdir -p \"$2/TestDir\"\n");
  // Corvane sees its root while it runs, and ends with a code of its own.
  WriteProgram(build / "bin" / "Corvane", "test -d \"$VELMORA_ROOT\" && echo \"$VELMORA_ROOT\" > '" +
                                              seen.string() + "'\nexit 3\n");
  const std::string path = stubs.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
  const int status = velmora::test::Run({"env", "-u", "VELMORA_ROOT", "PATH=" + path, "TMPDIR=" + temp.string(),
                                         "VELMORA_DEMO_BUILD=" + build.string(), "bash",
                                         (top / "scripts" / "demo.sh").string(), "--interactive"});
  EXPECT_EQ(status, 3);
  ASSERT_TRUE(fs::exists(seen));
  std::string root = velmora::test::ReadFile(seen);
  while (!root.empty() && root.back() == '\n') root.pop_back();
  EXPECT_EQ(fs::path(root).parent_path(), temp);
  EXPECT_FALSE(fs::exists(root)) << root;
  EXPECT_TRUE(fs::is_empty(temp));
}

}  // namespace
