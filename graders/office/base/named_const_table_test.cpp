/*
 * Checks the constant tables from three sides: their stored layout, their agreement with published
 * enumeration values, and the lookups that rules make through them. Walks over a row array end at
 * its null name, and a local CNamedConstTable is bound and given its group before it is asked. The
 * fixture catches message boxes in a recording sink, so a silent self test can be told from one
 * that complains.
 */
#include "graders/office/base/named_const_table.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "foundation/text/number_format.h"
#include "platform/ui/ui.h"

namespace office {
namespace {

// TearDown must put the former sink back before sink_ is destroyed, or later boxes would go to a
// dead object.
class NamedConstTable : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = platform::ui::SetMessageSink(&sink_); }
  void TearDown() override { platform::ui::SetMessageSink(previous_); }

  platform::ui::RecordingSink sink_;
  platform::ui::MessageSink* previous_ = nullptr;
};

// An entry arises only for a group that occurs, so comparing the maps also catches a group that is
// missing or one too many.
std::map<int32_t, int> RowsPerGroup(const SNamedConstRow* rows) {
  std::map<int32_t, int> counts;
  for (const SNamedConstRow* row = rows; row->name; ++row) ++counts[row->group];
  return counts;
}

TEST_F(NamedConstTable, TablesHoldTheirGroupsInFull) {
  const std::map<int32_t, int> office = {{1000, 8},  {1001, 8},  {1002, 6},  {1003, 14}, {1004, 48},
                                         {1005, 96}, {1006, 4},  {1007, 12}, {1008, 9},  {1009, 30},
                                         {1010, 150}, {1011, 24}, {1012, 5}, {1013, 16}, {1014, 7},
                                         {1015, 13}, {1016, 6},  {1017, 5},  {1018, 5},  {1019, 6}};
  EXPECT_EQ(RowsPerGroup(g_MsoConstRows), office);
  const std::map<int32_t, int> sheet = {{3000, 2}, {3001, 6}, {3002, 44}, {3003, 10},
                                        {3004, 4}, {3005, 11}, {3006, 40}};
  EXPECT_EQ(RowsPerGroup(g_ExcelConstRows), sheet);
  // The stored order of the groups.
  std::vector<int32_t> order;
  // A group is noted only when it differs from that of the row before, so a group stored in two
  // separate runs would appear twice and fail. The order is not numeric: 1011 stands before 1010,
  // and 1016 runs down to 1012.
  for (const SNamedConstRow* row = g_MsoConstRows; row->name; ++row)
    if (order.empty() || order.back() != row->group) order.push_back(row->group);
  EXPECT_EQ(order, (std::vector<int32_t>{1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1011, 1010,
                                         1016, 1015, 1014, 1013, 1012, 1018, 1019, 1017}));
}

// Every name finds its own row and every value finds a name that leads back
// to it; the self test is silent on every row.
TEST_F(NamedConstTable, EveryPairRoundTrips) {
  for (const SNamedConstRow* rows : {g_MsoConstRows, g_ExcelConstRows}) {
    CNamedConstTable table;
    table.Bind(rows);
    for (const SNamedConstRow* row = rows; row->name; ++row) {
      SCOPED_TRACE(std::to_string(row->group) + " " + row->name);
      table.SetGroup(row->group);
      // Compares row addresses, not values. A second row with the same name in its group, in
      // whatever ASCII case, would fail here, since the lookup returns the earlier one.
      EXPECT_EQ(table.FindRow(row->name), row);
      const int32_t value = table.GetLong(row->name);
      EXPECT_EQ(value, foundation::ParseLong(row->value));
      // Several names may share a value, so FindValue may return another row than the current one;
      // only the value has to survive the way back.
      const SNamedConstRow* named = table.FindValue(value);
      ASSERT_NE(named, nullptr);
      EXPECT_EQ(table.GetLong(named->name), value);
      table.CheckPair(row->name, row->value);
    }
  }
  EXPECT_TRUE(sink_.boxes().empty());
  TestExcelConstTables();
  EXPECT_TRUE(sink_.boxes().empty());
}

