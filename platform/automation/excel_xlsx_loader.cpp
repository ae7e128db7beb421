/*
 * Builds a WorkbookModel from the bytes of an xlsx package. Reader.Read loads theme, styles and
 * shared strings first, then the worksheets in workbook order, then the defined names, and finally
 * names chart series that have no cached name. Each stage leaves its result in Reader's members
 * for the next: cells look up formats and strings by index, names write into page setups, and
 * series names look up cells on other sheets. A failure in a needed part ends the load with no
 * model. Text is passed through Gbk before it is stored in the model.
 */
#include "platform/automation/excel_xlsx_loader.h"

#include <cmath>
#include <cstdlib>
#include <map>

#include "platform/automation/excel_xlsx_parts.h"
#include "platform/automation/excel_formula.h"

namespace platform::automation::excel {

using namespace ooxml;

namespace {

// The standard font's widest digit in pixels (11-point default fonts).
constexpr double kDigitWidth = 7;

// The file's column width includes 5 pixels of padding; the application
// reports characters without it.
double CharactersOf(double fileWidth) {
  // For example 9.140625 * 7 = 63.98 pixels, less 5 is 58.98, and divided by 7 gives 8.426,
  // rounded to 8.43. Widths of 5/7 or less have no room beyond the padding and give 0.
  double chars = (fileWidth * kDigitWidth - 5) / kDigitWidth;
  return chars <= 0 ? 0 : std::trunc(chars * 100 + 0.5) / 100;
}

// Combines the error number with the 0x800A0000 base of an automation error: "#N/A" is 2042, or
// 0x7FA, and gives 0x800A07FA. Text not in the table is treated as "#VALUE!".
uint32_t ErrorCodeOf(const std::string& text) {
  static const std::map<std::string, uint32_t> codes = {{"#NULL!", 2000}, {"#DIV/0!", 2007}, {"#VALUE!", 2015},
                                                         {"#REF!", 2023},  {"#NAME?", 2029},  {"#NUM!", 2036},
                                                         {"#N/A", 2042}};
  auto it = codes.find(text);
  return 0x800A0000u | (it == codes.end() ? 2015u : it->second);
}

// The whole text must be a finite number. "12abc" fails on the end pointer, and "1e400" overflows
// to infinity and is refused too.
std::optional<double> Number(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  double d = std::strtod(text.c_str(), &end);
  if (!end || *end != '\0' || !std::isfinite(d)) return std::nullopt;
  return d;
}

// "&L left&C centre&R right"; text before any section code is the centre's.
void SplitHeaderFooter(const std::string& text, std::string& left, std::string& center, std::string& right) {
  std::string* current = &center;
  // Sections are gathered in the file's encoding and converted once complete. A section code that
  // occurs twice goes on adding to the same section.
  std::string l, c, r;
  current = &c;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) {
      char code = text[i + 1];
      // Other codes, such as &P for the page number, are not section marks and stay in the text
      // together with their ampersand.
      if (code == 'L' || code == 'C' || code == 'R') {
        current = code == 'L' ? &l : code == 'C' ? &c : &r;
        ++i;
        continue;
      }
      // An escaped ampersand is copied as a pair and skipped whole. Otherwise the second "&" of
      // "A&&L" would be read with the "L" as a switch to the left section.
      if (code == '&') {
        *current += "&&";
        ++i;
        continue;
      }
    }
    *current += text[i];
  }
  left = Gbk(l);
  center = Gbk(c);
  right = Gbk(r);
}

// Gives the sign put in front of a filter value; an unknown name counts as equality.
std::string Operator(const std::string& name) {
  static const std::map<std::string, std::string> ops = {{"equal", "="},       {"lessThan", "<"},
                                                         {"lessThanOrEqual", "<="}, {"notEqual", "<>"},
                                                         {"greaterThanOrEqual", ">="}, {"greaterThan", ">"}};
  auto it = ops.find(name);
  return it == ops.end() ? "=" : it->second;
}

