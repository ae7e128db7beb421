// Shell links read back with lnkinfo (liblnk-utils), the common shell
// folders, and the one-class interface.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/tirrel/qbx_function.h"
#include "base/tirrel/shell_dll_interface.h"
#include "platform/fs/fs.h"
#include "tests/testkit/temp_root.h"

namespace fsys = std::filesystem;
namespace reg = platform::registry;
using velmora::test::ReadFile;
using velmora::test::WriteFile;

namespace {

// In C++20 a u8 literal is made of char8_t, from which std::string cannot be built. The cast keeps
// the UTF-8 bytes unchanged, so they compare with file names and with lnkinfo's output.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// lnkinfo's report of a link file; "" when the tool is missing.
std::string LnkInfo(const fsys::path& link) {
  // An empty report tells the callers to leave out the content checks, so a machine without the
  // tool does not fail the tests.
  if (!fsys::exists("/usr/bin/lnkinfo")) return "";
  std::string out;
  velmora::test::Run({"/usr/bin/lnkinfo", link.string()}, &out);
  return out;
}

// Each test gets its own temporary root with one installed program on drive C, so links, registry
// values and copies have a real target to work on.
class ShellLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    // The size 1234 is checked again later: in the link's "File size" line and, as content, after
    // the archive round trip.
    WriteFile(c_ / "Program Files" / "Exam" / "exam.exe", std::string(1234, 'x'));
  }
  velmora::test::TempRoot root_;
  // Initialised from root_, so it must stay declared after it; members are built in declaration
  // order.
  fsys::path c_ = root_.drive('c');
};

TEST_F(ShellLinks, WritesALinkTheShellFormatReaderUnderstands) {
  ASSERT_TRUE(CQbxFunction::CreateGroupItem("C:\\Links", "C:\\Program Files\\Exam", "考试系统", "exam.exe"));
  fsys::path link = c_ / "Links" / U8(u8"考试系统.LNK");
  ASSERT_TRUE(fsys::exists(link));
  std::string bytes = ReadFile(link);
  // The explicit length 4 is needed because the text holds zero bytes; without it the string would
  // end after the first byte. The four bytes are 0x4C (76) in little-endian order, the header size
  // that opens a shell link.
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x4c\0\0\0", 4));
  std::string info = LnkInfo(link);
  // The skip leaves the test here, after the checks that need no tool have already run.
  if (info.empty()) GTEST_SKIP() << "lnkinfo is not installed";
  EXPECT_NE(info.find("Local path\t\t\t: C:\\Program Files\\Exam\\exam.exe"), std::string::npos) << info;
  EXPECT_NE(info.find(U8(u8"Description\t\t\t: 考试系统")), std::string::npos) << info;
  EXPECT_NE(info.find("Working directory\t\t: C:\\Program Files\\Exam"), std::string::npos) << info;
  EXPECT_NE(info.find("File size\t\t\t: 1234 bytes"), std::string::npos) << info;
}

TEST_F(ShellLinks, FallsBackToTheAbsoluteTargetAndFailsWithoutOne) {
  // The program is not under C:\Elsewhere, so the link can only be right if the absolute fourth
  // argument is used as the target.
  ASSERT_TRUE(CQbxFunction::CreateGroupItem("C:\\Links", "C:\\Elsewhere", "Exam",
                                            "C:\\Program Files\\Exam\\exam.exe"));
  std::string info = LnkInfo(c_ / "Links" / "Exam.LNK");
  if (!info.empty()) {
    EXPECT_NE(info.find("Local path\t\t\t: C:\\Program Files\\Exam\\exam.exe"), std::string::npos) << info;
  }

  // The target exists neither under the folder nor by itself, so the call must fail.
  EXPECT_FALSE(CQbxFunction::CreateGroupItem("C:\\Links", "C:\\Elsewhere", "Exam", "missing.exe"));
  EXPECT_FALSE(fsys::exists(c_ / "Links" / "Exam.LNK"));  // the old link is gone all the same
  // The target of this call does exist, so the 300-character name alone must cause the refusal.
  std::string longName(300, 'n');
  EXPECT_FALSE(CQbxFunction::CreateGroupItem("C:\\Links", "C:\\Program Files\\Exam", longName.c_str(), "exam.exe"));
}