// A sample of rows against the values Microsoft documents for these
// enumerations (MsoGradientColorType, MsoGradientStyle, MsoPresetTexture,
// MsoPatternType, MsoTextureType, MsoFillType; XlReferenceStyle,
// XlBackground, XlUnderlineStyle, XlBorderWeight, XlLineStyle), not
// against the table itself; and pairs that the documentation contradicts.
TEST_F(NamedConstTable, SampleMatchesThePublishedValues) {
  // holds says whether the pair must match. A name without a row reads as 0, and no sample has the
  // value 0, so a missing name cannot pass as a match.
  struct Published {
    const SNamedConstRow* rows;
    int32_t group;
    const char* name;
    int32_t value;
    bool holds;
  } samples[] = {
      {g_MsoConstRows, 1002, "msoGradientOneColor", 1, true},
      {g_MsoConstRows, 1002, "msoGradientPresetColors", 3, true},
      {g_MsoConstRows, 1003, "msoGradientHorizontal", 1, true},
      {g_MsoConstRows, 1003, "msoGradientDiagonalDown", 4, true},
      {g_MsoConstRows, 1003, "msoGradientFromCenter", 7, true},
      {g_MsoConstRows, 1003, "msoGradientVertical", 1, false},
      {g_MsoConstRows, 1004, "msoTexturePapyrus", 1, true},
      {g_MsoConstRows, 1004, "msoTextureMediumWood", 24, true},
      {g_MsoConstRows, 1005, "msoPattern5Percent", 1, true},
      {g_MsoConstRows, 1005, "msoPatternDarkHorizontal", 13, true},
      {g_MsoConstRows, 1005, "msoPatternOutlinedDiamond", 41, true},
      {g_MsoConstRows, 1005, "msoPatternWave", 48, true},
      {g_MsoConstRows, 1005, "msoPatternTrellis", 17, false},
      {g_MsoConstRows, 1006, "msoTexturePreset", 1, true},
      {g_MsoConstRows, 1006, "msoTextureUserDefined", 2, true},
      {g_MsoConstRows, 1007, "msoFillPatterned", 2, true},
      {g_MsoConstRows, 1007, "msoFillTextured", 4, true},
      {g_MsoConstRows, 1007, "msoFillPicture", 6, true},
      {g_MsoConstRows, 1007, "msoFillBackground", 4, false},
      {g_ExcelConstRows, 3000, "xlR1C1", -4150, true},
      {g_ExcelConstRows, 3001, "xlBackgroundAutomatic", -4105, true},
      {g_ExcelConstRows, 3001, "xlBackgroundTransparent", 2, true},
      {g_ExcelConstRows, 3003, "xlUnderlineStyleDouble", -4119, true},
      {g_ExcelConstRows, 3003, "xlUnderlineStyleSingleAccounting", 4, true},
      {g_ExcelConstRows, 3004, "xlThin", 2, true},
      {g_ExcelConstRows, 3004, "xlMedium", -4138, true},
      {g_ExcelConstRows, 3004, "xlThick", 4, true},
      {g_ExcelConstRows, 3004, "xlThick", 3, false},
      {g_ExcelConstRows, 3005, "xlContinuous", 1, true},
      {g_ExcelConstRows, 3005, "xlDash", -4115, true},
      {g_ExcelConstRows, 3005, "xlLineStyleNone", -4142, true},
  };
  for (const Published& p : samples) {
    CNamedConstTable table;
    table.Bind(p.rows);
    table.SetGroup(p.group);
    EXPECT_EQ(table.GetLong(p.name) == p.value, p.holds) << p.group << " " << p.name << " " << p.value;
  }
}

