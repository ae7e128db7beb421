// The build check with a stand-in compiler registered as the development
// environment: a shell script that records its argument vector and writes
// the build report the way the project asks.
#include "graders/programs/calvone/vb_build_check.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fs/fs.h"
#include "platform/registry/registry.h"
#include "tests/testkit/temp_root.h"

namespace calvone {
namespace {

namespace fsys = std::filesystem;
namespace reg = platform::registry;

// Maps "X:\a\b" to the test root's drive folder; the project text decides.
constexpr const char* kStandIn = R"SH(#!/bin/sh
native() { d=$(printf %s "$1" | cut -c1 | tr A-Z a-z); r=$(printf %s "$1" | cut -c4- | tr '\\' /); printf %s "$VELMORA_ROOT/drive_$d/$r"; }
for a in "$@"; do printf '%s\n' "$a"; done > "$VELMORA_ROOT/argv.txt"
project=$(native "$1")
report=$(native "$5")
name=$(basename "$(native "$3")")
[ -f "$project" ] || exit 1
if grep -q SLEEP "$project"; then sleep 600; fi
if grep -q NOREPORT "$project"; then exit 0; fi
if grep -q BROKEN "$project"; then printf "Compile Error in File 'Form1.frm', Line 3 : Syntax error\r\n" > "$report"; exit 1; fi
printf "Build of '%s' succeeded.\r\n" "$name" > "$report"
)SH";

class VbBuildCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VELMORA_ROOT", root_.root().c_str(), 1);
    const fsys::path vb = root_.drive('c') / "Program Files" / "VB98" / "VB6.EXE";
    velmora::test::WriteFile(vb, kStandIn);
    fsys::permissions(vb, fsys::perms::owner_all, fsys::perm_options::add);
    platform::fs::CreateDirectories(kFolder);
  }
  void TearDown() override { unsetenv("VELMORA_ROOT"); }
  void Register() {
    reg::HKEY key = 0;
    ASSERT_EQ(reg::CreateKey(reg::HKEY_LOCAL_MACHINE,
                             "SOFTWARE\\Microsoft\\VisualStudio\\6.0\\Setup\\Microsoft Visual Basic", 0,
                             reg::KEY_ALL_ACCESS, &key),
              reg::kOk);
    reg::SetString(key, "ProductDir", "C:\\Program Files\\VB98");
    reg::CloseKey(key);
  }
  void Project(const std::string& text) {
    velmora::test::WriteFile(*platform::fs::ToNative(std::string(kFolder) + "\\Project1.vbp"), text);
  }
  std::string Argv() const { return velmora::test::ReadFile(root_.root() / "argv.txt"); }

  static constexpr const char* kFolder = "D:\\KS\\0001\\VB 1";
  velmora::test::TempRoot root_;
};

TEST_F(VbBuildCheck, NoCompilerCannotBuild) {
  Project("Type=Exe\r\n");
  EXPECT_EQ(CheckCompiler("Project1.vbp", kFolder), 0.0);
  EXPECT_FALSE(fsys::exists(root_.root() / "argv.txt"));
}

TEST_F(VbBuildCheck, BuildsAndReadsTheReport) {
  Register();
  Project("Type=Exe\r\n");
  EXPECT_EQ(CheckCompiler("Project1.vbp", kFolder), 1.0);
  // One argument per path, blanks and all; only the project path would be
  // quoted on a command line.
  EXPECT_EQ(Argv(),
            "D:\\KS\\0001\\VB 1\\Project1.vbp\n/make\nD:\\KS\\0001\\VB 1\\Project1.exe\n/out\n"
            "D:\\KS\\0001\\VB 1\\Project1.txt\n");
  EXPECT_EQ(CheckCompiler("Project1.vbp", std::string(kFolder) + "\\"), 1.0);

  Project("Type=Exe\r\nBROKEN\r\n");
  EXPECT_EQ(CheckCompiler("Project1.vbp", kFolder), 0.0);
  // A report left by an earlier build does not count for this one.
  Project("Type=Exe\r\n");
  EXPECT_EQ(CheckCompiler("Project1.vbp", kFolder), 1.0);
  Project("Type=Exe\r\nNOREPORT\r\n");
  EXPECT_EQ(CheckCompiler("Project1.vbp", kFolder), 0.0);
  // Without a project file name the command names the folder itself.
  EXPECT_EQ(CheckCompiler("", kFolder), 0.0);
}

TEST_F(VbBuildCheck, ABuildThatNeverEndsIsStopped) {
  Register();
  Project("Type=Exe\r\nSLEEP\r\n");
  EXPECT_EQ(CheckCompiler("Project1.vbp", kFolder, 300), 0.0);
  EXPECT_FALSE(platform::fs::Exists(std::string(kFolder) + "\\Project1.txt"));
}

}  // namespace
}  // namespace calvone
