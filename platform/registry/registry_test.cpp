/*
 * Checks the registry store within one process, both through its calls and through the files it
 * leaves on disk. Most tests create a key under a temporary system root, change it through the
 * handle and read it back. Where persistence matters, ResetForTests drops the cached state first,
 * so the following reads must come from the file. Others write or read the hive file directly, to
 * pin down the exact export text or to act as a second writer. String literals are compared with
 * GBK data byte for byte, so the tests depend on the literals being GBK as well.
 */
#include "platform/registry/registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "tests/testkit/temp_root.h"

namespace platform::registry {
namespace {

using namespace std::string_literals;
using velmora::test::ReadFile;
using velmora::test::TempRoot;
using velmora::test::WriteFile;

// GoogleTest builds a new fixture object for every test, so each has its own temp_ and the tests
// can use the same key names without seeing each other's data.
class RegistryTest : public ::testing::Test {
 protected:
  // Uses EXPECT because ASSERT only works in functions returning void; after a failure the test
  // therefore goes on with whatever handle came back. The caller closes the handle.
  HKEY Create(HKEY root, std::string_view sub, uint32_t options = REG_OPTION_NON_VOLATILE) {
    HKEY key = 0;
    EXPECT_EQ(CreateKey(root, sub, options, KEY_ALL_ACCESS, &key), kOk) << sub;
    return key;
  }
  std::filesystem::path HiveFile(std::string_view root) const {
    return temp_.root() / "registry" / (std::string(root) + ".reg");
  }
  TempRoot temp_;
};

TEST_F(RegistryTest, CreatesOpensAndReadsCaseInsensitively) {
  HKEY key = 0;
  uint32_t disposition = 0;
  ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, "Software\\Velmora\\Test", 0, KEY_ALL_ACCESS, &key, &disposition), kOk);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  EXPECT_EQ(SetString(key, "Name", "汉字"), kOk);
  EXPECT_EQ(SetDword(key, "Count", 0x12345678), kOk);
  EXPECT_EQ(CloseKey(key), kOk);
  // The first close invalidated the handle, so closing it again is an error and not a silent
  // success.
  EXPECT_EQ(CloseKey(key), kErrorInvalidHandle);

  // Different case and a trailing backslash still name the same key, hence "opened existing" and
  // no second key.
  ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, "SOFTWARE\\velmora\\TEST\\", 0, KEY_ALL_ACCESS, &key, &disposition), kOk);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  CloseKey(key);

  ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, "software\\VELMORA\\test", KEY_READ, &key), kOk);
  std::string text;
  EXPECT_EQ(GetString(key, "", "NAME", &text), kOk);
  EXPECT_EQ(text, "汉字");
  uint32_t type = 0;
  std::string data;
  EXPECT_EQ(QueryValue(key, "count", &type, &data), kOk);
  EXPECT_EQ(type, REG_DWORD);
  // The DWORD 0x12345678 is kept low byte first: 78 56 34 12.
  EXPECT_EQ(data, "\x78\x56\x34\x12"s);
  uint32_t dword = 0;
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, "Software\\Velmora\\Test", "Count", &dword), kOk);
  EXPECT_EQ(dword, 0x12345678u);
  // The key keeps the spelling it was created with.
  std::string name;
  HKEY parent = 0;
  ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, "SOFTWARE\\VELMORA", KEY_READ, &parent), kOk);
  EXPECT_EQ(EnumKey(parent, 0, &name), kOk);
  EXPECT_EQ(name, "Test");
  CloseKey(parent);
  CloseKey(key);
}