TEST_F(NamedConstTable, CheckPairFindsAPlantedDuplicate) {
  // "ALPHA" repeats the "Alpha" of group 7 in another case. Its lookup gives the first row with
  // "1", which differs from "3", so this row alone complains. The "Alpha" of group 8 is no
  // duplicate, because a lookup stays in its group.
  static const SNamedConstRow kRows[] = {
      {7, "Alpha", "1"}, {7, "Beta", "2"}, {8, "Alpha", "9"}, {7, "ALPHA", "3"}, {0, nullptr, nullptr}};
  CNamedConstTable table;
  table.Bind(kRows);
  for (const SNamedConstRow* row = kRows; row->name; ++row) {
    table.SetGroup(row->group);
    table.CheckPair(row->name, row->value);
  }
  ASSERT_EQ(sink_.boxes().size(), 1u);
  EXPECT_EQ(sink_.boxes()[0].text, "不匹配的名称和值：《ALPHA》--《3》");
  EXPECT_EQ(sink_.boxes()[0].flags, platform::ui::MB_OK);
}

// The group decides what a word means: "MSOTRUE" is -1 in m_Bool, while "msoTrue" reads as 0 in
// m_Orientation. "-4142" has no row and is read as the number itself.
TEST_F(NamedConstTable, LookupsAsRulesUseThem) {
  const CMsoConstTableSet& set = g_MsoConstTableSet;
  struct Case {
    const CNamedConstTable* table;
    const char* name;
    int32_t value;
  } cases[] = {
      {&set.m_Bool, "真", -1},
      {&set.m_Bool, "MSOTRUE", -1},
      {&set.m_Orientation, "msoTrue", 0},
      {&set.m_Orientation, "横向", 1},
      {&set.m_GradientStyle, "横向", 1},
      {&set.m_ArrowheadWidth, "中", 2},
      {&set.m_ArrowheadLength, "中", 2},
      {&set.m_HorizontalAnchor, "中", 2},
      {&set.m_ShapeType, "msoGroup", 6},
      {&set.m_ShapeType, "msoShapeNotPrimitive", 138},
      {&set.m_Pattern, "波浪线", 48},
      {&set.m_PresetTexture, "深色木质", 24},
      {&set.m_BlackWhiteMode, "双白", 9},
      {&set.m_DashStyle, "-4142", -4142},
      {&set.m_DashStyle, "no such word", 0},
      {&set.m_AllConstants, "msoTrue", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.table->GetLong(c.name), c.value) << c.name;
  // GetValueText hands out the stored text with its leading blank, while GetLong reads it as 6.
  EXPECT_STREQ(set.m_ShapeType.GetValueText("msoGroup"), " 6");
  // m_AllConstants stays at group 0, which no row of the shared table carries.
  EXPECT_EQ(set.m_AllConstants.FindRow("msoTrue"), nullptr);
  EXPECT_EQ(set.m_Bool.m_Group, 1000);
  EXPECT_EQ(set.m_TextOrientation.m_Group, 1019);

  CExcelConstTable lines(3005);
  EXPECT_TRUE(lines.EqualsNear("无", -4142, 100));
  EXPECT_FALSE(lines.EqualsNear("无", -4141, 100));
  // At 95 percent the allowed gap is 5 % of 4142, about 207, so a difference of 1 passes; at 100
  // percent it fails.
  EXPECT_TRUE(lines.EqualsNear("无", -4141, 95));
  // The table stores -1 for true, which still agrees with 1 because both are nonzero.
  EXPECT_TRUE(set.m_Bool.EqualsBool("真", 1));
  EXPECT_TRUE(set.m_Bool.EqualsBool("False", 0));
  EXPECT_FALSE(set.m_Bool.EqualsBool("假", -1));
  EXPECT_EQ(CExcelConstTable().GetLong("xlR1C1"), 0);  // no group: only the fallback
  EXPECT_EQ(CExcelConstTable(3000).GetLong("xlR1C1"), -4150);
}

}  // namespace
}  // namespace office
