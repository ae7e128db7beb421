// CQbxFunction's registry members and the taskbar query of CQbxWindowsCtrl.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/tirrel/qbx_function.h"
#include "base/tirrel/qbx_windows_ctrl.h"
#include "tests/testkit/temp_root.h"

namespace reg = platform::registry;

namespace {

// Looks at the store directly, so the checks that use it do not depend on
// CQbxFunction::ExistKeyName.
bool KeyExists(reg::HKEY root, const char* path) {
  reg::HKEY key = 0;
  if (reg::OpenKey(root, path, reg::KEY_READ, &key) != 0) return false;
  reg::CloseKey(key);
  return true;
}

// These members only compute and store nothing, so this test sets up no TempRoot.
TEST(QbxFunctionRegistry, RootHandlesAndPaths) {
  EXPECT_EQ(CQbxFunction::GetRegKeyHandle(QBX_HKEY_LOCAL_MACHINE), reg::HKEY_LOCAL_MACHINE);
  EXPECT_EQ(CQbxFunction::GetRegKeyHandle(QBX_HKEY_CURRENT_CONFIG), reg::HKEY_CURRENT_CONFIG);
  // 99 is no enumerator, so it must reach the return after the switch.
  EXPECT_EQ(CQbxFunction::GetRegKeyHandle(static_cast<ERegKeyHandleType>(99)), 0u);
  EXPECT_EQ(CQbxFunction::ParentKeyName("a\\b\\c"), "a\\b");
  EXPECT_EQ(CQbxFunction::ParentKeyName("abc"), "");
  // The only separator is at index 0, so the parent is the empty text before it.
  EXPECT_EQ(CQbxFunction::ParentKeyName("\\abc"), "");
}

TEST(QbxFunctionRegistry, CreatesKeysWithTheirParentsUnderOneRoot) {
  velmora::test::TempRoot root;
  ASSERT_TRUE(CQbxFunction::CreateRegKey("Software", false));
  // "Software\Velmora" does not exist yet, so this passes through the recursion for the missing
  // parent.
  EXPECT_TRUE(CQbxFunction::CreateRegKey("Software\\Velmora\\Exam", false));
  EXPECT_TRUE(CQbxFunction::ExistKeyName("Software\\Velmora", reg::HKEY_CURRENT_USER));
  // The lower-case path must find the same key, so lookup ignores case.
  EXPECT_TRUE(CQbxFunction::ExistKeyName("software\\velmora\\exam", reg::HKEY_CURRENT_USER));
  // The keys went to the user root; the machine root must stay untouched.
  EXPECT_FALSE(KeyExists(reg::HKEY_LOCAL_MACHINE, "Software\\Velmora"));
}

TEST(QbxFunctionRegistry, StringsIntoBoundedBuffers) {
  velmora::test::TempRoot root;
  // Null text is refused, although the key itself is created on the way.
  EXPECT_FALSE(CQbxFunction::SetRegString("Software\\V", "Name", nullptr, true));
  EXPECT_TRUE(CQbxFunction::SetRegString("Software\\V", "Name", "中文abc", true));
  char buffer[16];
  // Filling with 'x' proves that the terminator comes from the call and not from a buffer that was
  // zero already.
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_TRUE(CQbxFunction::GetRegValueString("Software\\V", "Name", buffer, sizeof buffer, true));
  EXPECT_STREQ(buffer, "中文abc");
  // Five bytes leave room for four, too few for this text, so the call must fail and hand back an
  // empty string, not a cut one.
  char small[5];
  EXPECT_FALSE(CQbxFunction::GetRegValueString("Software\\V", "Name", small, sizeof small, true));
  EXPECT_EQ(small[0], '\0');
  // The value was written under the machine root, so the user root must not find it.
  EXPECT_FALSE(CQbxFunction::GetRegValueString("Software\\V", "Name", buffer, sizeof buffer, false));
  EXPECT_FALSE(CQbxFunction::GetRegValueString("Software\\V", "Name", buffer, 0, true));

  // A number stored under the same key shows that the value's type is checked and not just its
  // presence.
  reg::HKEY key = 0;
  reg::OpenKey(reg::HKEY_LOCAL_MACHINE, "Software\\V", reg::KEY_ALL_ACCESS, &key);
  reg::SetDword(key, "Number", 7);
  reg::CloseKey(key);
  EXPECT_FALSE(CQbxFunction::GetRegValueString("Software\\V", "Number", buffer, sizeof buffer, true));

  EXPECT_TRUE(CQbxFunction::DeleteRegValue("Software\\V", "Name", true));
  // The value is gone and no subkey has that name, so neither half of the delete succeeds.
  EXPECT_FALSE(CQbxFunction::DeleteRegValue("Software\\V", "Name", true));
  EXPECT_FALSE(CQbxFunction::DeleteRegValue("Software\\Missing", "Name", true));
  // No value is called "Child", so the true result below comes from deleting the subkey alone.
  CQbxFunction::CreateRegKey("Software\\V\\Child", true);
  EXPECT_TRUE(CQbxFunction::DeleteRegValue("Software\\V", "Child", true));
  EXPECT_FALSE(KeyExists(reg::HKEY_LOCAL_MACHINE, "Software\\V\\Child"));
}

TEST(QbxFunctionRegistry, AutoRunEntries) {
  velmora::test::TempRoot root;
  const char* run = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
  EXPECT_FALSE(CQbxFunction::SetAutoRun("Exam", "C:\\exam.exe", true));  // the Run key is not created
  ASSERT_TRUE(CQbxFunction::CreateRegKey(run, true));
  EXPECT_FALSE(CQbxFunction::SetAutoRun("Exam", nullptr, true));
  EXPECT_TRUE(CQbxFunction::SetAutoRun("Exam", "C:\\exam.exe /s", true));
  std::string value;
  EXPECT_EQ(reg::GetString(reg::HKEY_LOCAL_MACHINE, run, "Exam", &value), 0);
  EXPECT_EQ(value, "C:\\exam.exe /s");
  EXPECT_TRUE(CQbxFunction::DeleteAutoRun("Exam", true));
  EXPECT_NE(reg::GetString(reg::HKEY_LOCAL_MACHINE, run, "Exam", &value), 0);
  // Both the blanking write and the delete fail to open the key, and the delete's result is
  // returned.
  EXPECT_FALSE(CQbxFunction::DeleteAutoRun("Exam", false));  // no Run key for the user
}

TEST(QbxWindowsCtrlTaskBar, StatusFromTheUsersExplorerValues) {
  velmora::test::TempRoot root;
  // Each flag starts as the opposite of what is expected, so a flag the call fails to write is
  // caught.
  bool a = true, b = true, c = true, d = false, e = true;
  EXPECT_EQ(CQbxWindowsCtrl::GetSystemTaskBarStatus(&a, &b, &c, &d, &e), 0x8000u);
  EXPECT_FALSE(a || b || c || e);
  EXPECT_TRUE(d);

  // Lower-case "yes" checks that case is ignored. The settings are still missing, so 0x1000 joins
  // 0x8000 to give 0x9000.
  CQbxFunction::SetRegString("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced", "IntelliMenus", "yes",
                             false);
  EXPECT_EQ(CQbxWindowsCtrl::GetSystemTaskBarStatus(), 0x9000u);

  CQbxFunction::CreateRegKey("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StuckRects2", false);
  reg::HKEY key = 0;
  reg::OpenKey(reg::HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StuckRects2",
               reg::KEY_ALL_ACCESS, &key);
  unsigned char settings[40] = {};
  // With IntelliMenus still on from above, the status is 0x1000 | 0x0B = 0x100B, and 0x8000 is
  // gone because the settings can now be read. The clock bit is set, so d turns false.
  settings[8] = 0x0B;  // on top, auto-hide, clock hidden
  reg::SetValue(key, "Settings", reg::REG_BINARY, settings, sizeof settings);
  reg::CloseKey(key);
  EXPECT_EQ(CQbxWindowsCtrl::GetSystemTaskBarStatus(&a, &b, &c, &d, &e), 0x100Bu);
  EXPECT_TRUE(a);
  EXPECT_TRUE(b);
  EXPECT_FALSE(c);
  EXPECT_FALSE(d);
  EXPECT_TRUE(e);
  // Five nulls select the overload with pointers, which must write nothing and still return the
  // full status.
  EXPECT_EQ(CQbxWindowsCtrl::GetSystemTaskBarStatus(nullptr, nullptr, nullptr, nullptr, nullptr), 0x100Bu);
}

}  // namespace
