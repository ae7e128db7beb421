// The presentation constant table and the value names of rule items: names
// in Chinese and the application's own enumeration names give the numbers
// the presentation application reports.
#include "graders/office/pravell/ppt_const_table.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "graders/office/base/value_conversions.h"

namespace office {
namespace {

// Checks each name in two ways: GetLong has to turn it into the number, and EqualsNear has to
// accept that number for it. The last check asks for a name of group 4007 in group 4008, where it
// must not match even though 7 is its number.
TEST(PptConstTable, NamesOfEachGroupGiveTheirNumbers) {
  struct Case {
    int32_t group;
    const char* name;
    int32_t value;
  } cases[] = {
      {4000, "按填充配色方案", 5}, {4000, "ppAccent3", 8}, {4001, "A4纸张", 3}, {4001, "ppSlideSizeA4Paper", 3},
      {4002, "YYYY年MM月DD日星期HH时MM分", 9}, {4002, "ppDateTimeHmmss", 11}, {4003, "出现", 257},
      {4003, "ppEffectCrawlFromDown", 3344}, {4003, "菱形", 3846}, {4003, "ppeffectzoomcenter", 3349},
      {4004, "垂直排列标题且文本在图表之上", 28}, {4004, "ppLayoutClipArtAndVerticalText", 26},
      {4004, "只有文本", 11}, {4007, "第一张", 3}, {4007, "ppActionHyperlink", 7}, {4008, "时间", 2},
      {4009, "单击隐藏", 3}, {4009, "ppAfterEffectNothing", 0}, {4010, "引入图表元素按类别中的元素", 4},
      {4011, "所有层", 16}, {4011, "第5层", 5}, {4012, "按字母", 2}, {4012, "整批发送", 0},
      {4015, "非自动", 1}, {4016, "ppMediaTypeSound", 2}, {4017, "ppAutoSizeShapeToFitText", 1},
      {4018, "在展台浏览", 3}, {4019, "分散对齐", 5},
      {4008, "12", 12},  // a text outside the group reads as a number
  };
  for (const Case& c : cases) {
    // A new table for each case, so no group carries over from the case before.
    CPptConstTable table(c.group);
    EXPECT_EQ(table.GetLong(c.name), c.value) << c.group << " " << c.name;
    EXPECT_TRUE(table.EqualsNear(c.name, c.value, 100)) << c.group << " " << c.name;
  }
  // A name of another group is no name here.
  EXPECT_FALSE(CPptConstTable(4008).EqualsNear("ppActionHyperlink", 7, 100));
}

TEST(PptConstTable, RowsPerGroup) {
  std::map<int32_t, int> rows;
  size_t total = 0;
  // Stops at the row with the null name, so that closing row is not counted.
  for (const SNamedConstRow* row = g_PptConstRows; row->name; ++row, ++total) ++rows[row->group];
  // The total is the sum of the group counts below, so adding or removing a row means changing
  // both this number and the count of its group.
  EXPECT_EQ(total, 437u);
  const std::map<int32_t, int> expected = {{4000, 17}, {4001, 14}, {4002, 26}, {4003, 159}, {4004, 56},
                                           {4005, 6},  {4006, 6},  {4007, 27}, {4008, 7},   {4009, 12},
                                           {4010, 16}, {4011, 14}, {4012, 11}, {4013, 40},  {4015, 5},
                                           {4016, 3},  {4017, 2},  {4018, 6},  {4019, 10}};
  // Comparing whole maps also fails when a group turns up that the list does not name.
  EXPECT_EQ(rows, expected);
}

TEST(PptConstTable, ColourNamesAreRgbTexts) {
  CPptConstTable colours(4013);
  EXPECT_STREQ(colours.GetValueText("红色"), "RGB:255,0,0");
  // Red is the lowest byte, green counts times 256 and blue times 65536, so 0, 128, 0 gives 32768.
  // This row has spaces after its commas and the red one has none, so the parser has to cope with
  // them.
  EXPECT_EQ(ParseRgbText(colours.GetValueText("绿色")), 128 * 256);
  EXPECT_EQ(ParseRgbText(colours.GetValueText("灰色-25%")), 192 + 192 * 256 + 192 * 65536);
}

TEST(PptRuleItem, EffectNamesAndWholeNumberComparisons) {
  // Expects 3344, the value set especially for rule items, and not the 257 of the table.
  EXPECT_TRUE(MakePptRuleItem(PptValueNames::kEffect, "EntryEffect=出现").Compare(int32_t{3344}));
  // This name keeps its table value, 3329.
  EXPECT_TRUE(MakePptRuleItem(PptValueNames::kEffect, "EntryEffect=从左侧飞入").Compare(int32_t{3329}));
  EXPECT_TRUE(MakePptRuleItem(PptValueNames::kSpeed, "Speed=中速").Compare(int32_t{2}));
  // 2.4 rounds to 2 and matches, while 2.6 in the next check rounds to 3 and does not.
  EXPECT_TRUE(MakePptRuleItem(PptValueNames::kPlain, "Height==2").Compare(2.4));
  EXPECT_FALSE(MakePptRuleItem(PptValueNames::kPlain, "Height==2").Compare(2.6));
}

}  // namespace
}  // namespace office
