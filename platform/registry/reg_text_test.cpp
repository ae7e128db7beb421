/*
 * Checks that registry trees turn into ".reg" text and back without loss. The tests build a RegKey
 * tree by hand and inspect its text, or feed text to ParseRegText and look at the tree or the
 * error; the round-trip test does both. Data given as string literals takes the s suffix, because
 * a plain literal would be cut at its first NUL.
 */
#include "platform/registry/reg_text.h"

#include <gtest/gtest.h>

#include "platform/registry/registry.h"

namespace platform::registry {
namespace {

using namespace std::string_literals;

// Walks both trees by position, so the order of values and subkeys counts too. The size checks are
// ASSERTs because the loops index b with a's count: a mismatch leaves this call before an index
// runs past the end.
void ExpectSameTree(const RegKey& a, const RegKey& b, const std::string& where) {
  EXPECT_EQ(a.name, b.name) << where;
  ASSERT_EQ(a.values.size(), b.values.size()) << where;
  for (size_t i = 0; i < a.values.size(); ++i) {
    EXPECT_EQ(a.values[i].name, b.values[i].name) << where;
    EXPECT_EQ(a.values[i].type, b.values[i].type) << where << " " << a.values[i].name;
    EXPECT_EQ(a.values[i].data, b.values[i].data) << where << " " << a.values[i].name;
  }
  ASSERT_EQ(a.subkeys.size(), b.subkeys.size()) << where;
  for (size_t i = 0; i < a.subkeys.size(); ++i) ExpectSameTree(a.subkeys[i], b.subkeys[i], where + "\\" + a.subkeys[i].name);
}

// The name has to equal what ParseRegText gives its root key, since ExpectSameTree compares names
// from the top down.
RegKey Root() {
  RegKey root;
  root.name = "HKEY_CURRENT_USER";
  return root;
}

// The first line opens with 15 characters ("Settings"=hex:) and each byte adds 3. After 20 bytes
// it is 75 long and takes one more; at 78 it is past column 76, so the backslash follows and the
// other 19 bytes wrap.
TEST(RegTextTest, WritesRegeditLayoutWithWrappedHex) {
  // The taskbar's 40-byte settings as regedit exports them: 21 bytes on the
  // first line, the rest on an indented continuation line.
  const unsigned char settings[] = {0x28, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 2,    0, 0, 0,    3, 0,
                                    0,    0, 0x3e, 0, 0, 0, 0x20, 0,    0,    0, 0, 0, 0, 0,
                                    0x1e, 4, 0,    0, 0x80, 7, 0,    0,    0x3e, 4, 0, 0};
  RegKey root = Root();
  // Keys without values, here the root and Software, still get their own line. Values come out in
  // name order, not in the order they are put.
  RegKey& key = root.AddSub("Software").AddSub("StuckRects2");
  key.PutValue("Settings", REG_BINARY, std::string(reinterpret_cast<const char*>(settings), sizeof settings));
  key.PutValue("", REG_SZ, "C:\\Program Files\\\"x\"\0"s);
  key.PutValue("Count", REG_DWORD, "\x0a\0\0\0"s);
  EXPECT_EQ(FormatRegText(root, "HKEY_CURRENT_USER", false),
            "REGEDIT4\r\n"
            "\r\n"
            "[HKEY_CURRENT_USER]\r\n"
            "\r\n"
            "[HKEY_CURRENT_USER\\Software]\r\n"
            "\r\n"
            "[HKEY_CURRENT_USER\\Software\\StuckRects2]\r\n"
            "@=\"C:\\\\Program Files\\\\\\\"x\\\"\"\r\n"
            "\"Count\"=dword:0000000a\r\n"
            "\"Settings\"=hex:28,00,00,00,ff,ff,ff,ff,02,00,00,00,03,00,00,00,3e,00,00,00,20,\\\r\n"
            "  00,00,00,00,00,00,00,1e,04,00,00,80,07,00,00,3e,04,00,00\r\n"
            "\r\n");
}

// "Blob"=hex: takes 11 characters, so 22 bytes bring the first line to 77; the remaining 978 need
// 40 continuation lines, the last with 3 bytes.
TEST(RegTextTest, LongHexLinesStayWithinEightyColumns) {
  RegKey root = Root();
  std::string blob;
  for (int i = 0; i < 1000; ++i) blob += static_cast<char>(i);
  root.AddSub("K").PutValue("Blob", REG_BINARY, blob);
  std::string text = FormatRegText(root, "HKEY_CURRENT_USER", false);
  size_t start = 0, longest = 0, continuations = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    longest = std::max(longest, end - start);
    if (text.compare(start, 2, "  ") == 0) {
      ++continuations;
      EXPECT_EQ(end - start, 2 + 25 * 3 + 1) << "a full continuation line holds 25 bytes and the \\";
      // Stopping after five leaves out the short last line, which would fail the exact length
      // check.
      if (continuations == 5) break;
    }
    start = end + 2;
  }
  EXPECT_LE(longest, 80u);
  EXPECT_EQ(continuations, 5u);
}

TEST(RegTextTest, EveryValueSurvivesTheText) {
  RegKey root = Root();
  RegKey& key = root.AddSub("Software").AddSub("数据乗");  // trail byte 0x5C in the key name
  key.PutValue("", REG_SZ, "默认\0"s);
  key.PutValue("quote\"and\\slash", REG_SZ, "a\\b\"c\0"s);
  key.PutValue("乗", REG_SZ, "乗\0"s);  // 0x81 0x5C must not read as an escape
  // This value and the next three cannot be quoted exactly (line break, no final NUL, inner NUL,
  // no bytes at all), so they travel as hex.
  key.PutValue("lines", REG_SZ, "one\r\ntwo\0"s);
  key.PutValue("no nul", REG_SZ, "abc"s);
  key.PutValue("inner nul", REG_SZ, "a\0b\0"s);
  key.PutValue("empty sz", REG_SZ, ""s);
  key.PutValue("bad gbk", REG_SZ, "\xB1\0"s);
  key.PutValue("short dword", REG_DWORD, "\1\2\3"s);
  key.PutValue("dword", REG_DWORD, "\xff\xfe\xfd\xfc"s);
  key.PutValue("expand", REG_EXPAND_SZ, "%SystemRoot%\\乗\0"s);
  key.PutValue("multi", REG_MULTI_SZ, "a\0乗\0\0"s);
  // The type number inside hex() is itself hexadecimal, so type 11 is written as b.
  key.PutValue("qword", 11, "\1\2\3\4\5\6\7\x8"s);
  key.PutValue("none", REG_NONE, ""s);
  key.PutValue("empty bin", REG_BINARY, ""s);
  root.AddSub("Empty");
  std::string text = FormatRegText(root, "HKEY_CURRENT_USER", false);
  std::string error;
  std::optional<RegKey> back = ParseRegText(text, "HKEY_CURRENT_USER", &error);
  ASSERT_TRUE(back) << error << "\n" << text;
  ExpectSameTree(root, *back, "HKEY_CURRENT_USER");
  EXPECT_NE(text.find("\"qword\"=hex(b):01,02,03,04,05,06,07,08\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"none\"=hex(0):\r\n"), std::string::npos) << text;
}

TEST(RegTextTest, VolatileKeysStayOutOfTheFile) {
  RegKey root = Root();
  root.AddSub("Kept");
  // Only Gone gets the flag here, yet Below has to vanish from the file with it.
  RegKey& gone = root.AddSub("Gone");
  gone.isVolatile = true;
  gone.AddSub("Below").PutValue("v", REG_SZ, "x\0"s);
  std::string text = FormatRegText(root, "HKEY_CURRENT_USER", false);
  EXPECT_EQ(text.find("Gone"), std::string::npos);
  EXPECT_NE(FormatRegText(root, "HKEY_CURRENT_USER", true).find("[HKEY_CURRENT_USER\\Gone\\Below]"), std::string::npos);
}

// Names match without regard to case, for the root as for subkeys, so both A sections and a\B fill
// one key. DWORD:FF has fewer than eight digits and reads as 0x000000ff, stored low byte first.
TEST(RegTextTest, ReadsWhatHandsAndOtherToolsWrite) {
  // LF line ends, comments, upper-case hex, blanks, a key given twice, a
  // trailing comma before the continuation.
  std::string text =
      "REGEDIT4\n"
      "; written by hand\n"
      "[hkey_current_user\\A]\n"
      "\"Dw\"=DWORD:FF\n"
      "\"Bin\" = hex:0A, 0B,\\\n"
      "    0C\n"
      "\n"
      "[HKEY_CURRENT_USER\\a\\B]\n"
      "[HKEY_CURRENT_USER\\A]\n"
      "\"Odd\\q\"=\"C:\\temp\"\n";
  std::string error;
  std::optional<RegKey> root = ParseRegText(text, "HKEY_CURRENT_USER", &error);
  ASSERT_TRUE(root) << error;
  const RegKey* a = root->FindSub("a");
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->FindSub("b"));
  ASSERT_TRUE(a->FindValue("dw"));
  EXPECT_EQ(a->FindValue("dw")->data, "\xff\0\0\0"s);
  ASSERT_TRUE(a->FindValue("bin"));
  EXPECT_EQ(a->FindValue("bin")->data, "\x0a\x0b\x0c"s);
  // An unknown escape keeps its backslash.
  ASSERT_TRUE(a->FindValue("Odd\\q"));
  EXPECT_EQ(a->FindValue("Odd\\q")->data, "C:\\temp\0"s);
}

