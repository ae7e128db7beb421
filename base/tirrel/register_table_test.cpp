// CQbxRegisterTable on the registry store: every root key and value type,
// the results the callers rely on, and the ".reg" export.
#include "base/tirrel/register_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/text/text.h"
#include "tests/testkit/temp_root.h"

namespace reg = platform::registry;

namespace {

class RegisterTable : public ::testing::Test {
 protected:
  // Declared before the table, so it is set up first and removed last.
  velmora::test::TempRoot root_;
  CQbxRegisterTable table_;
};

// Exposes the protected path helper.
class OpenTable : public CQbxRegisterTable {
 public:
  using CQbxRegisterTable::ParentKeyString;
};

TEST_F(RegisterTable, EveryRootKeyAndValueType) {
  // The two arrays run in parallel: entry i of one must match entry i of the other.
  const EQbxRegRootKey roots[] = {QBX_REG_CLASSES_ROOT, QBX_REG_CURRENT_USER, QBX_REG_LOCAL_MACHINE, QBX_REG_USERS,
                                  QBX_REG_CURRENT_CONFIG};
  const reg::HKEY handles[] = {reg::HKEY_CLASSES_ROOT, reg::HKEY_CURRENT_USER, reg::HKEY_LOCAL_MACHINE, reg::HKEY_USERS,
                               reg::HKEY_CURRENT_CONFIG};
  // The first number past the enum gives the null key.
  EXPECT_EQ(CQbxRegisterTable::GetHKEY(static_cast<EQbxRegRootKey>(0x10005)), 0u);
  for (size_t i = 0; i < std::size(roots); ++i) {
    SCOPED_TRACE(i);
    reg::HKEY rootKey = CQbxRegisterTable::GetHKEY(roots[i]);
    EXPECT_EQ(rootKey, handles[i]);
    reg::HKEY key = table_.OpenKey(rootKey, "Software\\Velmora\\考试\\Values", reg::KEY_ALL_ACCESS, true);
    ASSERT_NE(key, 0u);
    EXPECT_TRUE(table_.SetStringValue(key, "Text", "中文值"));
    EXPECT_TRUE(table_.SetUnsignedLongValue(key, "Count", -2));
    // The zero and the 0xFF inside would expose a path that treats the bytes as text.
    const unsigned char blob[] = {1, 0, 2, 0xFF, 3};
    EXPECT_TRUE(table_.SetBinaryValue(key, "Blob", blob, 5));
    CQbxRegisterTableValue expand, multi;
    expand.SetType(2);
    // 10 characters and the terminating zero make 11 bytes.
    expand.SetData("%WINDIR%\\x", 11);
    multi.SetType(7);
    // Two texts, each with its zero, and one more zero that ends the list: 5 bytes.
    multi.SetData("a\0b\0\0", 5);
    EXPECT_TRUE(table_.SetValue(key, "Expand", expand));
    EXPECT_TRUE(table_.SetValue(key, "Multi", multi));

    std::string text;
    EXPECT_TRUE(table_.GetStringValue(key, "Text", text));
    EXPECT_EQ(text, "中文值");
    EXPECT_STREQ(table_.GetStringValue(key, "text"), "中文值");  // names ignore case
    uint32_t count = 0;
    EXPECT_TRUE(table_.GetUnsignedLong(key, "Count", &count));
    // -2 was written as a signed number and comes back as the same 32 bits, unsigned.
    EXPECT_EQ(count, 0xFFFFFFFEu);
    CQbxMemoryPtr block;
    EXPECT_TRUE(table_.GetBinaryValue(key, "Blob", block));
    EXPECT_EQ(block.GetSize(), 5);
    // The block has room for the 5 data bytes and 32 more.
    EXPECT_GE(block.GetMaxSize(), 37);
    EXPECT_EQ(std::memcmp(block.GetBuffer(), blob, 5), 0);
    CQbxRegisterTableValue v;
    EXPECT_TRUE(table_.GetValue(key, "Multi", v));
    EXPECT_EQ(v.GetType(), 7);
    EXPECT_EQ(v.GetDataSize(), 5);
    EXPECT_STREQ(v.GetTypeString(), "REG_MULTI_SZ");
    // The holder still has the previous value's bytes; GetValue frees them before it reads.
    EXPECT_TRUE(table_.GetValue(key, "Expand", v));
    EXPECT_STREQ(v.GetTypeString(), "REG_REG_EXPAND_SZ");

    std::vector<std::string> names;
    // Text, Count, Blob, Expand and Multi. The listing opens and closes its own handle, so the key
    // opened above stays usable.
    EXPECT_EQ(table_.GetKeyValueNameList(rootKey, "Software\\Velmora\\考试\\Values", names), 5);
    EXPECT_TRUE(table_.DeleteValue(key, "Blob"));
    EXPECT_FALSE(table_.DeleteValue(key, "Blob"));
    EXPECT_TRUE(table_.CloseKey(key));
  }
}

TEST_F(RegisterTable, TypesAreCheckedAndMissingThingsFailQuietly) {
  EXPECT_EQ(table_.OpenKey(reg::HKEY_CURRENT_USER, "Software\\Nothing\\Here", reg::KEY_READ, false), 0u);
  // 2 is the platform's code for a key that was not found. It has to be read before the next open
  // or close replaces it.
  EXPECT_EQ(table_.GetLastError(), 2);

  reg::HKEY key = table_.OpenKey(reg::HKEY_CURRENT_USER, "Software\\T", reg::KEY_ALL_ACCESS, true);
  ASSERT_NE(key, 0u);
  // Written through the store directly, because the table's own SetStringValue writes REG_SZ and
  // nothing else.
  reg::SetString(key, "Exp", "%PATH%", reg::REG_EXPAND_SZ);
  reg::SetString(key, "Str", "12");
  std::string out = "old";
  EXPECT_FALSE(table_.GetStringValue(key, "Exp", out));
  // The old text is gone although the read failed.
  EXPECT_EQ(out, "");
  EXPECT_STREQ(table_.GetStringValue(key, "Exp"), "");
  // The text "12" is not converted to a number; the type mismatch gives the default.
  EXPECT_EQ(table_.GetUnsignedLong(key, "Str", 77u), 77u);
  uint32_t number = 5;
  EXPECT_FALSE(table_.GetUnsignedLong(key, "Missing", &number));
  EXPECT_EQ(number, 0u);
  CQbxMemoryPtr block;
  EXPECT_FALSE(table_.GetBinaryValue(key, "Str", block));
  // The bytes of "12" were copied before the type was refused, but the block reports no data.
  EXPECT_EQ(block.GetSize(), 0);

  CQbxRegisterTableValue v;
  v.SetType(4);
  EXPECT_FALSE(table_.GetValue(key, "Missing", v));
  // The failed query comes before any change of type, so the 4 set above is still there.
  EXPECT_EQ(v.GetType(), 4);
  EXPECT_TRUE(table_.GetValue(key, "Str", v));
  EXPECT_TRUE(v.IsString());
  // "12" with its terminating zero.
  EXPECT_EQ(v.GetDataSize(), 3);

  // A key handle that is not open.
  EXPECT_FALSE(table_.GetStringValue(0x12345, "Str", out));
  EXPECT_FALSE(table_.SetStringValue(0, "x", "y"));
  EXPECT_FALSE(table_.CloseKey(0x12345));
  // The leftover entry shows that the list is emptied even when the key cannot be opened.
  std::vector<std::string> names = {"stale"};
  EXPECT_EQ(table_.GetKeyValueNameList(0x12345, "x", names), 0);
  EXPECT_TRUE(names.empty());
  table_.CloseKey(key);
}

TEST_F(RegisterTable, SettingsShellFoldersAndAccessDriver) {
  reg::HKEY probe = 0;
  EXPECT_STREQ(table_.GetMySettingValue("Exam", "Mode", false), "");
  // The read above returned "" but created the section key, which this open proves.
  EXPECT_EQ(reg::OpenKey(reg::HKEY_CURRENT_USER, "Software\\qbxsettings\\Exam", reg::KEY_READ, &probe), 0);
  reg::CloseKey(probe);
  EXPECT_STREQ(table_.SetMySettingValue("Exam", "Mode", "考试", true), "考试");
  EXPECT_STREQ(table_.GetMySettingValue("Exam", "Mode", true), "考试");
  // The value was written under the machine root, so the user's root still has none.
  EXPECT_STREQ(table_.GetMySettingValue("Exam", "Mode", false), "");

  EXPECT_STREQ(table_.GetCurrentUserShellFolders("Desktop"), "");
  EXPECT_NE(reg::OpenKey(reg::HKEY_CURRENT_USER, "SoftWare\\MicroSoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                         reg::KEY_READ, &probe), 0);  // the lookup creates nothing
  // The letter case differs from the path the lookup uses, as "DESKTOP" does from the value name
  // below; both are still found.
  reg::HKEY key = table_.OpenKey(reg::HKEY_CURRENT_USER,
                                 "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                                 reg::KEY_ALL_ACCESS, true);
  table_.SetStringValue(key, "Desktop", "C:\\桌面");
  table_.CloseKey(key);
  EXPECT_STREQ(table_.GetCurrentUserShellFolders("DESKTOP"), "C:\\桌面");

  EXPECT_STREQ(table_.GetODBCInstalledDriversString(), "SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers");
  EXPECT_STREQ(table_.GetMSAccessDriverName(), "");
  // Without a driver name no key is opened or created, and the null key results.
  EXPECT_EQ(table_.GetMSAccessDriverConfigKey(), 0u);
  EXPECT_STREQ(table_.GetMSAccessDriverConfigString("Driver"), "");
  key = table_.OpenKey(reg::HKEY_LOCAL_MACHINE, table_.GetODBCInstalledDriversString(), reg::KEY_ALL_ACCESS, true);
  // The first name has "Access" at position 0 and the last lacks both words, so the two in the
  // middle qualify and the later one is chosen.
  for (const char* driver : {"Access Microsoft Driver", "Microsoft Access Driver (*.mdb)",
                             "Microsoft Access Driver (*.mdb, *.accdb)", "MySQL ODBC 8.0"})
    table_.SetStringValue(key, driver, "Installed");
  table_.CloseKey(key);
  EXPECT_STREQ(table_.GetMSAccessDriverName(), "Microsoft Access Driver (*.mdb, *.accdb)");
  // The driver's own key lies beside the "ODBC Drivers" list, not below it.
  key = table_.OpenKey(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\ODBC\\ODBCINST.INI\\Microsoft Access Driver (*.mdb, *.accdb)",
                       reg::KEY_ALL_ACCESS, true);
  table_.SetStringValue(key, "Driver", "odbcjt32.dll");
  table_.CloseKey(key);
  EXPECT_STREQ(table_.GetMSAccessDriverConfigString("Driver"), "odbcjt32.dll");
}

TEST_F(RegisterTable, ParentPathsAndKeyCreation) {
  // The helper is protected, so the derived class takes the place of the fixture's table.
  OpenTable t;
  EXPECT_STREQ(t.ParentKeyString("a\\b\\c"), "a\\b");
  EXPECT_STREQ(t.ParentKeyString("abc"), "");
  EXPECT_STREQ(t.ParentKeyString("\\abc"), "");
  EXPECT_STREQ(t.ParentKeyString(""), "");
  EXPECT_STREQ(t.ParentKeyString("表\\誠"), "表");  // 誠 ends in byte 0x5C
  // The single-byte letter moves the byte pairs by one position, so the search has to step by
  // whole characters.
  EXPECT_STREQ(t.ParentKeyString("表\\a誠"), "表");
  uint32_t disposition = 0;
  // Three parents, from "S-1" down to "S-1\Software\Deep", are missing and must be created on the
  // way.
  EXPECT_TRUE(t.CreateKey(reg::HKEY_USERS, "S-1\\Software\\Deep\\Key", nullptr, 0, reg::KEY_ALL_ACCESS, nullptr,
                          &disposition));
  EXPECT_EQ(disposition, reg::REG_CREATED_NEW_KEY);
  // The failed probes for those parents must not show in the last error.
  EXPECT_EQ(t.GetLastError(), 0);
  // CreateKey hands back no key, so the parent is opened separately to show that it exists.
  reg::HKEY key = t.OpenKey(reg::HKEY_USERS, "S-1\\Software\\Deep", reg::KEY_READ, false);
  EXPECT_NE(key, 0u);
  t.CloseKey(key);
}

TEST_F(RegisterTable, SaveKeyToFileWritesARegExport) {
  reg::HKEY key = table_.OpenKey(reg::HKEY_CURRENT_USER, "Software\\Velmora", reg::KEY_ALL_ACCESS, true);
  table_.SetStringValue(key, "Name", "value");
  table_.SetUnsignedLongValue(key, "Count", 42);
  reg::HKEY sub = table_.OpenKey(reg::HKEY_CURRENT_USER, "Software\\Velmora\\Sub", reg::KEY_ALL_ACCESS, true);
  const unsigned char bytes[] = {0xDE, 0xAD};
  table_.SetBinaryValue(sub, "Bin", bytes, 2);
  EXPECT_TRUE(table_.SaveKeyToFile(key, "C:\\export.reg", nullptr));
  EXPECT_EQ(table_.GetLastError(), 0);
  // "C:\" in a registry call is the c drive folder below the temporary root.
  std::string text = velmora::test::ReadFile(root_.drive('c') / "export.reg");
  // The search is limited to position 0, so it tests how the text begins.
  EXPECT_EQ(text.rfind("REGEDIT4", 0), 0u) << text;
  // 42 is written as eight hex digits, 0000002a, and the subkey's lines show that the export goes
  // below the given key.
  for (const char* line : {"[HKEY_CURRENT_USER\\Software\\Velmora]", "\"Name\"=\"value\"", "\"Count\"=dword:0000002a",
                           "[HKEY_CURRENT_USER\\Software\\Velmora\\Sub]", "\"Bin\"=hex:de,ad"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  // The drive does not exist, so the save has to fail and leave an error code.
  EXPECT_FALSE(table_.SaveKeyToFile(key, "Q:\\no drive\\x.reg", nullptr));
  EXPECT_NE(table_.GetLastError(), 0);
  table_.CloseKey(sub);
  table_.CloseKey(key);
}

// The holder needs no registry, so this test runs without the fixture.
TEST(CQbxRegisterTableValue, HolderTypesAndCopies) {
  CQbxRegisterTableValue v;
  EXPECT_TRUE(v.IsNULL());
  EXPECT_STREQ(v.GetTypeString(), "EMPTY");
  EXPECT_STREQ(CQbxRegisterTableValue::GetTypeString(6), "REG_REG_LINK");
  EXPECT_STREQ(CQbxRegisterTableValue::GetTypeString(9), "Unknown");
  EXPECT_TRUE(v.SetData("abc", 3));
  EXPECT_EQ(v.SetType(3), 3);
  CQbxRegisterTableValue copy;
  copy = v;
  EXPECT_TRUE(copy.IsBinary());
  EXPECT_EQ(copy.GetDataSize(), 3);
  // A copy owns its bytes, so clearing it below leaves the source untouched.
  EXPECT_NE(copy.GetDataPtr(), v.GetDataPtr());
  copy.Clear();
  EXPECT_TRUE(copy.IsNULL());
  // Clear keeps the buffer and zeroes it, whereas Free further down drops the buffer and keeps the
  // type.
  EXPECT_EQ(static_cast<const char*>(copy.GetDataPtr())[0], '\0');
  v.Free();
  EXPECT_EQ(v.GetType(), 3);
  EXPECT_EQ(v.GetDataPtr(), nullptr);
}

}  // namespace
