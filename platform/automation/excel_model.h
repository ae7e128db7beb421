// The workbook model behind the simulated spreadsheet application
// ("Excel.Application").
//
// One running application per process (RunningSpreadsheet), which every
// application object created by createObject sees. Workbooks.Open finds a
// workbook a test put under that path in `files`, or reads the file
// (excel_xlsx_loader.h; legacy .xls through office_convert.h).
//
// Values are as the application keeps them: colours as RGB numbers
// (red + green*256 + blue*65536), sizes in points, column widths in
// characters of the standard font, constants as the application numbers
// them (xlNone -4142, xlContinuous 1, ...). Texts are GBK. Rows and
// columns count from 1.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/automation/object.h"

namespace platform::automation::excel {

// Constants the members report.
enum : int32_t {
  xlNone = -4142, xlAutomatic = -4105, xlGeneral = 1, xlLeft = -4131, xlCenter = -4108, xlRight = -4152,
  xlFill = 5, xlJustify = -4130, xlCenterAcrossSelection = 7, xlDistributed = -4117, xlTop = -4160,
  xlBottom = -4107, xlContinuous = 1, xlDash = -4115, xlDashDot = 4, xlDashDotDot = 5, xlDot = -4118,
  xlDouble = -4119, xlSlantDashDot = 13, xlHairline = 1, xlThin = 2, xlMedium = -4138, xlThick = 4,
  xlSolid = 1, xlGray50 = -4125, xlGray75 = -4126, xlGray25 = -4124, xlUnderlineStyleSingle = 2,
  xlUnderlineStyleDouble = -4119, xlUnderlineStyleSingleAccounting = 4, xlUnderlineStyleDoubleAccounting = 5,
  xlPortrait = 1, xlLandscape = 2,
};

// Border edges as Borders(i) numbers them.
enum : int32_t {
  xlDiagonalDown = 5, xlDiagonalUp = 6, xlEdgeLeft = 7, xlEdgeTop = 8, xlEdgeBottom = 9, xlEdgeRight = 10,
  xlInsideVertical = 11, xlInsideHorizontal = 12,
};

struct FontModel {
  std::string name = "宋体";
  double size = 11;
  bool bold = false, italic = false, strikethrough = false, subscript = false, superscript = false;
  bool shadow = false, outline = false;
  int32_t underline = xlNone;
  int32_t color = 0;
  bool operator==(const FontModel&) const = default;
};

struct InteriorModel {
  int32_t pattern = xlNone;
  int32_t color = 16777215;         // white when there is no fill
  int32_t patternColor = 0;
  bool operator==(const InteriorModel&) const = default;
};

struct BorderModel {
  int32_t lineStyle = xlNone;
  int32_t weight = xlThin;
  int32_t color = 0;
  bool operator==(const BorderModel&) const = default;
};

// The format of a cell (the application's cell style record).
struct CellFormat {
  FontModel font;
  InteriorModel interior;
  std::map<int32_t, BorderModel> borders;  // by edge xlDiagonalDown .. xlEdgeRight
  int32_t horizontalAlignment = xlGeneral;
  int32_t verticalAlignment = xlBottom;
  bool wrapText = false, shrinkToFit = false, locked = true, formulaHidden = false;
  int32_t indent = 0, orientation = 0;
  std::string numberFormat = "General";
  BorderModel Border(int32_t edge) const;
  bool operator==(const CellFormat&) const = default;
};

struct CellModel {
  Variant value;        // empty, double, text, bool, error (the cell's stored value)
  std::string formula;  // "=..." when the cell has one
  int32_t format = 0;   // index into WorkbookModel::formats
  bool operator==(const CellModel&) const = default;
};

struct CellRef {
  int32_t row = 1, column = 1;
  auto operator<=>(const CellRef&) const = default;
};

struct RangeRef {
  CellRef first, last;
  bool Contains(const CellRef& c) const {
    return c.row >= first.row && c.row <= last.row && c.column >= first.column && c.column <= last.column;
  }
  bool operator==(const RangeRef&) const = default;
};

struct PageSetupModel {
  bool blackAndWhite = false, draft = false, printGridlines = false, printHeadings = false;
  bool centerHorizontally = false, centerVertically = false;
  double topMargin = 54, bottomMargin = 54, leftMargin = 50.4, rightMargin = 50.4;  // points
  double headerMargin = 21.6, footerMargin = 21.6;
  std::string leftHeader, centerHeader, rightHeader, leftFooter, centerFooter, rightFooter;
  std::string printArea, printTitleRows, printTitleColumns;  // "$A$1:$D$20", "$1:$2", "$A:$B"
  int32_t orientation = xlPortrait;
  int32_t paperSize = 9;  // xlPaperA4
  std::optional<int32_t> zoom = 100;  // none when fitted to pages
  int32_t firstPageNumber = xlAutomatic;
};

struct FilterModel {
  bool on = false;
  Variant criteria1, criteria2;
  int32_t op = 0;  // xlAnd 1, xlOr 2, xlTop10Items 3 ...; 0 none
};

struct AutoFilterModel {
  RangeRef range;
  std::vector<FilterModel> filters;  // one per column of the range
};

struct FormatConditionModel {
  int32_t type = 1;      // xlCellValue 1, xlExpression 2
  int32_t op = 0;        // xlBetween 1 ... xlLessEqual 8
  std::string formula1, formula2;
  std::optional<FontModel> font;
  std::optional<InteriorModel> interior;
};

struct ConditionalFormatModel {
  std::vector<RangeRef> ranges;
  std::vector<FormatConditionModel> conditions;
};

struct CommentModel {
  std::string author, text;
  bool visible = false;
};

struct AxisModel {
  int32_t type = 1;   // xlCategory 1, xlValue 2, xlSeriesAxis 3
  int32_t group = 1;  // xlPrimary 1, xlSecondary 2
  bool hasTitle = false;
  std::string title;
  FontModel titleFont;
  FontModel tickFont;
  int32_t categoryType = xlAutomatic;  // xlCategoryScale 2, xlTimeScale 3
};

struct SeriesModel {
  std::string name;
  std::string nameRef, categoriesRef, valuesRef;  // "Sheet1!$B$1"
  int32_t dataLabelType = xlNone;  // xlDataLabelsShowValue 2, ...ShowLabel 4, ...ShowPercent 3
  std::string Formula() const;  // "=SERIES(name,categories,values,order)"
  int32_t order = 1;
};

struct ChartModel {
  int32_t chartType = 51;  // xlColumnClustered
  int32_t plotBy = 2;      // xlColumns 2, xlRows 1
  bool hasTitle = false, hasLegend = true, hasDataTable = false;
  std::string title;
  int32_t legendPosition = -4152;  // xlLegendPositionRight
  std::vector<AxisModel> axes;
  std::vector<SeriesModel> series;
  std::string name;
  bool hasBorder = false;
  BorderModel border;
  InteriorModel interior;
};

struct SheetModel {
  std::string name;
  std::map<CellRef, CellModel> cells;
  std::map<int32_t, double> columnWidths;  // characters, by column
  std::map<int32_t, double> rowHeights;    // points, by row
  std::set<int32_t> hiddenColumns, hiddenRows;
  double standardWidth = 8.38, standardHeight = 13.5;
  std::vector<RangeRef> merged;
  PageSetupModel pageSetup;
  std::vector<int32_t> rowBreaks;  // the first row of each new page
  std::vector<int32_t> columnBreaks;
  std::optional<AutoFilterModel> autoFilter;
  std::vector<ConditionalFormatModel> conditionalFormats;
  std::map<CellRef, CommentModel> comments;
  std::vector<ChartModel> charts;
  bool displayPageBreaks = false, displayRightToLeft = false, visible = true;