TEST_F(ShellLinks, CommonFoldersComeFromTheMachinesShellFolders) {
  // With no folder values written yet both calls must fail, which shows that the later successes
  // depend on the values set below.
  EXPECT_FALSE(CQbxDllInterface::CreateDesktopShellLink("C:\\Program Files\\Exam", "Exam", "exam.exe"));
  EXPECT_FALSE(CQbxDllInterface::CreateProgramsShellLink("Velmora", "C:\\Program Files\\Exam", "Exam", "exam.exe"));
  const char* key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  ASSERT_TRUE(CQbxDllInterface::SetRegString(key, "Common Desktop", "C:\\Users\\Public\\Desktop", true));
  ASSERT_TRUE(CQbxDllInterface::SetRegString(key, "Common Startup", "C:\\Startup", true));
  ASSERT_TRUE(CQbxDllInterface::SetRegString(key, "Common Programs", "C:\\Programs", true));
  EXPECT_TRUE(CQbxDllInterface::CreateDesktopShellLink("C:\\Program Files\\Exam", "Exam", "exam.exe"));
  EXPECT_TRUE(fsys::exists(c_ / "Users" / "Public" / "Desktop" / "Exam.LNK"));
  EXPECT_TRUE(CQbxDllInterface::CreateStartupShellLink("C:\\Program Files\\Exam", "Exam", "exam.exe"));
  EXPECT_TRUE(fsys::exists(c_ / "Startup" / "Exam.LNK"));
  // The group name becomes a folder of its own below the common programs folder.
  EXPECT_TRUE(CQbxDllInterface::CreateProgramsShellLink("Velmora", "C:\\Program Files\\Exam", "Exam", "exam.exe"));
  EXPECT_TRUE(fsys::exists(c_ / "Programs" / "Velmora" / "Exam.LNK"));
}

TEST_F(ShellLinks, OneClassInterface) {
  CQbxDllInterface dll;
  // The third argument is the base that stored paths are relative to: exam.exe below C:\Program
  // Files\Exam comes back as Exam\exam.exe under D:\restored.
  ASSERT_TRUE(dll.HLCompress("C:\\p.qbx", "C:\\Program Files\\Exam", "C:\\Program Files", 0, nullptr));
  ASSERT_TRUE(dll.HLUnCompress("C:\\p.qbx", "D:\\restored", 0, "解压"));
  EXPECT_EQ(ReadFile(root_.drive('d') / "restored" / "Exam" / "exam.exe"), std::string(1234, 'x'));
  EXPECT_TRUE(CQbxDllInterface::CopyDirectory("D:\\restored", "D:\\copy", "复制", "复制"));
  EXPECT_TRUE(CQbxDllInterface::DeleteTree("D:\\copy"));
  EXPECT_FALSE(fsys::exists(root_.drive('d') / "copy"));
  EXPECT_EQ(CQbxDllInterface::GetRegKeyHandle(QBX_HKEY_USERS), reg::HKEY_USERS);
  // The key is created first, so that SetAutoRun has a place to write its value.
  ASSERT_TRUE(CQbxFunction::CreateRegKey("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", false));
  EXPECT_TRUE(CQbxDllInterface::SetAutoRun("Exam", "C:\\exam.exe", false));
  char buffer[64];
  EXPECT_TRUE(CQbxDllInterface::GetRegValueString("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", "Exam", buffer,
                                                  sizeof buffer, false));
  EXPECT_STREQ(buffer, "C:\\exam.exe");
  EXPECT_TRUE(CQbxDllInterface::DeleteAutoRun("Exam", false));
  // Deleting the value a second time must fail, which proves that DeleteAutoRun really removed it.
  EXPECT_FALSE(CQbxDllInterface::DeleteRegValue("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", "Exam", false));
}

}  // namespace