TEST_F(RegistryTest, ReportsWin32Codes) {
  // Starts from a non-zero value so that the check for 0 below proves that a failed open clears
  // the result.
  HKEY key = 123;
  EXPECT_EQ(OpenKey(HKEY_LOCAL_MACHINE, "Software\\Missing", KEY_READ, &key), kErrorFileNotFound);
  EXPECT_EQ(key, 0u);
  EXPECT_EQ(OpenKey(HKEY_LOCAL_MACHINE, "Software", KEY_READ, nullptr), kErrorInvalidParameter);
  EXPECT_EQ(OpenKey(0x1234, "", KEY_READ, &key), kErrorInvalidHandle);
  EXPECT_EQ(SetDword(0x80000004u, "x", 1), kErrorInvalidHandle);  // HKEY_PERFORMANCE_DATA is not stored
  key = Create(HKEY_LOCAL_MACHINE, "Software\\Velmora");
  std::string s;
  EXPECT_EQ(QueryValue(key, "absent", nullptr, &s), kErrorFileNotFound);
  EXPECT_EQ(DeleteValue(key, "absent"), kErrorFileNotFound);
  EXPECT_EQ(EnumKey(key, 0, &s), kErrorNoMoreItems);
  // The type and data outputs are optional and may be null.
  EXPECT_EQ(EnumValue(key, 0, &s, nullptr, nullptr), kErrorNoMoreItems);
  EXPECT_EQ(SetDword(key, "d", 7), kOk);
  // The value exists but is a REG_DWORD, so the typed getter reports the wrong type and not a
  // missing value; GetDword on a text does the same below.
  EXPECT_EQ(GetString(key, "", "d", &s), kErrorUnsupportedType);
  uint32_t d = 0;
  EXPECT_EQ(SetString(key, "s", "7"), kOk);
  EXPECT_EQ(GetDword(key, "", "s", &d), kErrorUnsupportedType);
  // An empty sub names the root itself, which cannot be deleted.
  EXPECT_EQ(DeleteKey(HKEY_LOCAL_MACHINE, ""), kErrorAccessDenied);
  EXPECT_EQ(DeleteKey(HKEY_LOCAL_MACHINE, "Software"), kErrorAccessDenied) << "has subkeys";
  EXPECT_EQ(DeleteKey(HKEY_LOCAL_MACHINE, "Software\\Nothing"), kErrorFileNotFound);
  CloseKey(key);
}

TEST_F(RegistryTest, RefusesNamesTheStoreCannotHold) {
  HKEY key = Create(HKEY_CURRENT_USER, "Software\\Names");
  HKEY sub = 0;
  // One name is a character too long, one contains a line break, which the line-based file could
  // not hold, and one ends in a GBK lead byte without its second byte.
  const std::string bad[] = {std::string(256, 'k'), "line\nbreak", "half\xB1"};
  for (const auto& name : bad) EXPECT_EQ(CreateKey(key, name, 0, KEY_ALL_ACCESS, &sub), kErrorInvalidParameter) << name;
  EXPECT_EQ(CreateKey(key, std::string(255, 'k'), 0, KEY_ALL_ACCESS, &sub), kOk);
  CloseKey(sub);
  // The limit counts characters: 255 double-byte ones fit, 256 do not.
  std::string chinese;
  // In GBK this name takes 510 bytes, so a limit counted in bytes would wrongly refuse it.
  for (int i = 0; i < 255; ++i) chinese += "汉";
  EXPECT_EQ(CreateKey(key, chinese, 0, KEY_ALL_ACCESS, &sub), kOk);
  CloseKey(sub);
  EXPECT_EQ(CreateKey(key, chinese + "汉", 0, KEY_ALL_ACCESS, &sub), kErrorInvalidParameter);
  EXPECT_EQ(SetString(key, "two\r\nlines", "x"), kErrorInvalidParameter);
  EXPECT_EQ(SetString(key, "half\xB1", "x"), kErrorInvalidParameter);
  // A null pointer is refused only when the size claims there is data; with size 0 it stores an
  // empty value.
  EXPECT_EQ(SetValue(key, "null", REG_BINARY, nullptr, 3), kErrorInvalidParameter);
  EXPECT_EQ(SetValue(key, "empty", REG_BINARY, nullptr, 0), kOk);
  CloseKey(key);
}

