/*
 * Checks the text conversions, the percentage comparisons and the rectangle tests against literal
 * results. Tables of cases drive the length, font-size and colour checks, and a failing case
 * prints its text. The rectangles are mostly built through ParseRectText, so a parsing error also
 * shows up in the containment checks. The tests share no state.
 */
#include "graders/office/base/value_conversions.h"

#include <gtest/gtest.h>

namespace office {
namespace {

TEST(ValueConversions, LengthsAndFontSizes) {
  struct Case {
    const char* text;
    double points;
  } lengths[] = {
      {"1cm", 28.34646},      {" 2.5厘米 ", 70.86615}, {"10MM", 28.34646}, {"10毫米", 28.34646}, {"12磅", 12},
      {"12 POINTS", 12},      {"12point", 12},        {"12", 12},          {"word", 0},          {"5inch", 5},
      {"\t-3 cm\r\n", -85.03938}, {"", 0},
  };
  // The products are rounded binary fractions, so they are compared with a small tolerance.
  for (const Case& c : lengths) EXPECT_NEAR(ParseLengthToPoints(c.text), c.points, 1e-9) << c.text;
  EXPECT_EQ(ParseLengthToPoints(nullptr), 0);

  Case sizes[] = {{"初号", 42}, {"小四", 12}, {"五号", 10.5}, {"八号", 5}, {" 五号", 0}, {"10.5", 10.5}, {"2cm", 56.69292}};
  // " 五号" misses the exact name and then holds no number, hence 0; "2cm" passes through the name
  // table to the length parser.
  for (const Case& c : sizes) EXPECT_NEAR(ChineseFontSizeToPoints(c.text), c.points, 1e-9) << c.text;
}

TEST(ValueConversions, RgbTexts) {
  struct Case {
    const char* text;
    int32_t colour;
  } cases[] = {
      {"RGB:255,0,0", 255},          {"rgb:0,0,255", 16711680}, {"RGB:300,-5,16", 255 + 16 * 65536},
      {"RGB:7", 7 + 7 * 256 + 7 * 65536}, {"RGB:1,2", 1 + 2 * 256 + 2 * 65536}, {"#FF0000", -1},
      {"RGB", -1},                   {"RGB:", 0},               {"RGB: 1 , 2 , 3", 1 + 2 * 256 + 3 * 65536},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseRgbText(c.text), c.colour) << c.text;
  EXPECT_EQ(ParseRgbText(nullptr), -1);
  EXPECT_EQ(BoolToMsoValue(true), -1);
  EXPECT_EQ(BoolToMsoValue(false), 0);
}

TEST(ValueConversions, NormalisedTexts) {
  EXPECT_EQ(NormalizeText(" a\r\n\tb\"c\x01", true, true, true, true), "abc");
  // With every flag off only the control byte 0x01 goes.
  EXPECT_EQ(NormalizeText(" a\r\n\tb\"c\x01", false, false, false, false), " a\r\n\tb\"c");
  // The second byte of 乗 (0x81 0x5C) or 丂 (0x81 0x40) is kept with its lead byte.
  EXPECT_EQ(NormalizeText("\x81\x22 x", true, true, true, true), "\x81\x22x");
  EXPECT_EQ(NormalizeText("ab\x81", true, true, true, true), "ab\x81");
  EXPECT_TRUE(SameNormalizedText("Hello World\r\n", "\"hello\tworld\""));
  EXPECT_FALSE(SameNormalizedText("中文", "中午"));
}

TEST(ValueConversions, NearComparisonsAndRectangles) {
  EXPECT_TRUE(IsNearLong(100, 96, 95));
  // The tolerance is 5 % of 100, so a difference of 6 is too much where 4 passed.
  EXPECT_FALSE(IsNearLong(100, 94, 95));
  EXPECT_TRUE(IsNearLong(-100, -96, 95));
  EXPECT_TRUE(IsNearLong(5, 5, 100));
  EXPECT_FALSE(IsNearLong(5, 6, 100));
  EXPECT_TRUE(IsNearLong(100, 96, -95));
  EXPECT_TRUE(IsNearDouble(10.0, 10.4, 95));
  // 5 % of 10.6 is 0.53, less than the difference of 0.6.
  EXPECT_FALSE(IsNearDouble(10.0, 10.6, 95));

  CRectValue square = ParseRectText("0,0,100,100", false);
  EXPECT_TRUE(square.ContainsRect(square, 100));
  CRectValue moved = square;
  moved.m_Left = 1;
  EXPECT_FALSE(square.ContainsRect(moved, 100));
  // The moved right edge is 101; a margin of 10 now reaches to 110, where at 100 percent there was
  // none.
  EXPECT_TRUE(square.ContainsRect(moved, 90));

  CRectValue partial = ParseRectText("10,20", false);
  EXPECT_EQ(partial.m_Left, 10);
  EXPECT_EQ(partial.m_Top, 20);
  EXPECT_EQ(partial.m_Width, 0);
  EXPECT_EQ(partial.m_Height, 0);
  // The fifth part is ignored, as there are only four fields to fill.
  CRectValue units = ParseRectText("1cm,2cm,10mm,12磅,99", true);
  EXPECT_NEAR(units.m_Left, 28.34646, 1e-9);
  EXPECT_NEAR(units.m_Top, 56.69292, 1e-9);
  EXPECT_NEAR(units.m_Width, 28.34646, 1e-9);
  EXPECT_NEAR(units.m_Height, 12, 1e-9);
  EXPECT_EQ(units.Right(), units.m_Left + units.m_Width);
  units.Clear();
  EXPECT_EQ(units.m_Height, 0);
}

}  // namespace
}  // namespace office
