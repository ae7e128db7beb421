// Joining RTF texts, counting gap marks and the table RTF, case by case.
#include <gtest/gtest.h>

#include <string>

#include "controls/feltran/rtf_text.h"

namespace {

using feltran::AppendRtf;
using feltran::CountBlank;
using feltran::TableRtf;

TEST(AppendRtf, JoinsAtTheFirstInnerGroup) {
  const std::string d = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard one\\par\r\n}\r\n";
  const std::string s = "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\\pard two, long enough\\par}";
  ASSERT_GT(s.size(), 60u);
  struct Case {
    std::string drtf, srtf, expected;
  } cases[] = {
      {"", s, s},                                                 // empty drtf: srtf unchanged
      {"", "x", "x"},
      {d, "{\\rtf1 short}", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard one\\par\r\n"},  // 60 or fewer: nothing added
      {d, s, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard one\\par\r\n" + s.substr(s.find('{', 1))},
      {"no brace", s, s.substr(s.find('{', 1))},                  // drtf without "}" contributes nothing
      {d, "{" + std::string(61, 'x'), "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard one\\par\r\n"},  // srtf without an inner "{"
  };
  for (const Case& c : cases) EXPECT_EQ(AppendRtf(c.drtf, c.srtf), c.expected) << c.drtf << " + " << c.srtf;
  // Exactly 60 characters adds nothing; 61 adds.
  const std::string sixty = "{\\rtf1 {\\fonttbl}" + std::string(60 - 17, 'a');
  ASSERT_EQ(sixty.size(), 60u);
  EXPECT_EQ(AppendRtf("{a}", sixty), "{a");
  EXPECT_EQ(AppendRtf("{a}", sixty + "b"), "{a{\\fonttbl}" + std::string(43, 'a') + "b");
}

TEST(CountBlank, HalfAndFullWidthMarks) {
  // GBK: "（" A3 A8, "）" A3 A9, full-width space A1 A1, "中" D6 D0.
  struct Case {
    std::string text;
    int count;
  } cases[] = {
      {"(A)", 1},
      {"( B )", 1},
      {"\xA3\xA8 C \xA3\xA9", 1},
      {"\xA3\xA8\xA1\xA1" "D\xA1\xA1\xA3\xA9", 1},
      {"(a)", 0},
      {"(AB)", 0},
      {"()", 0},
      {"(A)(B)(C)", 3},
      {"((A))", 1},
      {"\xA3\xA8 Z \xA3\xA9 and (b) and (Q)", 2},  // a full-width mark with spaces, a small letter, a plain mark
      {"\xD6\xD0(A)\xD6\xD0", 1},
      {"(\xA3\xC1)", 0},  // a full-width letter is no mark
      {"(A", 0},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(CountBlank(c.text), c.count) << c.text;
}

TEST(TableRtf, CellEdgesDivide8748) {
  const std::string three = TableRtf(3, 2);
  EXPECT_TRUE(three.starts_with("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\froman\\fprq2\\fcharset0 "
                                "Times New Roman;}{\\f1\\fswiss\\fcharset0 Arial;}}{\\*\\generator Msftedit "
                                "5.41.15.1503;}\\viewkind4\\uc1\\trowd\\trgaph108\\trleft8"));
  const std::string row =
      "\\cellx2916\\clbrdrl\\brdrw10\\brdrs\\clbrdrt\\brdrw10\\brdrs\\clbrdrr\\brdrw10\\brdrs\\clbrdrb\\brdrw10\\brdrs"
      "\\cellx5832\\clbrdrl\\brdrw10\\brdrs\\clbrdrt\\brdrw10\\brdrs\\clbrdrr\\brdrw10\\brdrs\\clbrdrb\\brdrw10\\brdrs"
      "\\cellx8748\\pard\\intbl\\cell\\cell\\cell\\row";
  size_t rows = 0;
  for (size_t at = three.find(row); at != std::string::npos; at = three.find(row, at + 1)) ++rows;
  EXPECT_EQ(rows, 2u);
  EXPECT_TRUE(three.ends_with("\\row\\par}"));
  const std::string seven = TableRtf(7, 1);
  EXPECT_NE(seven.find("\\cellx1249\\"), std::string::npos);
  EXPECT_NE(seven.find("\\cellx8743\\pard"), std::string::npos);
  EXPECT_EQ(seven.find("\\cellx8748"), std::string::npos);
  // A table for a cell divides the width it is given.
  const std::string inCell = TableRtf(3, 1, 2700);
  EXPECT_NE(inCell.find("\\cellx900\\"), std::string::npos);
  EXPECT_NE(inCell.find("\\cellx1800\\"), std::string::npos);
  EXPECT_NE(inCell.find("\\cellx2700\\pard"), std::string::npos);
  EXPECT_EQ(inCell.find("\\cellx2916"), std::string::npos);
}

}  // namespace