// Translates one filterColumn into the criteria and operator numbers of the AutoFilter object: 1
// and, 2 or, 3 to 6 top or bottom, 7 a list of values. If no known child is found, the filter is
// on but has no criteria.
FilterModel ReadFilter(const Node* column) {
  FilterModel f;
  f.on = true;
  if (Node* custom = Child(column, "customFilters")) {
    std::vector<Node*> items = Children(custom, "customFilter");
    // Operator and value become one string, so "greaterThan" with "5" is stored as ">5".
    if (!items.empty()) f.criteria1 = Gbk(Operator(AttrOr(items[0], "operator", "equal")) + AttrOr(items[0], "val", ""));
    if (items.size() > 1) {
      f.criteria2 = Gbk(Operator(AttrOr(items[1], "operator", "equal")) + AttrOr(items[1], "val", ""));
      f.op = AttrBool(custom, "and", false) ? 1 : 2;
    }
  } else if (Node* values = Child(column, "filters")) {
    std::vector<Variant> items;
    for (Node* v : Children(values, "filter")) items.emplace_back(Gbk("=" + AttrOr(v, "val", "")));
    // Blank cells are matched by a lone "=", added after the listed values.
    if (AttrBool(values, "blank", false)) items.emplace_back(std::string("="));
    // The form depends on the count: one value is a plain criterion, two are a pair joined by
    // "or", and three or more need the array form.
    if (items.size() == 1) {
      f.criteria1 = items[0];
    } else if (items.size() == 2) {
      f.criteria1 = items[0];
      f.criteria2 = items[1];
      f.op = 2;
    } else if (!items.empty()) {
      f.criteria1 = Variant(items);
      f.op = 7;  // xlFilterValues
    }
  } else if (Node* top = Child(column, "top10")) {
    bool isTop = AttrBool(top, "top", true), percent = AttrBool(top, "percent", false);
    // Items and percent have separate numbers: the top 10 percent is 5, the bottom 10 items are 4.
    f.op = isTop ? (percent ? 5 : 3) : (percent ? 6 : 4);
    f.criteria1 = AttrOr(top, "val", "10");
  }
  return f;
}

// Several file types share a number: the four text rules are all 9, and both duplicate and unique
// values are 8. An unlisted type is treated as an expression.
int32_t ConditionType(const std::string& type) {
  static const std::map<std::string, int32_t> types = {
      {"cellIs", 1},        {"expression", 2},       {"colorScale", 3},     {"dataBar", 4},
      {"top10", 5},         {"iconSet", 6},          {"uniqueValues", 8},   {"containsText", 9},
      {"notContainsText", 9}, {"beginsWith", 9},     {"endsWith", 9},       {"containsBlanks", 10},
      {"notContainsBlanks", 13}, {"containsErrors", 16}, {"notContainsErrors", 17}, {"timePeriod", 11},
      {"aboveAverage", 12}, {"duplicateValues", 8}};
  auto it = types.find(type);
  return it == types.end() ? 2 : it->second;
}

// Gives 0 when a rule has no comparison operator, as with expressions, or one that is not listed.
int32_t ConditionOperator(const std::string& op) {
  static const std::map<std::string, int32_t> ops = {
      {"between", 1}, {"notBetween", 2}, {"equal", 3}, {"notEqual", 4},
      {"greaterThan", 5}, {"lessThan", 6}, {"greaterThanOrEqual", 7}, {"lessThanOrEqual", 8}};
  auto it = ops.find(op);
  return it == ops.end() ? 0 : it->second;
}

// Splits a list separated by spaces, so "A1:B2 D4:D9" gives two ranges. Pieces that don't parse
// are left out and the rest are kept.
std::vector<RangeRef> ParseRanges(const std::string& sqref) {
  std::vector<RangeRef> ranges;
  size_t start = 0;
  while (start <= sqref.size()) {
    size_t space = sqref.find(' ', start);
    std::string part = sqref.substr(start, space == std::string::npos ? std::string::npos : space - start);
    if (auto r = ParseRange(part)) ranges.push_back(*r);
    if (space == std::string::npos) break;
    start = space + 1;
  }
  return ranges;
}

// Holds the state of one load. Read moves the finished model out at the end, so a Reader serves
// for a single call, and the package and the error string must outlive it.
class Reader {
 public:
  Reader(const Package& package, std::string* error) : package_(package), error_(error) {}

