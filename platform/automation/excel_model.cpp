/*
 * Provides the lookups of the workbook model and the conversion between A1 text and row and column
 * numbers. Sheets are sparse, so the read lookups answer a missing entry with a default or null
 * instead of storing one. Addresses that do not parse come back as nullopt rather than as an
 * exception. All callers share one process-wide application model.
 */
#include "platform/automation/excel_model.h"

#include <cctype>

namespace platform::automation::excel {

BorderModel CellFormat::Border(int32_t edge) const {
  auto it = borders.find(edge);
  return it == borders.end() ? BorderModel() : it->second;
}

std::string SeriesModel::Formula() const {
  // A cell reference wins over a literal name, which is put in quotes; with neither, the first
  // argument stays empty, as in "=SERIES(,".
  std::string nameText = !nameRef.empty() ? nameRef : (name.empty() ? "" : "\"" + name + "\"");
  return "=SERIES(" + nameText + "," + categoriesRef + "," + valuesRef + "," + std::to_string(order) + ")";
}

const CellModel* SheetModel::Find(CellRef at) const {
  auto it = cells.find(at);
  return it == cells.end() ? nullptr : &it->second;
}

// Creates a default cell when none is stored, so plain reads should use Find to keep the sheet
// sparse.
CellModel& SheetModel::At(CellRef at) { return cells[at]; }

double SheetModel::ColumnWidth(int32_t column) const {
  // Hiding wins over the stored width but does not erase it: a column of width 20 reports 0 while
  // hidden and 20 again afterwards.
  if (hiddenColumns.count(column)) return 0;
  auto it = columnWidths.find(column);
  return it == columnWidths.end() ? standardWidth : it->second;
}

double SheetModel::RowHeight(int32_t row) const {
  if (hiddenRows.count(row)) return 0;
  auto it = rowHeights.find(row);
  return it == rowHeights.end() ? standardHeight : it->second;
}

RangeRef SheetModel::MergeArea(CellRef at) const {
  for (const RangeRef& m : merged)
    if (m.Contains(at)) return m;
  return {at, at};
}

// A null cell or an index outside the list falls back to the default format, so formats must never
// be empty.
const CellFormat& WorkbookModel::FormatOf(const CellModel* cell) const {
  if (cell && cell->format >= 0 && static_cast<size_t>(cell->format) < formats.size()) return formats[cell->format];
  return formats.front();
}

std::shared_ptr<SheetModel> WorkbookModel::AddSheet(std::string sheetName) {
  auto sheet = std::make_shared<SheetModel>();
  sheet->name = std::move(sheetName);
  sheets.push_back(sheet);
  return sheet;
}

// Formats are only appended here, so indexes already held by cells stay valid.
int32_t WorkbookModel::AddFormat(const CellFormat& format) {
  for (size_t i = 0; i < formats.size(); ++i)
    if (formats[i] == format) return static_cast<int32_t>(i);
  formats.push_back(format);
  return static_cast<int32_t>(formats.size() - 1);
}

SpreadsheetModel& RunningSpreadsheet() {
  static SpreadsheetModel model;
  return model;
}

// Assigns into the same object, so references obtained earlier stay valid and see the fresh state.
void ResetRunningSpreadsheet() { RunningSpreadsheet() = SpreadsheetModel(); }

namespace {

// Letters then digits, each part optional, "$" allowed before either.
bool ParsePart(std::string_view& s, int32_t& column, int32_t& row) {
  // Zero means that the part was not given, which the callers use to tell cells from whole rows or
  // columns.
  column = 0;
  row = 0;
  if (!s.empty() && s.front() == '$') s.remove_prefix(1);
  while (!s.empty() && std::isalpha(static_cast<unsigned char>(s.front()))) {
    // Letters count from 1, so "AA" is 1*26+1 = 27. Checking the limit after each letter stops
    // long input before it can overflow; "XFD" is 16384, the last column accepted.
    column = column * 26 + (std::toupper(static_cast<unsigned char>(s.front())) - 'A' + 1);
    if (column > kMaxColumns) return false;
    s.remove_prefix(1);
  }
  if (!s.empty() && s.front() == '$') s.remove_prefix(1);
  while (!s.empty() && std::isdigit(static_cast<unsigned char>(s.front()))) {
    row = row * 10 + (s.front() - '0');
    if (row > kMaxRows) return false;
    s.remove_prefix(1);
  }
  return s.empty() && (column > 0 || row > 0);
}

}  // namespace

std::optional<CellRef> ParseCell(std::string_view a1) {
  int32_t column, row;
  if (!ParsePart(a1, column, row) || column == 0 || row == 0) return std::nullopt;
  return CellRef{row, column};
}

std::optional<RangeRef> ParseRange(std::string_view a1) {
  size_t bang = a1.rfind('!');
  // Drops a sheet prefix without checking that it names this sheet.
  if (bang != std::string_view::npos) a1 = a1.substr(bang + 1);
  size_t colon = a1.find(':');
  std::string_view a = a1.substr(0, colon);
  std::string_view b = colon == std::string_view::npos ? a : a1.substr(colon + 1);
  int32_t c1, r1, c2, r2;
  if (!ParsePart(a, c1, r1) || !ParsePart(b, c2, r2)) return std::nullopt;
  // Both ends need the same shape, so "A:B2" is refused.
  if ((c1 == 0) != (c2 == 0) || (r1 == 0) != (r2 == 0)) return std::nullopt;
  if (c1 == 0) c1 = 1, c2 = kMaxColumns;  // whole rows
  if (r1 == 0) r1 = 1, r2 = kMaxRows;     // whole columns
  // Corners may come in any order: "C1:A3" becomes A1 to C3.
  RangeRef r{{std::min(r1, r2), std::min(c1, c2)}, {std::max(r1, r2), std::max(c1, c2)}};
  return r;
}

// Has no zero digit, hence the column - 1: 28 gives "B", then 1 gives "A", so "AB". Zero or less
// gives an empty name.
std::string ColumnName(int32_t column) {
  std::string name;
  while (column > 0) {
    int32_t rem = (column - 1) % 26;
    name.insert(name.begin(), static_cast<char>('A' + rem));
    column = (column - 1) / 26;
  }
  return name;
}

std::string Address(const RangeRef& range, bool rowAbsolute, bool columnAbsolute) {
  std::string c = columnAbsolute ? "$" : "";
  std::string r = rowAbsolute ? "$" : "";
  bool wholeColumns = range.first.row == 1 && range.last.row == kMaxRows;
  bool wholeRows = range.first.column == 1 && range.last.column == kMaxColumns;
  // The full sheet matches both tests and falls through to the form with two corner cells.
  if (wholeColumns && !wholeRows)
    return c + ColumnName(range.first.column) + ":" + c + ColumnName(range.last.column);
  if (wholeRows && !wholeColumns) return r + std::to_string(range.first.row) + ":" + r + std::to_string(range.last.row);
  auto cell = [&](CellRef at) { return c + ColumnName(at.column) + r + std::to_string(at.row); };
  if (range.first == range.last) return cell(range.first);
  return cell(range.first) + ":" + cell(range.last);
}

bool IsDateFormat(std::string_view format) {
  bool inQuote = false;
  for (size_t i = 0; i < format.size(); ++i) {
    char ch = format[i];
    if (ch == '"') inQuote = !inQuote;
    if (inQuote) continue;
    // The next character is a literal, a width or a fill, so a letter there is no date part.
    if (ch == '\\' || ch == '_' || ch == '*') {
      ++i;
      continue;
    }
    if (ch == '[') {  // colours and conditions; [h] [mm] [ss] are elapsed times
      size_t close = format.find(']', i);
      if (close == std::string_view::npos) return false;
      std::string_view inner = format.substr(i + 1, close - i - 1);
      // Other brackets are skipped whole, or the "d" in [Red] would count as a day. Only a
      // lower-case m is tested, which keeps [Magenta] a colour.
      if (!inner.empty() && (inner[0] == 'h' || inner[0] == 'H' || inner[0] == 'm' || inner[0] == 's')) return true;
      i = close;
      continue;
    }
    char l = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (l == 'y' || l == 'd' || l == 'h' || l == 's' || l == 'm') return true;
    if (static_cast<unsigned char>(ch) >= 0x80) {  // 年 月 日 in GBK or UTF-8 formats
      std::string_view rest = format.substr(i);
      for (std::string_view mark : {"年", "月", "日", "\xC4\xEA", "\xD4\xC2", "\xC8\xD5"})
        if (rest.substr(0, mark.size()) == mark) return true;
    }
  }
  return false;
}

}  // namespace platform::automation::excel