  const CellModel* Find(CellRef at) const;
  CellModel& At(CellRef at);
  double ColumnWidth(int32_t column) const;
  double RowHeight(int32_t row) const;
  // The merged area holding the cell; the cell alone when none does.
  RangeRef MergeArea(CellRef at) const;
};

struct NameModel {
  std::string name;      // "Print_Area" for the built-in names, "mydata"
  std::string refersTo;  // "=Sheet1!$A$1:$B$4"
  int32_t sheet = 0;     // 1-based local sheet; 0 for workbook names
};

struct WorkbookModel {
  std::string name;  // file name
  std::string path;  // as opened
  std::vector<std::shared_ptr<SheetModel>> sheets;
  std::vector<CellFormat> formats{CellFormat()};  // index 0: the default format
  std::vector<NameModel> names;
  bool date1904 = false;

  const CellFormat& FormatOf(const CellModel* cell) const;
  std::shared_ptr<SheetModel> AddSheet(std::string name);
  // Adds a format (or finds the same one) and gives its index.
  int32_t AddFormat(const CellFormat& format);
};

struct SpreadsheetModel {
  bool installed = true;
  std::string version = "11.0";
  bool visible = false;
  std::vector<std::shared_ptr<WorkbookModel>> workbooks;  // open, item 1 first
  std::vector<std::shared_ptr<WorkbookModel>> files;      // what Open finds by path before reading
  std::set<std::string> failingMembers;  // member names that raise on every object
  std::vector<std::string> opened;
  int quitCount = 0;
};

SpreadsheetModel& RunningSpreadsheet();
void ResetRunningSpreadsheet();

// "A1", "$B$12", "AA3" → the cell; nullopt when the text is none.
std::optional<CellRef> ParseCell(std::string_view a1);
// "A1:C3", "A1", "$A:$B" (whole columns), "1:2" (whole rows) → the range.
std::optional<RangeRef> ParseRange(std::string_view a1);
std::string ColumnName(int32_t column);
// "$A$1" / "A1"; a range of one cell gives the cell alone.
std::string Address(const RangeRef& range, bool rowAbsolute = true, bool columnAbsolute = true);

// Whether a number format shows dates or times (the cell's Value is then a date).
bool IsDateFormat(std::string_view format);

inline constexpr int32_t kMaxRows = 1048576;
inline constexpr int32_t kMaxColumns = 16384;

}  // namespace platform::automation::excel