  std::optional<WorkbookModel> Read() {
    std::string workbookPart = package_.RelatedPart("", "officeDocument");
    if (workbookPart.empty()) workbookPart = "xl/workbook.xml";
    auto workbook = Parse(workbookPart);
    if (!workbook) return std::nullopt;
    auto rels = package_.Relationships(workbookPart);
    theme_ = DefaultTheme();
    // The theme gets its own pass because ReadStyles needs it to resolve colours and the
    // relationships may list the styles first. If it can't be parsed, the default theme stays.
    for (const auto& [id, rel] : rels) {
      if (rel.type == "theme" && package_.Has(rel.target))
        if (auto theme = Parse(rel.target)) theme_ = ReadTheme(theme->Root());
    }
    for (const auto& [id, rel] : rels) {
      if (rel.type == "styles" && package_.Has(rel.target)) {
        auto styles = Parse(rel.target);
        if (!styles) return std::nullopt;
        styles_ = xlsx::ReadStyles(styles->Root(), theme_);
      } else if (rel.type == "sharedStrings" && package_.Has(rel.target)) {
        auto strings = Parse(rel.target);
        if (!strings) return std::nullopt;
        // Cells refer to strings by position, so an empty item must be added as well; skipping it
        // would shift each later index.
        for (Node* si : Children(strings->Root(), "si")) strings_.push_back(Gbk(StringItem(si)));
      }
    }
    // Ensures that format 0 exists, since ReadCell falls back to it for an index out of range.
    if (styles_.cellFormats.empty()) styles_.cellFormats.push_back(CellFormat());
    // Must be set before the sheets are read, because ReadCell checks its format index against
    // this list.
    model_.formats = styles_.cellFormats;
    model_.date1904 = AttrBool(Child(workbook->Root(), "workbookPr"), "date1904", false);

    for (Node* sheet : Children(Child(workbook->Root(), "sheets"), "sheet")) {
      std::string id = RelId(sheet);
      auto rel = rels.find(id);
      // A sheet entry that leads nowhere ends the load, whereas a sheet of another type is passed
      // over.
      if (rel == rels.end() || rel->second.external) return Fail("the workbook names a sheet it does not contain");
      if (rel->second.type != "worksheet") continue;  // chart sheets and dialogs are not worksheets
      auto model = model_.AddSheet(Gbk(AttrOr(sheet, "name", "")));
      model->visible = AttrOr(sheet, "state", "visible") == "visible";
      if (!ReadSheet(rel->second.target, *model)) return std::nullopt;
    }
    if (model_.sheets.empty()) return Fail("the workbook has no worksheet");
    // Defined names come after the sheets because ReadName stores print areas and titles in page
    // setups that must exist by then.
    for (Node* dn : Children(Child(workbook->Root(), "definedNames"), "definedName")) ReadName(dn);
    // Runs last, as a series on the first sheet may take its name from a cell on the last.
    NameSeries();
    // The move is needed: a member is not moved implicitly on return, so the whole workbook would
    // be copied.
    return std::move(model_);
  }

 private:
  // Keeps the first message, which is nearest to the cause. It returns nullopt so that Read can
  // return it directly; functions that return bool add ", false".
  std::nullopt_t Fail(const std::string& why) {
    if (error_ && error_->empty()) *error_ = why;
    return std::nullopt;
  }

  std::unique_ptr<XmlDocument> Parse(const std::string& part) { return ParsePart(package_, part, error_); }

  // A shared or inline string: its text, or its runs' texts joined
  // (phonetic runs left out).
  static std::string StringItem(const Node* si) {
    if (Node* t = Child(si, "t")) return Text(t);
    std::string out;
    for (Node* r : Children(si, "r")) out += Text(Child(r, "t"));
    return out;
  }

