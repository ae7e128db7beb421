// The chart checks on a chart object of the selected sheet: the chart test
// (also the Range::ChartObject designator's), chart attributes, series,
// data labels.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "graders/office/base/value_conversions.h"
#include "graders/office/base/xls_item_values.h"
#include "graders/office/tabrel/mark_excel.h"

namespace tabrel {

// Grades charts by reading properties through the automation object model and comparing them with
// the arguments of a rule item. CheckChart works on the chart object it is given, while the other
// three checks start from m_ChartObject, which must be selected before they run. Each one fetches
// the object it needs first and returns 0.0 if that throws. CheckDataLabel counts its matches
// itself; the others hand ArgumentLoop a callback that answers true or false for a known name and
// nullopt for an unknown one.
double CQbxMarkExcel::CheckChart(const ObjectPtr& chartObject, const CRuleScriptToken* item) {
  ObjectPtr chart;
  try {
    chart = GetObject(chartObject, "Chart");
  } catch (...) {
    return 0.0;
  }
  return ArgumentLoop(item, "Error Char Key", "提示", [&](const CRuleScriptToken* a) -> std::optional<bool> {
    if (a->IsNameOneOf("ChartTitleName", "TitleName"))
      return office::SameNormalizedText(GetMember(GetObject(chart, "ChartTitle"), "Text").ToText().c_str(),
                                        a->GetValue().c_str());
    // The index belongs to the containing chart object, not to the chart inside it, so it is read
    // from chartObject.
    if (a->IsNameOneOf("Index")) return AsLong(GetMember(chartObject, "Index")) == std::atoi(a->GetValue().c_str());
    if (a->IsNameOneOf("Type", "ChartType"))
      return AsLong(GetMember(chart, "ChartType")) == std::atoi(a->GetValue().c_str());
    return std::nullopt;
  });
}

double CQbxMarkExcel::CheckChartAttribute(const CRuleScriptToken* item) {
  ObjectPtr chart;
  try {
    chart = GetObject(m_ChartObject, "Chart");
  } catch (...) {
    return 0.0;
  }
  office::CXlsChartItemValue value;
  office::CXlsFillItemValue fill;
  // The X axis is Axes(1, 1) and the Y axis Axes(2, 1). The axis is looked up only when an
  // argument asks for it, so a chart without axes can still be tested for its title or legend.
  auto axis = [&](bool x) { return GetObject(chart, "Axes", {x ? 1 : 2, 1}); };
  // Truth values become 1 or 0 so that they go through the integer comparison of the item values.
  auto flag = [](const Variant& v) { return v.ToBool() ? int32_t{1} : int32_t{0}; };
  return ArgumentLoop(item, "Error Char Key", "提示", [&](const CRuleScriptToken* a) -> std::optional<bool> {
    // Both comparers are loaded with the current argument because the property decides which one
    // is used: fill for the fonts of axis titles and tick labels, value for the rest. A new test
    // must pick one of them after this point.
    value.SetItem(a->GetRawText().c_str());
    fill.SetItem(a->GetRawText().c_str());
    if (a->IsNameOneOf("图表标题", "ChartTitleName"))
      return value.Compare(GetMember(GetObject(chart, "ChartTitle"), "Text").ToText().c_str());
    if (a->IsNameOneOf("图表类型")) return value.Compare(AsLong(GetMember(chart, "ChartType")));
    if (a->IsNameOneOf("系列产生位置")) return value.Compare(AsLong(GetMember(chart, "PlotBy")));
    if (a->IsNameOneOf("是否有数据表")) return value.Compare(flag(GetMember(chart, "HasDataTable")));
    if (a->IsNameOneOf("是否有图例")) return value.Compare(flag(GetMember(chart, "HasLegend")));
    if (a->IsNameOneOf("是否有标题")) return value.Compare(flag(GetMember(chart, "HasTitle")));
    if (a->IsNameOneOf("图例位置")) return value.Compare(AsLong(GetMember(GetObject(chart, "Legend"), "Position")));
    // The same suffixes serve both axes. "Y轴标签字号" matches nothing in the first pass, and in the
    // second, with the prefix "Y轴", it reads the font size of the Y axis tick labels.
    for (bool x : {true, false}) {
      const std::string p = x ? "X轴" : "Y轴";
      auto named = [&](const char* suffix) { return a->IsNameOneOf((p + suffix).c_str()); };
      if (named("标题")) return value.Compare(GetMember(GetObject(axis(x), "AxisTitle"), "Text").ToText().c_str());
      if (named("字体"))
        return fill.Compare(GetMember(GetObject(GetObject(axis(x), "AxisTitle"), "Font"), "Name").ToText().c_str());
      if (named("字号"))
        return fill.Compare(GetMember(GetObject(GetObject(axis(x), "AxisTitle"), "Font"), "Size").ToDouble());
      if (named("字体是否倾斜"))
        return fill.Compare(flag(GetMember(GetObject(GetObject(axis(x), "AxisTitle"), "Font"), "Italic")));
      if (named("字体是否加粗"))
        return fill.Compare(flag(GetMember(GetObject(GetObject(axis(x), "AxisTitle"), "Font"), "Bold")));
      if (named("标签字体"))
        return fill.Compare(GetMember(GetObject(GetObject(axis(x), "TickLabels"), "Font"), "Name").ToText().c_str());
      if (named("标签字号"))
        return fill.Compare(GetMember(GetObject(GetObject(axis(x), "TickLabels"), "Font"), "Size").ToDouble());
      // The category type is asked of the X axis alone, hence the guard on x; there is no Y
      // counterpart among the names.
      if (x && a->IsNameOneOf("X轴类型")) return value.Compare(AsLong(GetMember(axis(true), "CategoryType")));
    }
    return std::nullopt;
  });
}

double CQbxMarkExcel::CheckChartSeriesAttribute(const CRuleScriptToken* item) {
  ObjectPtr series;
  const int n = m_pCurLine->GetArgumentCount(item);
  try {
    ObjectPtr chart = GetObject(m_ChartObject, "Chart");
    // The series number may stand anywhere among the arguments, so it is collected in a pass of
    // its own before anything is compared. Without one the first series is used, and if it is
    // given twice the last wins.
    int number = 1;
    for (int i = 1; i <= n; ++i) {
      const CRuleScriptToken* a = m_pCurLine->GetArgument(item, i);
      if (a && a->IsNameOneOf("系列索引", "SeriesIndex")) number = std::atoi(a->GetValue().c_str());
    }
    series = GetObject(chart, "SeriesCollection", {number});
  } catch (...) {
    return 0.0;
  }
  office::CXlsChartItemValue value;
  return ArgumentLoop(item, "Error Char Key", "提示", [&](const CRuleScriptToken* a) -> std::optional<bool> {
    value.SetItem(a->GetRawText().c_str());
    if (a->IsNameOneOf("系列名称", "ChartSeriesName")) return value.Compare(GetMember(series, "Name").ToText().c_str());
    if (a->IsNameOneOf("内容")) return value.Compare(GetMember(series, "Formula").ToText().c_str());
    // The index has done its work in selecting the series. Reaching this point means the lookup
    // did not throw, so the argument counts as met.
    if (a->IsNameOneOf("系列索引", "SeriesIndex")) return true;
    return std::nullopt;
  });
}

double CQbxMarkExcel::CheckDataLabel(const CRuleScriptToken* item) {
  const int n = m_pCurLine->GetArgumentCount(item);
  if (n < 1) return 1.0;
  // As in the series check, the selecting arguments are gathered first, whatever their order. A
  // number that is not given stays 0 and is passed to the lookup as it is.
  int seriesNumber = 0, labelNumber = 0;
  for (int i = 1; i <= n; ++i) {
    const CRuleScriptToken* a = m_pCurLine->GetArgument(item, i);
    if (!a) continue;
    if (a->IsNameOneOf("数据系列", "系列")) seriesNumber = std::atoi(a->GetValue().c_str());
    if (a->IsNameOneOf("数据标志", "标志")) labelNumber = std::atoi(a->GetValue().c_str());
  }
  int32_t type = 0;
  try {
    ObjectPtr chart = GetObject(m_ChartObject, "Chart");
    ObjectPtr label = GetObject(GetObject(chart, "SeriesCollection", {seriesNumber}), "DataLabels", {labelNumber});
    // The type is read once, before the second pass, so a label that cannot be reached fails the
    // whole item instead of a single argument.
    type = AsLong(GetMember(label, "Type"));
  } catch (...) {
    return 0.0;
  }
  office::CXlsChartItemValue value;
  int matches = 0;
  for (int i = 1; i <= n; ++i) {
    const CRuleScriptToken* a = m_pCurLine->GetArgument(item, i);
    if (!a) continue;
    value.SetItem(a->GetRawText().c_str());
    if (a->IsNameOneOf("类型", "Type")) {
      // Only type arguments earn anything. With a series, a label and one matching type the result
      // is 1.0, not one third, because the selecting arguments are not part of a divisor.
      if (value.Compare(type)) ++matches;
    } else if (!a->IsNameOneOf("数据系列", "系列", "数据标志", "标志")) {
      // An unknown name is reported but takes nothing away from the matches.
      ShowRuleError("Error Char Key", "提示");
    }
  }
  // Each matching type argument counts, but a line never earns more than
  // its weight.
  return std::min(1.0, static_cast<double>(matches));
}

}  // namespace tabrel
