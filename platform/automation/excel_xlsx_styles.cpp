/*
 * Turns the styles.xml tree into the cell formats and differential formats that the rest of the
 * reader picks by index. ReadStyles first collects number formats, fonts, fills and borders into
 * tables, then resolves each xf of cellXfs against them, so the tables must be complete before
 * that loop. Differential formats carry their font and fill inside themselves and need no table.
 * Colours go through ColorOf, which resolves theme and palette references and applies the tint.
 * Unknown names and ids past the end of a table fall back to defaults instead of failing the load.
 */
#include <cstdlib>
#include <map>

#include "platform/automation/excel_xlsx_parts.h"

namespace platform::automation::excel::xlsx {

using namespace ooxml;

namespace {

// Indexed colours 0..63: 0..7 repeat the first eight palette entries.
int32_t IndexedColor(int index, int32_t fallback) {
  // PaletteColor counts from 1, so index 2 asks for entry 3.
  if (index >= 0 && index < 8) return PaletteColor(index + 1);
  // Index 8 gives entry 1 again, the same as index 0, and index 63 gives entry 56.
  if (index >= 8 && index < 64) return PaletteColor(index - 7);
  return fallback;  // 64: system foreground, 65: system background
}

// The starting table that ReadStyles copies and lets the file extend. Ids without an entry, such
// as 5 to 8, end as "General" unless the file defines them.
const std::map<int, std::string>& BuiltInNumberFormats() {
  static const std::map<int, std::string> formats = {
      {0, "General"},     {1, "0"},           {2, "0.00"},        {3, "#,##0"},       {4, "#,##0.00"},
      {9, "0%"},          {10, "0.00%"},      {11, "0.00E+00"},   {12, "# ?/?"},      {13, "# ?\?/??"},
      {14, "yyyy/m/d"},   {15, "d-mmm-yy"},   {16, "d-mmm"},      {17, "mmm-yy"},     {18, "h:mm AM/PM"},
      {19, "h:mm:ss AM/PM"}, {20, "h:mm"},    {21, "h:mm:ss"},    {22, "yyyy/m/d h:mm"}, {37, "#,##0 ;(#,##0)"},
      {38, "#,##0 ;[Red](#,##0)"}, {39, "#,##0.00;(#,##0.00)"}, {40, "#,##0.00;[Red](#,##0.00)"},
      {45, "mm:ss"},      {46, "[h]:mm:ss"},  {47, "mmss.0"},     {48, "##0.0E+0"},   {49, "@"},
      {27, "yyyy\"年\"m\"月\""}, {28, "m\"月\"d\"日\""}, {29, "m\"月\"d\"日\""}, {30, "m-d-yy"},
      {31, "yyyy\"年\"m\"月\"d\"日\""}, {32, "h\"时\"mm\"分\""}, {33, "h\"时\"mm\"分\"ss\"秒\""},
      {34, "上午/下午h\"时\"mm\"分\""}, {35, "上午/下午h\"时\"mm\"分\"ss\"秒\""}, {36, "yyyy\"年\"m\"月\""},
      {50, "yyyy\"年\"m\"月\""}, {51, "m\"月\"d\"日\""}, {52, "yyyy\"年\"m\"月\""}, {53, "m\"月\"d\"日\""},
      {54, "m\"月\"d\"日\""}, {55, "上午/下午h\"时\"mm\"分\""}, {56, "上午/下午h\"时\"mm\"分\"ss\"秒\""},
      {57, "yyyy\"年\"m\"月\""}, {58, "m\"月\"d\"日\""}};
  return formats;
}

// An unknown pattern name counts as no fill, and ReadFill then returns before it looks at the
// colours.
int32_t PatternNumber(const std::string& type) {
  static const std::map<std::string, int32_t> patterns = {
      {"none", xlNone},        {"solid", xlSolid},      {"mediumGray", -4125},   {"darkGray", -4126},
      {"lightGray", -4124},    {"gray125", 17},         {"gray0625", 18},        {"darkHorizontal", -4128},
      {"darkVertical", -4166}, {"darkDown", -4121},     {"darkUp", -4162},       {"darkGrid", 9},
      {"darkTrellis", 10},     {"lightHorizontal", 11}, {"lightVertical", 12},   {"lightDown", 13},
      {"lightUp", 14},         {"lightGrid", 15},       {"lightTrellis", 16}};
  auto it = patterns.find(type);
  return it == patterns.end() ? xlNone : it->second;
}

// One style name of the file splits into a line style and a weight: "mediumDashed" becomes xlDash
// with xlMedium. A missing element or unknown name returns the default model, without reading a
// colour.
BorderModel ReadBorderLine(const Node* line, const Theme& theme) {
  BorderModel b;
  std::string style = AttrOr(line, "style", "");
  static const std::map<std::string, std::pair<int32_t, int32_t>> styles = {
      {"thin", {xlContinuous, xlThin}},          {"medium", {xlContinuous, xlMedium}},
      {"thick", {xlContinuous, xlThick}},        {"hair", {xlContinuous, xlHairline}},
      {"dashed", {xlDash, xlThin}},              {"dotted", {xlDot, xlThin}},
      {"double", {xlDouble, xlThick}},           {"mediumDashed", {xlDash, xlMedium}},
      {"dashDot", {xlDashDot, xlThin}},          {"mediumDashDot", {xlDashDot, xlMedium}},
      {"dashDotDot", {xlDashDotDot, xlThin}},    {"mediumDashDotDot", {xlDashDotDot, xlMedium}},
      {"slantDashDot", {xlSlantDashDot, xlMedium}}};
  auto it = styles.find(style);
  if (it == styles.end()) return b;
  b.lineStyle = it->second.first;
  b.weight = it->second.second;
  // A line that names no colour is black.
  b.color = ColorOf(Child(line, "color"), theme, 0);
  return b;
}

int32_t HorizontalNumber(const std::string& v) {
  static const std::map<std::string, int32_t> m = {
      {"general", xlGeneral}, {"left", xlLeft}, {"center", xlCenter}, {"right", xlRight},
      {"fill", xlFill}, {"justify", xlJustify}, {"centerContinuous", xlCenterAcrossSelection},
      {"distributed", xlDistributed}};
  auto it = m.find(v);
  return it == m.end() ? xlGeneral : it->second;
}

int32_t VerticalNumber(const std::string& v) {
  static const std::map<std::string, int32_t> m = {
      {"top", xlTop}, {"center", xlCenter}, {"bottom", xlBottom}, {"justify", xlJustify},
      {"distributed", xlDistributed}};
  auto it = m.find(v);
  return it == m.end() ? xlBottom : it->second;
}

}  // namespace

// The first attribute present decides, in the order rgb, theme, indexed, auto. If its value cannot
// be used, the fallback stays and the later attributes are not tried.
int32_t ColorOf(const Node* color, const Theme& theme, int32_t fallback) {
  if (!color) return fallback;
  int32_t rgb = fallback;
  if (auto v = Attr(color, "rgb")) {
    if (auto n = RgbNumber(*v)) rgb = *n;
  } else if (auto th = Attr(color, "theme")) {
    int i = std::atoi(th->c_str());
    // Spreadsheet theme indexes swap the dark/light pairs: 0 lt1, 1 dk1, 2 lt2, 3 dk2.
    static const int order[] = {1, 0, 3, 2, 4, 5, 6, 7, 8, 9, 10, 11};
    // theme="1" reads order[1], which is 0, so the theme's own table starts with dk1; theme="3"
    // reads entry 2, dk2. An index outside 0 to 11 keeps the fallback.
    if (i >= 0 && i < 12) rgb = theme.colors[order[i]];
  } else if (auto ix = Attr(color, "indexed")) {
    rgb = IndexedColor(std::atoi(ix->c_str()), fallback);
  } else if (AttrBool(color, "auto", false)) {
    // An automatic colour leaves at once, so no tint is applied to it.
    return fallback;
  }
  return ApplyTint(rgb, AttrNumber(color, "tint", 0));
}

// Starts from a copy of base and overwrites only what the element states, so a property that is
// absent keeps the base value.
FontModel ReadFont(const Node* font, const Theme& theme, const FontModel& base) {
  FontModel f = base;
  if (!font) return f;
  // The bare element switches the property on, val="0" switches it off, and without the element
  // the field is untouched.
  auto flag = [&](const char* name, bool& field) {
    if (Node* n = Child(font, name)) field = AttrBool(n, "val", true);
  };
  flag("b", f.bold);
  flag("i", f.italic);
  flag("strike", f.strikethrough);
  flag("shadow", f.shadow);
  flag("outline", f.outline);
  if (Node* u = Child(font, "u")) {
    // A bare u element means a single underline, and so does a value not listed here.
    std::string v = AttrOr(u, "val", "single");
    f.underline = v == "double"             ? xlUnderlineStyleDouble
                  : v == "singleAccounting" ? xlUnderlineStyleSingleAccounting
                  : v == "doubleAccounting" ? xlUnderlineStyleDoubleAccounting
                  : v == "none"             ? xlNone
                                            : xlUnderlineStyleSingle;
  }
  if (auto v = ChildVal(font, "vertAlign")) {
    // Both flags are set from the one value, so they cannot both be on, and "baseline" clears the
    // two.
    f.superscript = *v == "superscript";
    f.subscript = *v == "subscript";
  }
  if (Node* sz = Child(font, "sz")) f.size = AttrNumber(sz, "val", f.size);
  if (auto name = ChildVal(font, "name")) f.name = Gbk(*name);
  if (Node* c = Child(font, "color")) f.color = ColorOf(c, theme, 0);
  return f;
}

InteriorModel ReadFill(const Node* fill, const Theme& theme, bool differential) {
  InteriorModel in;
  Node* pattern = Child(fill, "patternFill");
  if (!pattern) {
    if (Node* gradient = Child(fill, "gradientFill")) {  // reported as a solid fill of its first stop
      in.pattern = xlSolid;
      if (Node* stop = Child(gradient, "stop")) in.color = ColorOf(Child(stop, "color"), theme, in.color);
    }
    return in;
  }
  // A differential fill may leave the pattern type out and still mean a solid fill; in an ordinary
  // fill its absence means none.
  std::string type = AttrOr(pattern, "patternType", differential ? "solid" : "none");
  in.pattern = PatternNumber(type);
  Node* fg = Child(pattern, "fgColor");
  Node* bg = Child(pattern, "bgColor");
  if (in.pattern == xlNone) return in;
  if (in.pattern == xlSolid) {
    // An ordinary solid fill shows its foreground colour, a differential one its background
    // colour. Each falls back to the other element if its own is missing, and to black without
    // either.
    in.color = ColorOf(differential ? (bg ? bg : fg) : (fg ? fg : bg), theme, 0);
  } else {
    // With a real pattern the background is the cell colour, white (16777215) by default, and the
    // foreground draws the pattern, black by default.
    in.color = ColorOf(bg, theme, 16777215);
    in.patternColor = ColorOf(fg, theme, 0);
  }
  return in;
}

Styles ReadStyles(const Node* root, const Theme& theme) {
  Styles s;
  // A copy, so formats defined by the file can replace built-in ones without touching the shared
  // table.
  std::map<int, std::string> numberFormats = BuiltInNumberFormats();
  for (Node* nf : Children(Child(root, "numFmts"), "numFmt"))
    numberFormats[static_cast<int>(AttrNumber(nf, "numFmtId", -1))] = Gbk(AttrOr(nf, "formatCode", "General"));
  std::vector<FontModel> fonts;
  // File order is kept because the position in the vector is the fontId that an xf refers to; the
  // same holds for fills and borders.
  for (Node* f : Children(Child(root, "fonts"), "font")) fonts.push_back(ReadFont(f, theme, FontModel()));
  std::vector<InteriorModel> fills;
  for (Node* f : Children(Child(root, "fills"), "fill")) fills.push_back(ReadFill(f, theme, false));
  std::vector<std::map<int32_t, BorderModel>> borders;
  for (Node* b : Children(Child(root, "borders"), "border")) {
    std::map<int32_t, BorderModel> edges;
    // The sides may be called start and end instead of left and right.
    edges[xlEdgeLeft] = ReadBorderLine(Child(b, "left") ? Child(b, "left") : Child(b, "start"), theme);
    edges[xlEdgeRight] = ReadBorderLine(Child(b, "right") ? Child(b, "right") : Child(b, "end"), theme);
    edges[xlEdgeTop] = ReadBorderLine(Child(b, "top"), theme);
    edges[xlEdgeBottom] = ReadBorderLine(Child(b, "bottom"), theme);
    // The file has one diagonal line and two direction flags, so both directions can be set and
    // then look the same.
    BorderModel diagonal = ReadBorderLine(Child(b, "diagonal"), theme);
    if (AttrBool(b, "diagonalDown", false)) edges[xlDiagonalDown] = diagonal;
    if (AttrBool(b, "diagonalUp", false)) edges[xlDiagonalUp] = diagonal;
    // Only edges with a line stay in the map. erase returns the next iterator, so the loop moves
    // on in either branch.
    for (auto it = edges.begin(); it != edges.end();) it = it->second.lineStyle == xlNone ? edges.erase(it) : ++it;
    borders.push_back(edges);
  }
  for (Node* xf : Children(Child(root, "cellXfs"), "xf")) {
    CellFormat f;
    size_t fontId = static_cast<size_t>(AttrNumber(xf, "fontId", 0));
    size_t fillId = static_cast<size_t>(AttrNumber(xf, "fillId", 0));
    size_t borderId = static_cast<size_t>(AttrNumber(xf, "borderId", 0));
    // An id past the end of its table leaves the default part of CellFormat in place.
    if (fontId < fonts.size()) f.font = fonts[fontId];
    if (fillId < fills.size()) f.interior = fills[fillId];
    if (borderId < borders.size()) f.borders = borders[borderId];
    auto nf = numberFormats.find(static_cast<int>(AttrNumber(xf, "numFmtId", 0)));
    f.numberFormat = nf == numberFormats.end() ? "General" : nf->second;
    if (Node* a = Child(xf, "alignment")) {
      f.horizontalAlignment = HorizontalNumber(AttrOr(a, "horizontal", "general"));
      f.verticalAlignment = VerticalNumber(AttrOr(a, "vertical", "bottom"));
      f.wrapText = AttrBool(a, "wrapText", false);
      f.shrinkToFit = AttrBool(a, "shrinkToFit", false);
      f.indent = static_cast<int32_t>(AttrNumber(a, "indent", 0));
      f.orientation = static_cast<int32_t>(AttrNumber(a, "textRotation", 0));
    }
    if (Node* p = Child(xf, "protection")) {
      // A protection element that does not mention locked still means a locked cell.
      f.locked = AttrBool(p, "locked", true);
      f.formulaHidden = AttrBool(p, "hidden", false);
    }
    // Each xf adds exactly one entry, because its position is the index used to look the format
    // up.
    s.cellFormats.push_back(f);
  }
  // Guarantees that index 0 exists even if the file lists no cell formats.
  if (s.cellFormats.empty()) {
    CellFormat plain;
    if (!fonts.empty()) plain.font = fonts[0];
    s.cellFormats.push_back(plain);
  }
  for (Node* dxf : Children(Child(root, "dxfs"), "dxf")) {
    FormatConditionModel d;
    if (Node* font = Child(dxf, "font")) d.font = ReadFont(font, theme, FontModel());
    if (Node* fill = Child(dxf, "fill")) d.interior = ReadFill(fill, theme, true);
    // Added even when it has neither font nor fill, since skipping one would shift the index of
    // those after it.
    s.dxfs.push_back(d);
  }
  return s;
}

}  // namespace platform::automation::excel::xlsx