TEST_F(RegistryTest, QueryValueExNeedsRoomForTheData) {
  HKEY key = Create(HKEY_CURRENT_USER, "Software\\Buffers");
  ASSERT_EQ(SetString(key, "Text", "abcdef"), kOk);
  uint32_t type = 0, size = 0;
  // Without a buffer the call is a size query and succeeds: six letters and the terminating NUL
  // make 7.
  EXPECT_EQ(QueryValueEx(key, "Text", &type, nullptr, &size), kOk);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 7u);
  char buf[16];
  std::memset(buf, 'x', sizeof buf);
  // One byte short: the text would fit, but its NUL would not. The size is an input as well as an
  // output, so it has to be set again before each call with a buffer.
  size = 6;
  EXPECT_EQ(QueryValueEx(key, "Text", &type, buf, &size), kErrorMoreData);
  EXPECT_EQ(size, 7u);
  EXPECT_EQ(buf[0], 'x') << "nothing written on kErrorMoreData";
  size = sizeof buf;
  EXPECT_EQ(QueryValueEx(key, "Text", &type, buf, &size), kOk);
  EXPECT_EQ(size, 7u);
  EXPECT_STREQ(buf, "abcdef");
  EXPECT_EQ(QueryValueEx(key, "Text", &type, buf, nullptr), kErrorInvalidParameter);
  CloseKey(key);
}

TEST_F(RegistryTest, EnumeratesSortedAndReportsKeyInfo) {
  HKEY key = Create(HKEY_CURRENT_USER, "Software\\Enum");
  // Created out of order, so the sorted result below cannot simply be the order of creation.
  for (const char* sub : {"beta", "Alpha", "gamma"}) CloseKey(Create(key, sub));
  ASSERT_EQ(SetString(key, "Zed", "z"), kOk);
  ASSERT_EQ(SetString(key, "", "default"), kOk);
  ASSERT_EQ(SetValue(key, "Mid", REG_BINARY, "0123456789", 10), kOk);
  std::vector<std::string> keys, values;
  std::string name;
  // Indexes run from 0 without gaps; the first code other than kOk, here kErrorNoMoreItems, ends
  // the loop.
  for (uint32_t i = 0; EnumKey(key, i, &name) == kOk; ++i) keys.push_back(name);
  for (uint32_t i = 0; EnumValue(key, i, &name, nullptr, nullptr) == kOk; ++i) values.push_back(name);
  EXPECT_EQ(keys, (std::vector<std::string>{"Alpha", "beta", "gamma"}));
  // The default value is listed under its empty name and therefore sorts first.
  EXPECT_EQ(values, (std::vector<std::string>{"", "Mid", "Zed"}));
  KeyInfo info;
  ASSERT_EQ(QueryInfoKey(key, &info), kOk);
  EXPECT_EQ(info.subKeys, 3u);
  // The lengths leave out the NUL for names but count it in value data. "Alpha" and "gamma" give 5
  // and "Mid" gives 3; the longest data is the 10-byte binary value, ahead of "default" with 7 + 1
  // = 8 bytes.
  EXPECT_EQ(info.maxSubKeyLen, 5u);
  EXPECT_EQ(info.values, 3u);
  EXPECT_EQ(info.maxValueNameLen, 3u);
  EXPECT_EQ(info.maxValueLen, 10u);
  CloseKey(key);
}

TEST_F(RegistryTest, DeletesKeysAndTreesAndSeesDeletedHandles) {
  HKEY key = Create(HKEY_CURRENT_USER, "Software\\Del\\A\\B");
  ASSERT_EQ(SetString(key, "v", "x"), kOk);
  // A still has the subkey B, so the plain delete refuses and changes nothing; the tree delete
  // then takes both.
  EXPECT_EQ(DeleteKey(HKEY_CURRENT_USER, "Software\\Del\\A"), kErrorAccessDenied);
  EXPECT_EQ(DeleteTree(HKEY_CURRENT_USER, "Software\\Del\\A"), kOk);
  std::string s;
  // The handle refers to B, which went with its parent. Reads and writes report the deletion, but
  // the handle itself remains valid until it is closed.
  EXPECT_EQ(QueryValue(key, "v", nullptr, &s), kErrorKeyDeleted);
  EXPECT_EQ(SetString(key, "v", "y"), kErrorKeyDeleted);
  EXPECT_EQ(CloseKey(key), kOk);

  // Only A and what was below it are gone, so this opens the existing key "Del".
  HKEY del = Create(HKEY_CURRENT_USER, "Software\\Del");
  CloseKey(Create(del, "Child"));
  ASSERT_EQ(SetString(del, "v", "x"), kOk);
  // With an empty sub the subkeys and values go but the key stays, so del can still be used for
  // the calls that follow.
  EXPECT_EQ(DeleteTree(del, ""), kOk) << "empties the key itself";
  EXPECT_EQ(EnumKey(del, 0, &s), kErrorNoMoreItems);
  EXPECT_EQ(EnumValue(del, 0, &s, nullptr, nullptr), kErrorNoMoreItems);
  CloseKey(Create(del, "Leaf"));
  EXPECT_EQ(DeleteKey(del, "leaf"), kOk);
  EXPECT_EQ(OpenKey(del, "Leaf", KEY_READ, &key), kErrorFileNotFound);
  CloseKey(del);
}

