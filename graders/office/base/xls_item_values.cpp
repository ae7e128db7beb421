/*
 * Fills each spreadsheet converter's name list while the object is constructed, so that the
 * inherited reading and comparison code can turn the words of a rule into numbers. The names come
 * from lists written here and, for colours and patterns, from one group of a shared constant
 * table. Each converter needs a list of its own because one word can stand for different numbers:
 * 单线 is 1 as a border line and 2 as an underline. A missing comparison operator is reported
 * through a hook that the base class calls.
 */
#include "graders/office/base/xls_item_values.h"

#include <initializer_list>
#include <utility>

#include "graders/office/base/named_const_table.h"
#include "platform/ui/ui.h"

namespace office {

namespace {

using Names = std::initializer_list<std::pair<const char*, const char*>>;

// Copying the list copies only a view of its pairs. A braced list written in a constructor lives
// until this call returns, so it may be read here but the view must not be kept.
void AddValues(grading::CQbxMarkRuleItemValue& item, Names names) {
  for (const auto& [name, value] : names) item.SetValueName(name, value);
}

// Every row of one group of the spreadsheet table, in stored order.
void AddExcelGroup(grading::CQbxMarkRuleItemValue& item, int32_t group) {
  // The table carries no length here: a row with a null name ends it, and without that row the
  // loop would run past the end.
  for (const SNamedConstRow* row = g_ExcelConstRows; row->name; ++row) {
    if (row->group == group) item.SetValueName(row->name, row->value);
  }
}

// Shared by the font and alignment converters, where true is -1. Page setup and charts spell out
// booleans of their own because their numbers differ.
const Names kMsoBooleans = {{"真", "-1"},     {"假", "0"},       {"true", "-1"},    {"false", "0"},
                            {"msoTrue", "-1"}, {"msoFalse", "0"}, {"msoCTrue", "1"}};

}  // namespace

// The real-number comparison reaches this hook when the item has no operator. The box only
// reports, and the comparison still gives false. The test expects exactly this text and flag.
void CXlsRuleItemValue::OnMissingOperator() { platform::ui::MessageBox("unknow operater", "", platform::ui::MB_OK); }

CXlsUnitItemValue::CXlsUnitItemValue() {
  // A unit multiplies the number in front of it. A centimetre is 72 / 2.54, about 28.35 points, so
  // 2cm reads 2 * 28.35 = 56.7; a point has the factor 1.
  for (const auto& [unit, factor] : Names{{"厘米", "28.35"}, {"毫米", "2.835"}, {"cm", "28.35"}, {"mm", "2.835"},
                                          {"磅", "1"}, {"POINT", "1"}, {"POINTS", "1"}, {"字符", "10.526"}}) {
    SetUnitName(unit, factor);
  }
}

CXlsFontItemValue::CXlsFontItemValue() {
  AddValues(*this, kMsoBooleans);
  // Sizes in points. The half points survive only in the real-number reading: 五号 is 10.5 there but
  // 10 as an integer.
  AddValues(*this, {{"初号", "42"}, {"小初", "36"}, {"一号", "26"}, {"小一", "24"}, {"二号", "22"}, {"小二", "18"},
                    {"三号", "16"}, {"小三", "15"}, {"四号", "14"}, {"小四", "12"}, {"五号", "10.5"}, {"小五", "9"},
                    {"六号", "7.5"}, {"小六", "6.5"}, {"七号", "5.5"}, {"八号", "5"}});
}

CXlsColorItemValue::CXlsColorItemValue() {
  // Colour names such as 深红, which reads 9, come from the table and not from the list below.
  AddExcelGroup(*this, 3002);
  // Line styles and border weights share this list although their numbers overlap: xlDashDot and
  // xlThick are both 4. Names are turned into numbers here, so the overlap does no harm, but a 4
  // alone does not tell a style from a weight.
  AddValues(*this, {{"xlContinuous", "1"}, {"单线", "1"}, {"xlDash", "-4115"}, {"xlDashDot", "4"},
                    {"xlDashDotDot", "5"}, {"xlDot", "-4118"}, {"xlDouble", "-4119"}, {"双线", "-4119"},
                    {"xlSlantDashDot", "13"}, {"xlLineStyleNone", "-4142"}, {"无", "-4142"},
                    {"xlHairline", "1"}, {"xlThin", "2"}, {"xlMedium", "-4138"}, {"xlThick", "4"}});
}

CXlsFillItemValue::CXlsFillItemValue() {
  // Backgrounds and underlines overlap in the same way: 透明 and 单线 are both 2. The word 无 belongs
  // to the underlines and gives -4142.
  AddValues(*this, {{"xlBackgroundAutomatic", "-4105"}, {"xlBackgroundOpaque", "3"}, {"xlBackgroundTransparent", "2"},
                    {"自动", "-4105"}, {"不透明", "3"}, {"透明", "2"},
                    {"xlUnderlineStyleNone", "-4142"}, {"xlUnderlineStyleSingle", "2"},
                    {"xlUnderlineStyleDouble", "-4119"}, {"xlUnderlineStyleSingleAccounting", "4"},
                    {"xlUnderlineStyleDoubleAccounting", "5"}, {"无", "-4142"}, {"单线", "2"}, {"双线", "-4119"},
                    {"会计用单线", "4"}, {"会计用双线", "5"}});
}

CXlsPageItemValue::CXlsPageItemValue() {
  // 真 and msoTrue must read 1 here, so kMsoBooleans, which gives them -1, cannot be used.
  AddValues(*this, {{"真", "1"}, {"假", "0"}, {"true", "1"}, {"false", "0"}, {"msoTrue", "1"}, {"msoFalse", "0"},
                    {"msoCTrue", "1"}, {"xlLandscape", "2"}, {"横向", "2"}, {"xlPortrait", "1"}, {"纵向", "1"}});
}

CXlsAlignItemValue::CXlsAlignItemValue() {
  AddValues(*this, kMsoBooleans);
  // Horizontal and vertical positions stand in one list. Centring has the same number in both
  // directions, so the two entries for 居中 agree and their order does not matter.
  AddValues(*this, {{"左缩进", "-4131"}, {"居中", "-4108"}, {"靠右", "-4152"}, {"填充", "5"}, {"两端", "-4130"},
                    {"跨列居中", "7"}, {"分散", "-4117"}, {"靠上", "-4160"}, {"居中", "-4108"}, {"靠下", "-4107"},
                    {"两端对齐", "-4130"}, {"分散对齐", "-4117"}});
}

// The whole vocabulary comes from the table, so a pattern name is added or changed there, in group
// 3006.
CXlsPatternItemValue::CXlsPatternItemValue() { AddExcelGroup(*this, 3006); }

CXlsChartItemValue::CXlsChartItemValue() {
  // msoTrue is -1 here while 真, true and msoCTrue are 1, so the word a chart rule uses decides its
  // number. The test holds both values.
  AddValues(*this, {{"真", "1"}, {"假", "0"}, {"true", "1"}, {"false", "0"}, {"msoTrue", "-1"}, {"msoFalse", "0"},
                    {"msoCTrue", "1"}, {"xlCategoryScale", "2"}, {"分类", "2"}, {"xlTimeScale", "3"},
                    {"时间刻度", "3"}, {"xlAutomaticScale", "-4105"}, {"自动", "-4105"}, {"xlRows", "1"}, {"行", "1"},
                    {"xlColumns", "2"}, {"列", "2"}, {"xlLegendPositionBottom", "-4107"}, {"底部", "-4107"},
                    {"xlLegendPositionCorner", "2"}, {"右上角", "2"}, {"xlLegendPositionLeft", "-4131"},
                    {"靠左", "-4131"}, {"xlLegendPositionRight", "-4152"}, {"靠右", "-4152"},
                    {"xlLegendPositionTop", "-4160"}, {"靠上", "-4160"}});
  // The chart types of the spreadsheet type library.
  AddValues(*this, {{"xlColumnClustered", "51"}, {"xlColumnStacked", "52"}, {"xlColumnStacked100", "53"},
                    {"xl3DColumnClustered", "54"}, {"xl3DColumnStacked", "55"}, {"xl3DColumnStacked100", "56"},
                    {"xlBarClustered", "57"}, {"xlBarStacked", "58"}, {"xlBarStacked100", "59"},
                    {"xl3DBarClustered", "60"}, {"xl3DBarStacked", "61"}, {"xl3DBarStacked100", "62"},
                    {"xlLineStacked", "63"}, {"xlLineStacked100", "64"}, {"xlLineMarkers", "65"},
                    {"xlLineMarkersStacked", "66"}, {"xlLineMarkersStacked100", "67"}, {"xlPieOfPie", "68"},
                    {"xlPieExploded", "69"}, {"xl3DPieExploded", "70"}, {"xlBarOfPie", "71"},
                    {"xlXYScatterSmooth", "72"}, {"xlXYScatterSmoothNoMarkers", "73"}, {"xlXYScatterLines", "74"},
                    {"xlXYScatterLinesNoMarkers", "75"}, {"xlAreaStacked", "76"}, {"xlAreaStacked100", "77"},
                    {"xl3DAreaStacked", "78"}, {"xl3DAreaStacked100", "79"}, {"xlDoughnutExploded", "80"},
                    {"xlRadarMarkers", "81"}, {"xlRadarFilled", "82"}, {"xlSurface", "83"},
                    {"xlSurfaceWireframe", "84"}, {"xlSurfaceTopView", "85"}, {"xlSurfaceTopViewWireframe", "86"},
                    {"xlBubble", "15"}, {"xlBubble3DEffect", "87"}, {"xlStockHLC", "88"}, {"xlStockOHLC", "89"},
                    {"xlStockVHLC", "90"}, {"xlStockVOHLC", "91"}, {"xlCylinderColClustered", "92"},
                    {"xlCylinderColStacked", "93"}, {"xlCylinderColStacked100", "94"},
                    {"xlCylinderBarClustered", "95"}, {"xlCylinderBarStacked", "96"},
                    {"xlCylinderBarStacked100", "97"}, {"xlCylinderCol", "98"}, {"xlConeColClustered", "99"},
                    {"xlConeColStacked", "100"}, {"xlConeColStacked100", "101"}, {"xlConeBarClustered", "102"},
                    {"xlConeBarStacked", "103"}, {"xlConeBarStacked100", "104"}, {"xlConeCol", "105"},
                    {"xlPyramidColClustered", "106"}, {"xlPyramidColStacked", "107"},
                    {"xlPyramidColStacked100", "108"}, {"xlPyramidBarClustered", "109"},
                    {"xlPyramidBarStacked", "110"}, {"xlPyramidBarStacked100", "111"}, {"xlPyramidCol", "112"},
                    {"xl3DColumn", "-4100"}, {"xlLine", "4"}, {"xl3DLine", "-4101"}, {"xl3DPie", "-4102"},
                    {"xlPie", "5"}, {"xlXYScatter", "-4169"}, {"xl3DArea", "-4098"}, {"xlArea", "1"},
                    {"xlDoughnut", "-4120"}, {"xlRadar", "-4151"}});
}

}  // namespace office