  // Records a defined name and, if it belongs to a sheet and is a print area or print titles, also
  // copies it to that sheet's page setup.
  void ReadName(const Node* dn) {
    NameModel n;
    std::string name = AttrOr(dn, "name", "");
    // Built-in names; LibreOffice also writes them as "_xlnm_Print_Titles".
    if (name.rfind("_xlnm.", 0) == 0 || name.rfind("_xlnm_", 0) == 0) name = name.substr(6);
    n.name = Gbk(name);
    n.refersTo = Gbk("=" + Text(dn));
    // The file's index starts at 0 and the model's sheet number at 1.
    if (auto local = Attr(dn, "localSheetId")) n.sheet = std::atoi(local->c_str()) + 1;
    // Guards the index below against names without a sheet and numbers beyond the list.
    if (n.sheet >= 1 && static_cast<size_t>(n.sheet) <= model_.sheets.size()) {
      PageSetupModel& ps = model_.sheets[n.sheet - 1]->pageSetup;
      std::string refs = Gbk(Text(dn));
      if (name == "Print_Area") ps.printArea = StripSheets(refs);
      if (name == "Print_Titles") {
        // "Sheet1!$1:$2" and/or "Sheet1!$A:$B", comma separated.
        size_t start = 0;
        while (start <= refs.size()) {
          size_t comma = refs.find(',', start);
          std::string part = StripSheets(refs.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
          // A part without column letters, like "$1:$2", is a row range. The sheet name has to be
          // stripped first, or the capital S of "Sheet1" would make it look like columns.
          bool rows = !part.empty() && part.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos;
          (rows ? ps.printTitleRows : ps.printTitleColumns) = part;
          if (comma == std::string::npos) break;
          start = comma + 1;
        }
      }
    }
    // Built-in names are added to the list as well, under their shortened form.
    model_.names.push_back(n);
  }

  // A series without a cached name takes the text of the cell its name
  // refers to, and one without any name "系列<n>", as the application shows.
  void NameSeries() {
    for (const auto& sheet : model_.sheets)
      for (ChartModel& chart : sheet->charts)
        for (SeriesModel& series : chart.series) {
          if (!series.name.empty()) continue;
          if (series.nameRef.empty()) {
            series.name = "系列" + std::to_string(series.order);
            continue;
          }
          // The last "!" divides sheet from cell. A reference without one is looked up on the
          // chart's own sheet.
          size_t bang = series.nameRef.rfind('!');
          std::string sheetName = bang == std::string::npos ? sheet->name : series.nameRef.substr(0, bang);
          // Removes the quotes around names such as 'My sheet', because the model stores sheet
          // names without them.
          if (sheetName.size() >= 2 && sheetName.front() == '\'') sheetName = sheetName.substr(1, sheetName.size() - 2);
          auto at = ParseCell(bang == std::string::npos ? series.nameRef : series.nameRef.substr(bang + 1));
          // If the sheet is not found, or the cell is missing or empty, the series name stays
          // empty.
          for (const auto& other : model_.sheets)
            if (at && other->name == sheetName)
              if (const CellModel* cell = other->Find(*at); cell && !cell->value.IsEmpty()) series.name = cell->value.ToText();
        }
  }

  // "Sheet1!$A$1:$B$2,'My sheet'!$C$1" → "$A$1:$B$2,$C$1".
  static std::string StripSheets(const std::string& refs) {
    std::string out;
    size_t start = 0;
    while (start <= refs.size()) {
      size_t comma = refs.find(',', start);
      std::string part = refs.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      size_t bang = part.rfind('!');
      if (bang != std::string::npos) part = part.substr(bang + 1);
      if (auto range = ParseRange(part)) {
        // Reported as "$1:$2" / "$A:$B", also when written as "$A$1:$IV$2"
        // (the last column of the old file format) or with a row
        // relative.
        if (range->first.column == 1 && (range->last.column == 256 || range->last.column == kMaxColumns))
          range->last.column = kMaxColumns;
        // The same for columns: "$A$1:$B$65536" ends at the last row of the old format and is
        // widened to the full height.
        if (range->first.row == 1 && (range->last.row == 65536 || range->last.row == kMaxRows)) range->last.row = kMaxRows;
        part = Address(*range);
      }
      // A part that doesn't parse as a range is kept as written, less its sheet name.
      out += (out.empty() ? "" : ",") + part;
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    return out;
  }

  // Fills one sheet from its part and the parts related to it. It returns false if the sheet or
  // its comments can't be parsed, a row number is out of range or a cell reference is malformed;
  // charts and bad comment references don't cause a failure.
  bool ReadSheet(const std::string& part, SheetModel& sheet) {
    auto doc = Parse(part);
    if (!doc) return false;
    Node* root = doc->Root();
    if (Node* view = Path(root, "sheetViews/sheetView")) {
      sheet.displayRightToLeft = AttrBool(view, "rightToLeft", false);
      sheet.displayPageBreaks = AttrOr(view, "view", "") == "pageBreakPreview";
    }
    if (Node* fmt = Child(root, "sheetFormatPr")) {
      sheet.standardHeight = AttrNumber(fmt, "defaultRowHeight", sheet.standardHeight);
      // The two widths differ in kind: defaultColWidth includes the padding and must be converted,
      // while baseColWidth is a bare character count, so 8 becomes 8.38. The first wins if both
      // are present.
      if (auto w = Attr(fmt, "defaultColWidth")) sheet.standardWidth = CharactersOf(AttrNumber(fmt, "defaultColWidth", 0));
      else if (auto b = Attr(fmt, "baseColWidth")) sheet.standardWidth = AttrNumber(fmt, "baseColWidth", 8) + 0.38;
    }
    for (Node* col : Children(Child(root, "cols"), "col")) {
      int32_t from = std::max(1, static_cast<int32_t>(AttrNumber(col, "min", 1)));
      int32_t to = std::min(kMaxColumns, static_cast<int32_t>(AttrNumber(col, "max", from)));
      // Long spans without a width are passed over. The difference is one less than the number of
      // columns, so 1 to 257 is still read and 1 to 258 is not.
      if (to - from > 256 && !Attr(col, "width")) continue;
      for (int32_t c = from; c <= to && c - from < 16384; ++c) {
        if (auto w = Attr(col, "width")) sheet.columnWidths[c] = CharactersOf(AttrNumber(col, "width", 0));
        if (AttrBool(col, "hidden", false)) sheet.hiddenColumns.insert(c);
      }
    }
    for (Node* row : Children(Child(root, "sheetData"), "row")) {
      // The row number is optional in the file; a row without one follows the previous row, and
      // the first is row 1.
      int32_t r = static_cast<int32_t>(AttrNumber(row, "r", lastRow_ + 1));
      if (r < 1 || r > kMaxRows) return Fail(part + ": row number out of range"), false;
      lastRow_ = r;
      if (Attr(row, "ht") && (AttrBool(row, "customHeight", false) || true)) sheet.rowHeights[r] = AttrNumber(row, "ht", 0);
      if (AttrBool(row, "hidden", false)) sheet.hiddenRows.insert(r);
      int32_t lastColumn = 0;
      for (Node* c : Children(row, "c")) {
        // A cell without a reference stands right of the one before it: after C5 comes D5. That is
        // why lastColumn is updated for cells with a reference too.
        CellRef at{r, lastColumn + 1};
        if (auto ref = Attr(c, "r")) {
          auto parsed = ParseCell(*ref);
          if (!parsed) return Fail(part + ": bad cell reference"), false;
          at = *parsed;
        }
        lastColumn = at.column;
        ReadCell(c, sheet.At(at), at);
      }
    }
    // Row counting and shared formula numbers start afresh on each sheet. Left in place, they
    // would misplace unnumbered rows or mix in another sheet's formulas.
    lastRow_ = 0;
    sharedFormulas_.clear();
    for (Node* m : Children(Child(root, "mergeCells"), "mergeCell"))
      if (auto range = ParseRange(AttrOr(m, "ref", ""))) sheet.merged.push_back(*range);
    if (Node* filter = Child(root, "autoFilter")) {
      if (auto range = ParseRange(AttrOr(filter, "ref", ""))) {
        AutoFilterModel af;
        af.range = *range;
        // Makes one slot for each column of the range, so that filters can be found by position.
        // Columns without a filterColumn keep a default FilterModel.
        af.filters.resize(static_cast<size_t>(std::min(range->last.column - range->first.column + 1, 16384)));
        for (Node* fc : Children(filter, "filterColumn")) {
          size_t index = static_cast<size_t>(AttrNumber(fc, "colId", -1));
          // The column id counts from the left edge of the range: in C1:F9, id 1 is column D. Ids
          // beyond the range are ignored.
          if (index < af.filters.size()) af.filters[index] = ReadFilter(fc);
        }
        sheet.autoFilter = af;
      }
    }
    for (Node* cf : Children(root, "conditionalFormatting")) {
      ConditionalFormatModel model;
      model.ranges = ParseRanges(AttrOr(cf, "sqref", ""));
      std::vector<Node*> rules = Children(cf, "cfRule");
      // A lower priority number goes first. The sort is stable, so rules with equal numbers keep
      // their order in the file.
      std::stable_sort(rules.begin(), rules.end(), [](Node* a, Node* b) {
        return AttrNumber(a, "priority", 0) < AttrNumber(b, "priority", 0);
      });
      for (Node* rule : rules) {
        FormatConditionModel c;
        c.type = ConditionType(AttrOr(rule, "type", ""));
        c.op = ConditionOperator(AttrOr(rule, "operator", ""));
        std::vector<Node*> formulas = Children(rule, "formula");
        // The file stores formulas without the leading equals sign, which the model expects.
        if (!formulas.empty()) c.formula1 = Gbk("=" + Text(formulas[0]));
        if (formulas.size() > 1) c.formula2 = Gbk("=" + Text(formulas[1]));
        size_t dxf = static_cast<size_t>(AttrNumber(rule, "dxfId", -1));
        // A style index past the end of the list leaves the condition with its default font and
        // interior.
        if (dxf < styles_.dxfs.size()) {
          c.font = styles_.dxfs[dxf].font;
          c.interior = styles_.dxfs[dxf].interior;
        }
        model.conditions.push_back(c);
      }
      sheet.conditionalFormats.push_back(model);
    }
    PageSetupModel& ps = sheet.pageSetup;
    if (Node* po = Child(root, "printOptions")) {
      ps.printGridlines = AttrBool(po, "gridLines", false);
      ps.printHeadings = AttrBool(po, "headings", false);
      ps.centerHorizontally = AttrBool(po, "horizontalCentered", false);
      ps.centerVertically = AttrBool(po, "verticalCentered", false);
    }
    if (Node* pm = Child(root, "pageMargins")) {
      // The file gives inches and the model holds points, 72 to the inch: 0.7 becomes 50.4.
      ps.leftMargin = AttrNumber(pm, "left", 0.7) * 72;
      ps.rightMargin = AttrNumber(pm, "right", 0.7) * 72;
      ps.topMargin = AttrNumber(pm, "top", 0.75) * 72;
      ps.bottomMargin = AttrNumber(pm, "bottom", 0.75) * 72;
      ps.headerMargin = AttrNumber(pm, "header", 0.3) * 72;
      ps.footerMargin = AttrNumber(pm, "footer", 0.3) * 72;
    }
    if (Node* setup = Child(root, "pageSetup")) {
      ps.orientation = AttrOr(setup, "orientation", "portrait") == "landscape" ? xlLandscape : xlPortrait;
      ps.paperSize = static_cast<int32_t>(AttrNumber(setup, "paperSize", 9));
      ps.blackAndWhite = AttrBool(setup, "blackAndWhite", false);
      ps.draft = AttrBool(setup, "draft", false);
      ps.zoom = static_cast<int32_t>(AttrNumber(setup, "scale", 100));
      // A stored first page number counts only if its flag is set; otherwise numbering keeps the
      // model's default.
      if (AttrBool(setup, "useFirstPageNumber", false))
        ps.firstPageNumber = static_cast<int32_t>(AttrNumber(setup, "firstPageNumber", 1));
    }
    // Must follow the pageSetup block, which sets a zoom of 100 even when no scale is given. An
    // empty zoom stands for fitting to pages.
    if (AttrBool(Path(root, "sheetPr/pageSetUpPr"), "fitToPage", false)) ps.zoom.reset();
    if (Node* hf = Child(root, "headerFooter")) {
      // Just the odd-page texts are read; separate first-page and even-page ones are not carried
      // over.
      SplitHeaderFooter(Text(Child(hf, "oddHeader")), ps.leftHeader, ps.centerHeader, ps.rightHeader);
      SplitHeaderFooter(Text(Child(hf, "oddFooter")), ps.leftFooter, ps.centerFooter, ps.rightFooter);
    }
    // The file names the row before the break, the model the row after it: id 10 becomes 11.
    // Column breaks below work alike.
    for (Node* brk : Children(Child(root, "rowBreaks"), "brk"))
      sheet.rowBreaks.push_back(static_cast<int32_t>(AttrNumber(brk, "id", 0)) + 1);
    for (Node* brk : Children(Child(root, "colBreaks"), "brk"))
      sheet.columnBreaks.push_back(static_cast<int32_t>(AttrNumber(brk, "id", 0)) + 1);

    auto rels = package_.Relationships(part);
    for (const auto& [id, rel] : rels) {
      if (rel.external || !package_.Has(rel.target)) continue;
      if (rel.type == "comments") {
        auto comments = Parse(rel.target);
        if (!comments) return false;
        std::vector<std::string> authors;
        for (Node* a : Children(Child(comments->Root(), "authors"), "author")) authors.push_back(Gbk(Text(a)));
        // A comment with a bad reference is dropped and the others are kept. Authors are listed
        // once in the part and referred to by index, so they are collected beforehand.
        for (Node* c : Children(Child(comments->Root(), "commentList"), "comment")) {
          auto at = ParseCell(AttrOr(c, "ref", ""));
          if (!at) continue;
          CommentModel cm;
          size_t author = static_cast<size_t>(AttrNumber(c, "authorId", -1));
          if (author < authors.size()) cm.author = authors[author];
          cm.text = Gbk(StringItem(Child(c, "text")));
          sheet.comments[*at] = cm;
        }
      }
    }
    // Drawing order follows the sheet's own <drawing> element.
    if (Node* drawing = Child(root, "drawing")) {
      auto rel = rels.find(RelId(drawing));
      if (rel != rels.end() && !rel->second.external && package_.Has(rel->second.target))
        sheet.charts = xlsx::ReadCharts(package_, rel->second.target, theme_);
    }
    return true;
  }

  // Sets format, formula and cached value of one cell. Formula and value are independent, so a
  // calculated cell ends up with both.
  void ReadCell(const Node* c, CellModel& cell, CellRef at) {
    cell.format = static_cast<int32_t>(AttrNumber(c, "s", 0));
    // An index outside the format list falls back to 0, which lets later code use cell.format as
    // an index unchecked.
    if (cell.format < 0 || static_cast<size_t>(cell.format) >= model_.formats.size()) cell.format = 0;
    std::string type = AttrOr(c, "t", "n");
    if (Node* f = Child(c, "f")) {
      std::string formula = Text(f);
      std::string kind = AttrOr(f, "t", "normal");
      // The first cell of a shared group carries the text and the others just the group number.
      // With "A2*2" stored at C2, the cell C5 is 3 rows down and 0 across, which gives "A5*2". The
      // text must come earlier in the file; otherwise the cell gets no formula but keeps its
      // value.
      if (kind == "shared") {
        std::string si = AttrOr(f, "si", "");
        if (!formula.empty())
          sharedFormulas_[si] = {formula, at};
        else if (auto it = sharedFormulas_.find(si); it != sharedFormulas_.end())
          formula = ShiftFormula(it->second.first, at.row - it->second.second.row, at.column - it->second.second.column);
      }
      if (!formula.empty()) cell.formula = Gbk("=" + formula);
    }
    Node* v = Child(c, "v");
    std::string raw = Text(v);
    if (type == "s") {
      size_t index = static_cast<size_t>(std::strtoul(raw.c_str(), nullptr, 10));
      // The test of v matters: empty text converts to index 0, so a cell without a value would
      // otherwise take the first string.
      if (v && index < strings_.size()) cell.value = strings_[index];
    } else if (type == "inlineStr") {
      cell.value = Gbk(StringItem(Child(c, "is")));
    } else if (type == "str") {
      if (v) cell.value = Gbk(raw);
    } else if (type == "b") {
      if (v) cell.value = raw == "1" || raw == "true";
    } else if (type == "e") {
      if (v) cell.value = Variant::Error(ErrorCodeOf(raw));
    } else if (type == "d") {
      if (v) cell.value = Gbk(raw);  // ISO dates are rare; kept as the text
    } else if (auto n = Number(raw)) {
      // Plain numbers end up here, as do types not listed above. Text that isn't a finite number
      // leaves the value empty.
      cell.value = *n;
    }
  }

  const Package& package_;
  // May be null; Fail checks it before writing.
  std::string* error_;
  WorkbookModel model_;
  Theme theme_;
  xlsx::Styles styles_;
  std::vector<std::string> strings_;
  // Maps a group number to its formula, without the equals sign, and the cell it was written for,
  // which is the origin for shifting.
  std::map<std::string, std::pair<std::string, CellRef>> sharedFormulas_;
  // The last row read on the current sheet, 0 before the first.
  int32_t lastRow_ = 0;
};

}  // namespace

// A partly read workbook is not handed out, since Read gives up with nullopt at the first failure
// in a needed part.
std::optional<WorkbookModel> LoadXlsx(std::string_view bytes, std::string* error) {
  return ooxml::LoadPackage<WorkbookModel, Reader>(bytes, "cannot read the workbook", error);
}

}  // namespace platform::automation::excel