TEST_F(RegistryTest, WritesTheRootAsARegeditFile) {
  HKEY key = Create(HKEY_CURRENT_USER, "Software\\Velmora");
  ASSERT_EQ(SetString(key, "", "默认"), kOk);
  // The stored text is C:\Exam\"q". The file puts a backslash before each backslash and each
  // quote, which gives the long run of them in the expected line.
  ASSERT_EQ(SetString(key, "Path", "C:\\Exam\\\"q\""), kOk);
  ASSERT_EQ(SetDword(key, "Count", 10), kOk);
  ASSERT_EQ(SetValue(key, "Blob", REG_BINARY, "\1\2\3", 3), kOk);
  ASSERT_EQ(SetString(key, "Exp", "%TEMP%", REG_EXPAND_SZ), kOk);
  // The literal has 3 bytes (a, NUL, b); SetString adds two NULs, which gives the five bytes
  // 61,00,62,00,00 in the file.
  ASSERT_EQ(SetString(key, "List", "a\0b"s, REG_MULTI_SZ), kOk);
  CloseKey(Create(key, "Sub"));
  // Volatile, so this key must be absent from the expected text although its sibling "Sub" is
  // there.
  CloseKey(Create(key, "Temp", REG_OPTION_VOLATILE));
  CloseKey(key);
  // The comparison covers the whole file: CRLF line ends, a section for every level even without
  // values, the default value "@" ahead of the sorted names, and a blank line after each section.
  // Plain text and DWORDs have their own notation, the other types are written as hex bytes with
  // the type number in brackets, except for REG_BINARY.
  EXPECT_EQ(ReadFile(HiveFile("HKEY_CURRENT_USER")),
            "REGEDIT4\r\n"
            "\r\n"
            "[HKEY_CURRENT_USER]\r\n"
            "\r\n"
            "[HKEY_CURRENT_USER\\Software]\r\n"
            "\r\n"
            "[HKEY_CURRENT_USER\\Software\\Velmora]\r\n"
            "@=\"默认\"\r\n"
            "\"Blob\"=hex:01,02,03\r\n"
            "\"Count\"=dword:0000000a\r\n"
            "\"Exp\"=hex(2):25,54,45,4d,50,25,00\r\n"
            "\"List\"=hex(7):61,00,62,00,00\r\n"
            "\"Path\"=\"C:\\\\Exam\\\\\\\"q\\\"\"\r\n"
            "\r\n"
            "[HKEY_CURRENT_USER\\Software\\Velmora\\Sub]\r\n"
            "\r\n");
  EXPECT_FALSE(std::filesystem::exists(HiveFile("HKEY_LOCAL_MACHINE"))) << "untouched roots write nothing";
}

