/*
 * Turns the charts on a sheet's drawing into ChartModel values. ReadCharts finds the graphic
 * frames in the drawing, follows each frame's relationship to a chart part and hands the parsed
 * root to ReadChart. ReadChart fills in title, legend, series, axes and outer formatting, using
 * small stateless helpers for text, fonts, labels and references. Types, positions and label kinds
 * are stored as Excel object model numbers, not as the file's element names. Series are read
 * before axes, because the chart type found with them decides how an axis is classified.
 */
#include <cstdlib>
#include <map>

#include "platform/automation/excel_xlsx_parts.h"

namespace platform::automation::excel::xlsx {

using namespace ooxml;

namespace {

// The chart type number of a plot area's first chart group.
int32_t ChartTypeOf(const Node* group) {
  // Grouping falls back to "clustered", so a barChart with neither grouping nor barDir gives 51, a
  // clustered column.
  std::string kind(Name(group));
  std::string grouping = ChildVal(group, "grouping").value_or("clustered");
  auto byGrouping = [&](int32_t clustered, int32_t stacked, int32_t percent) {
    return grouping == "stacked" ? stacked : grouping == "percentStacked" ? percent : clustered;
  };
  if (kind == "barChart") {
    // In the file "bar" means horizontal bars and "col" upright columns. For example barDir "bar"
    // with "percentStacked" gives 59.
    bool bar = ChildVal(group, "barDir").value_or("col") == "bar";
    return bar ? byGrouping(57, 58, 59) : byGrouping(51, 52, 53);
  }
  if (kind == "bar3DChart") {
    bool bar = ChildVal(group, "barDir").value_or("col") == "bar";
    // Tested before the direction is used, since "standard" places the series behind one another
    // in depth and has a type of its own.
    if (grouping == "standard") return -4100;  // xl3DColumn
    return bar ? byGrouping(60, 61, 62) : byGrouping(54, 55, 56);
  }
  if (kind == "lineChart") {
    // Markers need the group's flag, and one series with symbol "none" turns them off for the
    // whole chart: an unstacked line chart drops from 65 to 4.
    bool markers = ChildVal(group, "marker").value_or("0") == "1";
    for (Node* ser : Children(group, "ser"))
      if (ChildVal(Child(ser, "marker"), "symbol").value_or("") == "none") markers = false;
    if (grouping == "stacked") return markers ? 66 : 63;
    if (grouping == "percentStacked") return markers ? 67 : 64;
    return markers ? 65 : 4;
  }
  if (kind == "line3DChart") return -4101;
  if (kind == "pieChart") {
    // One series with an explosion above 0 is enough to make the whole pie the exploded type.
    for (Node* ser : Children(group, "ser"))
      if (AttrNumber(Child(ser, "explosion"), "val", 0) > 0) return 69;
    return 5;
  }
  if (kind == "pie3DChart") return -4102;
  if (kind == "ofPieChart") return ChildVal(group, "ofPieType").value_or("pie") == "bar" ? 71 : 68;
  if (kind == "doughnutChart") return -4120;
  if (kind == "areaChart") return grouping == "stacked" ? 76 : grouping == "percentStacked" ? 77 : 1;
  if (kind == "area3DChart") return grouping == "stacked" ? 78 : grouping == "percentStacked" ? 79 : -4098;
  if (kind == "scatterChart") {
    std::string style = ChildVal(group, "scatterStyle").value_or("marker");
    bool noMarkers = false;
    for (Node* ser : Children(group, "ser"))
      if (ChildVal(Child(ser, "marker"), "symbol").value_or("") == "none") noMarkers = true;
    if (style == "smooth" || style == "smoothMarker") return noMarkers ? 73 : 72;
    if (style == "line" || style == "lineMarker") {
      // A scatter chart that shows points alone is commonly stored as "lineMarker" with the series
      // lines set to noFill, so the style is not enough and the outlines are checked too. One such
      // series makes the chart -4169.
      bool lines = true;
      for (Node* ser : Children(group, "ser"))
        if (Path(ser, "spPr/ln/noFill")) lines = false;
      if (!lines) return -4169;
      return noMarkers ? 75 : 74;
    }
    return -4169;
  }
  if (kind == "radarChart") {
    std::string style = ChildVal(group, "radarStyle").value_or("standard");
    return style == "filled" ? 82 : style == "marker" ? 81 : -4151;
  }
  if (kind == "bubbleChart") return 15;
  if (kind == "surfaceChart" || kind == "surface3DChart") return 83;
  if (kind == "stockChart") return 88;
  // An unknown group still gets a usable type, the clustered column.
  return 51;
}

// Separates chart groups from the axes, layout and data table that are also children of the plot
// area. The length test refuses a bare "Chart" without a kind in front.
bool IsChartGroup(std::string_view name) {
  return name.size() > 5 && name.substr(name.size() - 5) == "Chart";
}

// The text of a rich text body (title, axis title): its paragraphs joined by line feeds.
std::string RichText(const Node* tx) {
  Node* rich = Child(tx, "rich");
  if (!rich) {
    // Without rich text the words come from the cached values of a cell reference, joined without
    // a separator, and failing that from a literal value.
    if (Node* ref = Child(tx, "strRef")) {
      std::string out;
      for (Node* v : Descendants(Child(ref, "strCache"), "v")) out += Text(v);
      return out;
    }
    return Text(Child(tx, "v"));
  }
  std::string out;
  bool first = true;
  for (Node* p : Children(rich, "p")) {
    if (!first) out += "\n";
    first = false;
    for (Node* r : Children(p, "r")) out += Text(Child(r, "t"));
  }
  return out;
}

// Font of a text body: the first run's properties over the paragraph defaults.
FontModel TextFont(const Node* body, const Theme& theme, FontModel f) {
  if (!body) return f;
  // Listed from weakest to strongest: the loop below lets later entries overwrite earlier ones, so
  // a run's setting beats the paragraph default, and attributes a run leaves out keep the earlier
  // value.
  std::vector<const Node*> props;
  for (Node* p : Children(body, "p")) {
    if (Node* def = Path(p, "pPr/defRPr")) props.push_back(def);
    if (Node* r = Child(p, "r"))
      if (Node* rpr = Child(r, "rPr")) props.push_back(rpr);
    break;
  }
  for (const Node* rpr : props) {
    // The file stores hundredths of a point: 1400 becomes 14.
    if (auto sz = Attr(rpr, "sz")) f.size = std::atof(sz->c_str()) / 100;
    if (auto b = Attr(rpr, "b")) f.bold = *b == "1" || *b == "true";
    if (auto i = Attr(rpr, "i")) f.italic = *i == "1" || *i == "true";
    if (Node* ea = Child(rpr, "ea"); ea && !AttrOr(ea, "typeface", "").empty()) f.name = Gbk(AttrOr(ea, "typeface", ""));
    // Read after the East Asian typeface so that the Latin one wins when both are given.
    if (Node* latin = Child(rpr, "latin"); latin && !AttrOr(latin, "typeface", "").empty())
      f.name = Gbk(AttrOr(latin, "typeface", ""));
    if (Node* srgb = Path(rpr, "solidFill/srgbClr"))
      if (auto c = RgbNumber(AttrOr(srgb, "val", ""))) f.color = *c;
    if (Node* scheme = Path(rpr, "solidFill/schemeClr")) f.color = theme.ByName(AttrOr(scheme, "val", ""));
  }
  return f;
}

// The chart text's default font: 10 points, bold for titles.
FontModel ChartFont(bool bold) {
  FontModel f;
  f.size = 10;
  f.bold = bold;
  return f;
}

// A missing dLbls element means "inherit", hence the fallback; one marked as deleted means no
// labels, even if the fallback has some.
int32_t DataLabelType(const Node* dLbls, int32_t fallback) {
  if (!dLbls) return fallback;
  if (AttrBool(Child(dLbls, "delete"), "val", false)) return xlNone;
  bool value = ChildVal(dLbls, "showVal").value_or("0") == "1";
  bool category = ChildVal(dLbls, "showCatName").value_or("0") == "1";
  bool percent = ChildVal(dLbls, "showPercent").value_or("0") == "1";
  // The combination must be tested before its parts. Value comes last, so value together with
  // percent is reported as 3.
  if (category && percent) return 5;
  if (percent) return 3;
  if (category) return 4;
  if (value) return 2;
  return xlNone;
}

// Gives the formula text of the first reference kind found, or an empty string for literal data
// that has no cell range.
std::string Ref(const Node* data) {
  if (!data) return {};
  for (const char* kind : {"strRef", "numRef", "multiLvlStrRef"})
    if (Node* ref = Child(data, kind)) return Gbk(Text(Child(ref, "f")));
  return {};
}

ChartModel ReadChart(const Node* space, const Theme& theme) {
  ChartModel chart;
  Node* c = Child(space, "chart");
  Node* plot = Child(c, "plotArea");
  Node* title = Child(c, "title");
  bool autoDeleted = AttrBool(Child(c, "autoTitleDeleted"), "val", false);
  // A title marked as deleted counts as absent, though its text is still stored below.
  chart.hasTitle = title != nullptr && !autoDeleted;
  if (title) chart.title = Gbk(RichText(Child(title, "tx")));
  Node* legend = Child(c, "legend");
  chart.hasLegend = legend != nullptr;
  if (legend) {
    std::string pos = ChildVal(legend, "legendPos").value_or("r");
    static const std::map<std::string, int32_t> positions = {
        {"r", -4152}, {"l", -4131}, {"t", -4160}, {"b", -4107}, {"tr", 2}};
    auto it = positions.find(pos);
    chart.legendPosition = it == positions.end() ? -4152 : it->second;
  }
  chart.hasDataTable = Child(plot, "dTable") != nullptr;
  bool typeSet = false;
  std::vector<Node*> groups;
  for (Node* g : Children(plot))
    if (IsChartGroup(Name(g))) groups.push_back(g);
  for (Node* g : groups) {
    // In a combined chart the first group decides the type, while the series of later groups are
    // still added to the same list.
    if (!typeSet) chart.chartType = ChartTypeOf(g), typeSet = true;
    int32_t groupLabels = DataLabelType(Child(g, "dLbls"), xlNone);
    for (Node* ser : Children(g, "ser")) {
      SeriesModel s;
      Node* tx = Child(ser, "tx");
      s.nameRef = Ref(tx);
      // This is the cached name and may be empty; the loader's NameSeries fills such gaps once the
      // cells are known.
      s.name = Gbk(RichText(tx));
      // Scatter and bubble series use xVal and yVal in place of cat and val.
      s.categoriesRef = Ref(Child(ser, "cat") ? Child(ser, "cat") : Child(ser, "xVal"));
      s.valuesRef = Ref(Child(ser, "val") ? Child(ser, "val") : Child(ser, "yVal"));
      // The file counts from 0, the model from 1. A series without an order takes its place in the
      // list: with two already stored it gets 2 + 1 = 3.
      s.order = static_cast<int32_t>(AttrNumber(Child(ser, "order"), "val", static_cast<double>(chart.series.size()))) + 1;
      s.dataLabelType = DataLabelType(Child(ser, "dLbls"), groupLabels);
      chart.series.push_back(s);
    }
  }
  if (!chart.series.empty()) {
    auto values = ParseRange(chart.series.front().valuesRef);
    // Values in one row across several columns, such as row 2, columns 2 to 5, mean that series
    // run along rows. A single cell proves nothing and keeps the default.
    if (values && values->first.row == values->last.row && values->first.column != values->last.column)
      chart.plotBy = 1;  // xlRows
  }
  int group = 0;
  for (Node* ax : Children(plot)) {
    std::string kind(Name(ax));
    if (kind != "catAx" && kind != "valAx" && kind != "dateAx" && kind != "serAx") continue;
    AxisModel a;
    std::string pos = ChildVal(ax, "axPos").value_or("b");
    bool horizontal = pos == "b" || pos == "t";
    bool scatter = chart.chartType == -4169 || (chart.chartType >= 72 && chart.chartType <= 75);
    // Both axes of a scatter chart are valAx, so the horizontal one is taken as the X axis and
    // reported as type 1, category.
    bool scatterX = kind == "valAx" && scatter && horizontal;
    a.type = kind == "serAx" ? 3 : (kind == "valAx" && !scatterX) ? 2 : 1;
    // The first two axes form the primary group and later ones the secondary: the third makes the
    // counter 3 and so gets 2.
    a.group = ++group <= 2 ? 1 : 2;
    if (kind == "dateAx") a.categoryType = 3;
    else if (kind == "catAx") a.categoryType = ChildVal(ax, "auto").value_or("1") == "1" ? xlAutomatic : 2;
    if (Node* t = Child(ax, "title")) {
      a.hasTitle = true;
      a.title = Gbk(RichText(Child(t, "tx")));
      a.titleFont = TextFont(Path(t, "tx/rich"), theme, ChartFont(true));
    }
    a.tickFont = TextFont(Child(ax, "txPr"), theme, ChartFont(false));
    chart.axes.push_back(a);
  }
  if (Node* ln = Path(space, "spPr/ln")) {
    // The border is touched only when an outline element exists; without one the model's defaults
    // stay.
    chart.hasBorder = Child(ln, "noFill") == nullptr;
    chart.border.lineStyle = chart.hasBorder ? xlContinuous : xlNone;
    if (Node* srgb = Path(ln, "solidFill/srgbClr")) chart.border.color = RgbNumber(AttrOr(srgb, "val", "")).value_or(0);
    if (Node* scheme = Path(ln, "solidFill/schemeClr")) chart.border.color = theme.ByName(AttrOr(scheme, "val", ""));
  }
  if (Node* fill = Path(space, "spPr/solidFill/srgbClr")) {
    chart.interior.pattern = xlSolid;
    chart.interior.color = RgbNumber(AttrOr(fill, "val", "")).value_or(16777215);
  }
  return chart;
}

}  // namespace

// A drawing or chart part that can't be read or parsed is skipped without an error message, so a
// damaged chart does not stop the workbook from loading.
std::vector<ChartModel> ReadCharts(const Package& package, const std::string& drawingPart, const Theme& theme) {
  std::vector<ChartModel> charts;
  std::optional<std::string> bytes = package.Read(drawingPart, nullptr);
  if (!bytes) return charts;
  auto drawing = ParseXml(*bytes, nullptr);
  if (!drawing) return charts;
  auto rels = package.Relationships(drawingPart);
  for (Node* frame : Descendants(drawing->Root(), "graphicFrame")) {
    Node* ref = Path(frame, "graphic/graphicData/chart");
    if (!ref) continue;
    auto rel = rels.find(RelId(ref));
    if (rel == rels.end() || rel->second.external) continue;
    std::optional<std::string> chartBytes = package.Read(rel->second.target, nullptr);
    if (!chartBytes) continue;
    auto chartDoc = ParseXml(*chartBytes, nullptr);
    if (!chartDoc) continue;
    ChartModel chart = ReadChart(chartDoc->Root(), theme);
    // The name belongs to the frame in the drawing, not to the chart part, so ReadChart can't set
    // it.
    chart.name = Gbk(AttrOr(Path(frame, "nvGraphicFramePr/cNvPr"), "name", ""));
    charts.push_back(chart);
  }
  return charts;
}

}  // namespace platform::automation::excel::xlsx
