/*
 * Checks the value lists in three steps: the default table with its truth names, the static colour
 * and digit readers, and lists that use another table through CQbxColorLists, a copy, or a
 * subclass. Much of it pins what happens to texts that are no value, where the result is 0 in some
 * functions and -1 in others.
 */
#include "base/lextorn/value_string_list.h"

#include <gtest/gtest.h>

#include "base/lextorn/color_lists.h"

namespace {

// Computes the expected colours independently of the code under test.
int32_t Rgb(int32_t r, int32_t g, int32_t b) { return r + g * 256 + b * 65536; }

TEST(ValueStringListTest, DefaultTableNamesTruthValues) {
  CQbxValueStringList list;
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_STREQ(list.GetValueString(0), "1");
  EXPECT_STREQ(list.GetValueString(1), "0");
  // Row 2 is the ending row and must not be visible through the getters.
  EXPECT_EQ(list.GetValueString(2), nullptr);
  EXPECT_EQ(list.GetValueString(-1), nullptr);
  EXPECT_EQ(list.GetType(0), 0);
  EXPECT_EQ(list.GetType(5), 0);
  struct {
    const char* text;
    int32_t value;
  } cases[] = {
      {"T", 1}, {"TRUE", 1}, {"true", 1}, {"f", 0}, {"False", 0}, {"12", 12}, {"x", 0},
      {" 7", 7}, {"tr", 0}, {"", 0}, {nullptr, 0}, {"-12.7", -12},
  };
  // "tr" and "x" give 0 because they neither match a name nor begin with a digit; "-12.7" is cut
  // at the point, not rounded. The null text is replaced for printing only.
  for (const auto& c : cases) EXPECT_EQ(list.GetLongValue(c.text), c.value) << (c.text ? c.text : "(null)");
  EXPECT_EQ(list.FindNameIndex("t"), 0);
  EXPECT_EQ(list.FindNameIndex("FALSE"), 1);
  // The list of alternatives as a whole is not itself a name.
  EXPECT_EQ(list.FindNameIndex("true;T"), -1);
  EXPECT_EQ(list.FindNameIndex(nullptr), -1);
  EXPECT_DOUBLE_EQ(list.GetDoubleValue("T"), 1.0);
  EXPECT_DOUBLE_EQ(list.GetDoubleValue("2.5cm"), 2.5);
}

TEST(ValueStringListTest, HexDigits) {
  EXPECT_EQ(CQbxValueStringList::GetHexCharValue('0'), 0);
  EXPECT_EQ(CQbxValueStringList::GetHexCharValue('9'), 9);
  EXPECT_EQ(CQbxValueStringList::GetHexCharValue('a'), 10);
  EXPECT_EQ(CQbxValueStringList::GetHexCharValue('F'), 15);
  EXPECT_EQ(CQbxValueStringList::GetHexCharValue('g'), -1);
  // This byte is negative where char is signed and must still fall outside all three digit ranges.
  EXPECT_EQ(CQbxValueStringList::GetHexCharValue('\xA1'), -1);
}

TEST(ValueStringListTest, ColourTexts) {
  CQbxValueStringList list;
  struct {
    const char* text;
    int32_t color;
  } cases[] = {
      {" RGB:255,0,0 ", 255},
      {"RGB:0,0,255", Rgb(0, 0, 255)},
      {"RGB:300,-5,7", Rgb(255, 0, 7)},
      {"RGB:9", Rgb(9, 9, 9)},
      {"RGB:1,2", Rgb(1, 2, 2)},
      {"RGB:", 0},
      {"#FF0000", 255},
      {"#ff0000", 255},
      {"#808080", Rgb(128, 128, 128)},
      {"# 0000FF ", Rgb(0, 0, 255)},
      {"#FFF", -1},
      {"#FF00GG", -1},
      {"#", -1},
      {"rgb:1,2,3", 0},  // not "RGB:", no name, no number
      {"12", 12},
      {"", 0},
      {nullptr, 0},
  };
  // The rows go through GetColorValue, which trims and wants capital "RGB:". A missing component
  // repeats the last one, as in "RGB:9", while "RGB:" alone is black.
  for (const auto& c : cases) EXPECT_EQ(list.GetColorValue(c.text), c.color) << (c.text ? c.text : "(null)");
  // Called directly, the static reader takes "rgb:" in small letters too, but it does not trim, so
  // the leading blank in the next check makes the text no colour.
  EXPECT_EQ(CQbxValueStringList::GetRGBColor("rgb:1,2,3"), Rgb(1, 2, 3));
  EXPECT_EQ(CQbxValueStringList::GetRGBColor(" RGB:1,2,3"), -1);
  EXPECT_EQ(CQbxValueStringList::GetRGBColor("red"), -1);
  EXPECT_EQ(CQbxValueStringList::GetRGBColor(nullptr), -1);
}

TEST(ValueStringListTest, ColourNames) {
  CQbxColorLists colors;
  EXPECT_EQ(colors.GetCount(), 41);
  EXPECT_EQ(colors.GetColorValue("红色"), 255);
  // A value from the table is not limited to the colour range 0 to 16777215 and may be negative.
  EXPECT_EQ(colors.GetColorValue(" 自动 "), -16777216);
  EXPECT_EQ(colors.GetColorValue("灰色-50%"), Rgb(128, 128, 128));
  EXPECT_EQ(colors.GetColorValue("白色"), 16777215);
  // Both notations must meet: #FFFF00 is 255 + 255 * 256 = 65535.
  EXPECT_EQ(colors.GetColorValue("#FFFF00"), colors.GetColorValue("黄色"));
  // One of these names contains the other, so this fails if names are compared by part. The two
  // rows carry the same value, which is why the row numbers are checked.
  EXPECT_EQ(colors.FindNameIndex("浅青绿"), 25);
  EXPECT_EQ(colors.FindNameIndex("青绿"), 24);
  EXPECT_STREQ(colors.GetValueString(24), colors.GetValueString(25));
  EXPECT_EQ(colors.FindNameIndex("蓝-灰"), 32);
  EXPECT_EQ(colors.FindNameIndex("true"), -1);
  // The colour table replaces the default one, so the truth names are unknown here.
  EXPECT_EQ(colors.GetLongValue("T"), 0);

  CQbxValueStringList list;
  // Only the base part is assigned, and that is enough because the table pointer is all the state
  // there is.
  list = colors;  // the list takes the other's table
  EXPECT_EQ(list.GetCount(), 41);
  EXPECT_EQ(list.GetLongValue("深红"), 128);
  CQbxValueStringList copied(colors);
  EXPECT_EQ(copied.GetLongValue("黑色"), 0);
  // Black is 0, the same as for an unknown name, so only the row number proves that the name was
  // found.
  EXPECT_EQ(copied.FindNameIndex("黑色"), 1);
}

// A subclass points the list at a table of its own, as the graders do.
class KeywordList : public CQbxValueStringList {
 public:
  // The base keeps just the address, so the table is static: it exists before the constructor runs
  // and outlives each list.
  KeywordList() : CQbxValueStringList(kTable) {}

 private:
  static constexpr SValueStringItem kTable[] = {
      {"左;左对齐;left", "13", 0, 0},
      {"单倍;100%;", "100", 0, 0},
      {nullptr, nullptr, 0, 0},
  };
};

TEST(ValueStringListTest, SubclassTables) {
  KeywordList list;
  EXPECT_EQ(list.GetCount(), 2);
  // Matching ignores ASCII case in a subclass's table as well, and each alternative of a row leads
  // to the same value.
  EXPECT_EQ(list.GetLongValue("LEFT"), 13);
  EXPECT_EQ(list.GetLongValue("左对齐"), 13);
  EXPECT_EQ(list.GetLongValue("100%"), 100);
  EXPECT_EQ(list.GetLongValue("true"), 0);
}

}  // namespace