TEST_F(RegistryTest, EveryRootKeepsItsOwnFileAndEveryTypeSurvivesIt) {
  // These are the awkward cases for a text format. The second GBK byte of the first character is
  // 0x5C, the code of a backslash, so escaping must go by characters and not by bytes. Others are
  // a REG_SZ without its NUL, one with a line break, an empty REG_NONE and a type number the
  // header does not name. All must come back byte for byte.
  const std::vector<std::pair<uint32_t, std::string>> values = {
      {REG_SZ, "乗\\\"\0"s},      {REG_EXPAND_SZ, "%TEMP%\0"s}, {REG_BINARY, "\0\xff"s},
      {REG_DWORD, "\1\0\0\0"s},  {REG_MULTI_SZ, "a\0b\0\0"s}, {REG_NONE, ""s},
      {11, "12345678"s},           {REG_SZ, "no nul"s},        {REG_SZ, "two\nlines\0"s},
  };
  for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_CONFIG}) {
    HKEY key = Create(root, "Types");
    for (size_t i = 0; i < values.size(); ++i)
      ASSERT_EQ(SetValue(key, "v" + std::to_string(i), values[i].first, values[i].second.data(),
                         static_cast<uint32_t>(values[i].second.size())),
                kOk);
    CloseKey(key);
    EXPECT_TRUE(std::filesystem::exists(HiveFile(RootName(root)))) << RootName(root);
  }
  ResetForTests();  // everything below comes from the files
  for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_CONFIG}) {
    HKEY key = 0;
    ASSERT_EQ(OpenKey(root, "types", KEY_READ, &key), kOk);
    for (size_t i = 0; i < values.size(); ++i) {
      uint32_t type = 0;
      std::string data;
      // Written as "v0" and so on but read as "V0", so lookup ignores case on data loaded from the
      // file too.
      ASSERT_EQ(QueryValue(key, "V" + std::to_string(i), &type, &data), kOk);
      EXPECT_EQ(type, values[i].first) << RootName(root) << " v" << i;
      EXPECT_EQ(data, values[i].second) << RootName(root) << " v" << i;
    }
    CloseKey(key);
  }
  EXPECT_EQ(RootName(HKEY_USERS), "HKEY_USERS");
  // A handle value in the range of the roots that the store does not keep has no name.
  EXPECT_EQ(RootName(0x80000004u), "");
}

TEST_F(RegistryTest, ExportsAKeyAsGbkRegText) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers");
  ASSERT_EQ(SetString(key, "Microsoft Access Driver (*.mdb)", "已安装"), kOk);
  CloseKey(Create(key, "子键"));
  HKEY odbc = 0;
  // Opened in lower case, yet the export must show the spelling the keys were created with.
  ASSERT_EQ(OpenKey(HKEY_LOCAL_MACHINE, "software\\odbc", KEY_READ, &odbc), kOk);
  ASSERT_EQ(SaveKeyToReg(odbc, "C:\\odbc.reg"), kOk);
  std::string expected =
      "REGEDIT4\r\n"
      "\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ODBC]\r\n"
      "\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ODBC\\ODBCINST.INI]\r\n"
      "\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers]\r\n"
      "\"Microsoft Access Driver (*.mdb)\"=\"已安装\"\r\n"
      "\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers\\子键]\r\n"
      "\r\n";
  // The export went to a Windows path; drive C: of the temporary root is the directory where it
  // must turn up.
  std::filesystem::path file = temp_.drive('c') / "odbc.reg";
  EXPECT_EQ(ReadFile(file), expected);
  // An independent reader agrees that the file is GBK.
  std::string out;
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), "-c",
                                "import sys; t=open(sys.argv[1],'rb').read().decode('gbk'); "
                                "sys.stdout.buffer.write(t.splitlines()[7].encode('utf-8'))",
                                file.string()},
                               &out),
            0);
  // The script prints UTF-8, so the expected text is a u8 literal, unlike the GBK literals
  // elsewhere; the cast makes it comparable with a std::string.
  EXPECT_EQ(out, reinterpret_cast<const char*>(u8"\"Microsoft Access Driver (*.mdb)\"=\"已安装\""));
  // Any error will do here: the test fixes only that an export to a drive that is not there does
  // not report success.
  EXPECT_NE(SaveKeyToReg(odbc, "Q:\\no drive\\x.reg"), kOk);
  CloseKey(odbc);
}