TEST(RegTextTest, DamagedTextIsRefusedWithTheLine) {
  const char* const cases[] = {
      "",
      "REGEDIT5\r\n",
      "Windows Registry Editor Version 5.00\r\n",
      "REGEDIT4\r\n\"a\"=\"b\"\r\n",
      "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\Software]\r\n",
      "REGEDIT4\r\n[HKEY_CURRENT_USER\\a\\\\b]\r\n",
      "REGEDIT4\r\n[HKEY_CURRENT_USER\\a\r\n",
      "REGEDIT4\r\n[-HKEY_CURRENT_USER\\a]\r\n",
      "REGEDIT4\r\n[HKEY_CURRENT_USER]\r\n\"a\"=-\r\n",
      "REGEDIT4\r\n[HKEY_CURRENT_USER]\r\n\"a\"=dword:123456789\r\n",
      "REGEDIT4\r\n[HKEY_CURRENT_USER]\r\n\"a\"=dword:xyz\r\n",
      "REGEDIT4\r\n[HKEY_CURRENT_USER]\r\n\"a\"=hex:0g\r\n",
      "REGEDIT4\r\n[HKEY_CURRENT_USER]\r\n\"a\"=hex:01,,02\r\n",
      "REGEDIT4\r\n[HKEY_CURRENT_USER]\r\n\"a\"=hex:100\r\n",
      "REGEDIT4\r\n[HKEY_CURRENT_USER]\r\n\"a\"=hex(zz):00\r\n",
      "REGEDIT4\r\n[HKEY_CURRENT_USER]\r\n\"a\"=hex:01,\\\r\n",
      "REGEDIT4\r\n[HKEY_CURRENT_USER]\r\n\"a\"=\"unterminated\r\n",
      "REGEDIT4\r\n[HKEY_CURRENT_USER]\r\n\"a\"=\"b\" extra\r\n",
      "REGEDIT4\r\n[HKEY_CURRENT_USER]\r\n\"a\"\r\n",
      "REGEDIT4\r\n[HKEY_CURRENT_USER]\r\ngarbage\r\n",
      "REGEDIT4\r\n[HKEY_CURRENT_USER]\r\n\"a\"=\"b\"\r\n\"half",
  };
  for (const char* text : cases) {
    std::string error;
    EXPECT_FALSE(ParseRegText(text, "HKEY_CURRENT_USER", &error)) << text;
    // With position 0, rfind can match just at the start, so this is a prefix test; even the empty
    // text has to name a line.
    EXPECT_EQ(error.rfind("line ", 0), 0u) << text;
  }
}

}  // namespace
}  // namespace platform::registry
