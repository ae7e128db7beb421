// Ulmston loaded by name over a registry store and program files that the
// test sets up the way the simulated applications' set-up does.
#include "helpers/ulmston/ulmston.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/fs/fs.h"
#include "platform/module/module.h"
#include "platform/registry/registry.h"
#include "tests/testkit/temp_root.h"

namespace {

namespace reg = platform::registry;
using velmora::test::TempRoot;

const std::string kAppPaths = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths";
const std::string kHklm = "-2147483646";  // the root key's handle as a signed number

class UlmstonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(library_.Load("Ulmston.dll")) << library_.error();
    get_ = library_.Function<GetUlmstonFunction>("GetUlmston");
    dump_ = library_.Function<DumpFunction>("Dump");
    ASSERT_TRUE(get_ && dump_);
    unsetenv("ProgramFiles");
  }
  // Registers value=folder under key and creates folder\file (when given).
  void Register(const std::string& key, const std::string& value, const std::string& folder, const std::string& file) {
    reg::HKEY k = 0;
    ASSERT_EQ(reg::CreateKey(reg::HKEY_LOCAL_MACHINE, key, 0, reg::KEY_ALL_ACCESS, &k), reg::kOk);
    ASSERT_EQ(reg::SetString(k, value, folder), reg::kOk);
    reg::CloseKey(k);
    if (!file.empty()) Create(file);
  }
  static void Create(const std::string& path) {
    auto native = platform::fs::ToNative(path);
    ASSERT_TRUE(native.has_value()) << path;
    velmora::test::WriteFile(*native, "program");
  }
  // The result text, or "<false>".
  std::string Get(int32_t kind) {
    std::memset(buffer_, '#', sizeof buffer_);
    if (!get_(kind, buffer_)) {
      EXPECT_EQ(buffer_[0], '#') << "written on failure, kind " << kind;
      return "<false>";
    }
    return buffer_;
  }

  TempRoot root_;
  platform::module::Library library_;
  GetUlmstonFunction get_ = nullptr;
  DumpFunction dump_ = nullptr;
  char buffer_[260];
};

TEST_F(UlmstonTest, KindsWithFixedResultsNeedNoRegistry) {
  EXPECT_EQ(Get(0), "explorer");
  EXPECT_EQ(Get(1050), "explorer");
  for (int32_t kind : {21, 64, 131, 140, 141, 142}) EXPECT_EQ(Get(kind), "") << kind;
  // Returned whether the file is there or not.
  EXPECT_EQ(Get(32), "C:\\WINDOWS\\system32\\mspaint.exe");
  EXPECT_EQ(Get(66), "C:\\WINDOWS\\system32\\notepad.exe");
  EXPECT_STREQ(dump_(), "");
}

TEST_F(UlmstonTest, RegisteredFoldersGiveTheProgramPath) {
  struct Case {
    int32_t kind;
    std::string key, value, registered, result;
  } cases[] = {
      {2, kAppPaths + "\\Winword.exe", "Path", "C:\\Program Files\\Office\\OFFICE11",
       "C:\\Program Files\\Office\\OFFICE11\\WINWORD.exe"},
      {4, kAppPaths + "\\Excel.exe", "Path", "C:\\Program Files\\Office\\OFFICE11\\",  // no second "\"
       "C:\\Program Files\\Office\\OFFICE11\\EXCEL.exe"},
      {7, kAppPaths + "\\IEXPLORE.EXE", "Path", "C:\\Program Files\\Internet Explorer;",
       "C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE"},
      {8, kAppPaths + "\\msimn.exe", "Path", "%ProgramFiles%\\Outlook Express",
       "C:\\Program Files\\Outlook Express\\msimn.exe"},
      {65, "SOFTWARE\\Microsoft\\VisualStudio\\6.0\\Setup\\Microsoft Visual Basic", "ProductDir",
       "C:\\Program Files\\VB98", "C:\\Program Files\\VB98\\VB6.EXE"},
      {128, "SOFTWARE\\Syntrillium\\CEPro2", "INIDIR", "D:\\声音编辑\\", "D:\\声音编辑\\coolpro2.exe"},
      {129, kAppPaths + "\\Adobe Premiere.exe", "Path", "C:\\Adobe\\Premiere Pro",
       "C:\\Adobe\\Premiere Pro\\Adobe Premiere Pro.exe"},
      {130, kAppPaths + "\\Photoshop.exe", "Path", "C:\\Adobe\\Photoshop", "C:\\Adobe\\Photoshop\\PhotoShop.exe"},
  };
  for (const Case& c : cases) {
    Register(c.key, c.value, c.registered, c.result);
    EXPECT_EQ(Get(c.kind), c.result) << c.kind;
  }
  // Kinds that share a row.
  EXPECT_EQ(Get(3), "C:\\Program Files\\Office\\OFFICE11\\WINWORD.exe");
  EXPECT_EQ(Get(150), "C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE");
  EXPECT_EQ(Get(9), "C:\\Adobe\\Photoshop\\PhotoShop.exe");
}

TEST_F(UlmstonTest, ProgramFilesComesFromTheEnvironmentWhenSet) {
  setenv("ProgramFiles", "D:\\Apps", 1);
  Register(kAppPaths + "\\msimn.exe", "Path", "%ProgramFiles%\\OE", "D:\\Apps\\OE\\msimn.exe");
  EXPECT_EQ(Get(8), "D:\\Apps\\OE\\msimn.exe");
  unsetenv("ProgramFiles");
}

TEST_F(UlmstonTest, FailuresLeaveTheirReasonInDump) {
  EXPECT_EQ(Get(1), "<false>");
  EXPECT_STREQ(dump_(), "Unknow String");

  EXPECT_EQ(Get(5), "<false>");
  EXPECT_EQ(std::string(dump_()),
            "未发现RootKey=" + kHklm + " KeyPath=" + kAppPaths + "\\PowerPnt.exe的子键(读注册表失败)");

  Register(kAppPaths + "\\Flash.exe", "", "C:\\Macromedia\\Flash", "");  // the default value only
  EXPECT_EQ(Get(10), "<false>");
  EXPECT_EQ(std::string(dump_()),
            "无法读取RootKey=" + kHklm + " KeyPath=" + kAppPaths + "\\Flash.exe KeyName=Path的键(查询键值失败)");

  // A registered program that is gone: false, the earlier text stays.
  Register(kAppPaths + "\\MSACCESS.EXE", "Path", "C:\\Office", "");
  EXPECT_EQ(Get(11), "<false>");
  EXPECT_EQ(std::string(dump_()),
            "无法读取RootKey=" + kHklm + " KeyPath=" + kAppPaths + "\\Flash.exe KeyName=Path的键(查询键值失败)");
}

TEST_F(UlmstonTest, APathTooLongForTheBufferIsRefused) {
  std::string folder = "C:\\" + std::string(200, 'a') + "\\" + std::string(50, 'b');
  Register(kAppPaths + "\\frontpg.exe", "Path", folder, folder + "\\FRONTPG.EXE");
  EXPECT_EQ(Get(31), "<false>");
  EXPECT_NE(std::string(dump_()).find("FRONTPG.EXE"), std::string::npos);
}

}  // namespace