TEST_F(RegistryTest, VolatileKeysLiveInMemoryOnly) {
  HKEY vol = Create(HKEY_CURRENT_USER, "Volatile", REG_OPTION_VOLATILE);
  ASSERT_EQ(SetString(vol, "v", "in memory"), kOk);
  HKEY child = 0;
  // A persistent key below a volatile one would have no parent in the file, so the store refuses
  // it.
  EXPECT_EQ(CreateKey(vol, "Persistent", REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, &child), kErrorChildMustBeVolatile);
  EXPECT_EQ(CreateKey(vol, "AlsoVolatile", REG_OPTION_VOLATILE, KEY_ALL_ACCESS, &child), kOk);
  CloseKey(child);
  // Creating a persistent key makes the store write the root's file while the volatile key exists;
  // only then does the search below mean anything.
  CloseKey(Create(HKEY_CURRENT_USER, "Stored"));
  EXPECT_EQ(ReadFile(HiveFile("HKEY_CURRENT_USER")).find("Volatile"), std::string::npos);

  // Another writer replaces the file: the volatile key stays.
  WriteFile(HiveFile("HKEY_CURRENT_USER"), "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Other]\r\n\"x\"=\"1\"\r\n\r\n");
  std::string s;
  EXPECT_EQ(GetString(vol, "", "v", &s), kOk);
  EXPECT_EQ(s, "in memory");
  EXPECT_EQ(GetString(HKEY_CURRENT_USER, "Other", "x", &s), kOk);
  EXPECT_EQ(s, "1");
  HKEY stored = 0;
  EXPECT_EQ(OpenKey(HKEY_CURRENT_USER, "Stored", KEY_READ, &stored), kErrorFileNotFound);
  CloseKey(vol);

  // Stands for a new process: with the memory gone, nothing of the volatile key is left.
  ResetForTests();
  EXPECT_EQ(OpenKey(HKEY_CURRENT_USER, "Volatile", KEY_READ, &vol), kErrorFileNotFound);
}

TEST_F(RegistryTest, DamagedFileIsReportedAndNeverRewritten) {
  CloseKey(Create(HKEY_CURRENT_USER, "Software\\Fine"));
  // "zz" is not a hex byte, so the file cannot be parsed although its header and section line are
  // valid.
  const std::string damaged = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software]\r\n\"a\"=hex:zz\r\n";
  WriteFile(HiveFile("HKEY_LOCAL_MACHINE"), damaged);
  HKEY key = 0;
  EXPECT_EQ(OpenKey(HKEY_LOCAL_MACHINE, "Software", KEY_READ, &key), kErrorBadDb);
  // Changes must fail as well, since writing the root from memory would replace the damaged file
  // and lose what could still be rescued from it. Even the deletion of everything is refused.
  EXPECT_EQ(CreateKey(HKEY_LOCAL_MACHINE, "Software\\New", 0, KEY_ALL_ACCESS, &key), kErrorBadDb);
  EXPECT_EQ(SetDword(HKEY_LOCAL_MACHINE, "x", 1), kErrorBadDb);
  EXPECT_EQ(DeleteTree(HKEY_LOCAL_MACHINE, ""), kErrorBadDb);
  // Compared byte for byte after all the failed calls.
  EXPECT_EQ(ReadFile(HiveFile("HKEY_LOCAL_MACHINE")), damaged);
  EXPECT_EQ(OpenKey(HKEY_CURRENT_USER, "Software\\Fine", KEY_READ, &key), kOk) << "other roots go on";
  CloseKey(key);

  // Repaired by hand: the root works again.
  WriteFile(HiveFile("HKEY_LOCAL_MACHINE"), "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software]\r\n\"a\"=hex:01\r\n");
  // No reset is needed: the store notices that the file has changed and reads it again, so the
  // error does not stick.
  EXPECT_EQ(SetDword(HKEY_LOCAL_MACHINE, "x", 1), kOk);
  std::string data;
  EXPECT_EQ(QueryValue(HKEY_LOCAL_MACHINE, "x", nullptr, &data), kOk);
}

TEST_F(RegistryTest, ThreadsWritingAtOnceLoseNothing) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Every thread opens its own handle to the same key and writes names no other thread uses,
    // t0_0 to t3_19, so 4 * 20 = 80 values must survive. A failed ASSERT leaves only this lambda,
    // not the test.
    threads.emplace_back([t] {
      HKEY key = 0;
      ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, "Software\\Threads", 0, KEY_ALL_ACCESS, &key), kOk);
      for (int i = 0; i < 20; ++i) EXPECT_EQ(SetDword(key, "t" + std::to_string(t) + "_" + std::to_string(i), i), kOk);
      CloseKey(key);
    });
  }
  // All threads must have finished before the reset, which would forget the handles they are still
  // using.
  for (auto& th : threads) th.join();
  ResetForTests();  // read back from the file
  KeyInfo info;
  HKEY key = 0;
  ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, "Software\\Threads", KEY_READ, &key), kOk);
  ASSERT_EQ(QueryInfoKey(key, &info), kOk);
  EXPECT_EQ(info.values, 80u);
  CloseKey(key);
}

}  // namespace
}  // namespace platform::registry
