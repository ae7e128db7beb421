// CQbxMarkExcel: the spreadsheet marker behind CQbxMarkMsoXLS. The rule
// engine calls StartMark (creates "Excel.Application"), GetLineMark for
// every rule line, EndMark (closes without saving, quits) and CollectLog.
//
// A line is: optional range designators chained with "->"
// (RANGE::Document, Range::Sheet(...), Range::CellRange(Addr=...),
// Range::ChartObject(...)), then one item with its arguments. The item's
// completion (0..1, DataLabel may exceed 1) times the line's weight is the
// line's marks; OPENFILE opens the candidate's workbook read-only.
//
// The checks live in excel_sheet_checks.cpp (sheet, page setup, page
// breaks, auto filter), excel_cell_checks.cpp (values, formulas),
// excel_format_checks.cpp (font, interior, format, borders, conditional
// formats, auto fit, sort) and excel_chart_checks.cpp (charts). Every
// automation failure inside a check counts as a mismatch, never leaves it.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>

#include "graders/office/base/cell_address.h"
#include "graders/office/tabrel/mark_mso_base.h"
#include "platform/automation/object.h"

namespace tabrel {

using platform::automation::ObjectPtr;
using platform::automation::Variant;
using foundation::CRuleScriptToken;

class CQbxMarkExcel : public CQbxMarkMsoBase {
 public:
  enum RangeType { kNothing = 0, kDocument = 1, kSheet = 2, kCellRange = 3, kChartObject = 4 };

  CQbxMarkExcel();
  ~CQbxMarkExcel() override;

  bool StartMark(bool force) override;
  double GetLineMark() override;
  void EndMark() override;
  void CollectLog() override;

  bool OpenWorkbook(const char* file);
  void KillSpreadsheetWindow();
  void DumpRangeState();
  bool MatchBool(const Variant& actual, const char* expected) const;

  // The completion of one check on the item token (Parts of the checks).
  double CheckSheet(const ObjectPtr& sheet, const CRuleScriptToken* item);
  double CheckPageSetup(const CRuleScriptToken* item);
  double CheckHPageBreaks(const CRuleScriptToken* item);
  double CheckAutoFilter(const CRuleScriptToken* item);
  double CheckCellList(const CRuleScriptToken* item, bool formulaMode);
  double CheckFont(const CRuleScriptToken* item);
  double CheckInterior(const CRuleScriptToken* item);
  double CheckRangeFormat(const CRuleScriptToken* item);
  double CheckFormatConditions(const CRuleScriptToken* item);
  double CheckBorders(const CRuleScriptToken* item);
  double CheckBorderEdge(const CRuleScriptToken* item, int edge);
  double CheckAutoFit(const CRuleScriptToken* item);
  double CheckSort(const CRuleScriptToken* item);
  // Sort order of two cell values (-1, 0, 1).
  static int CompareForSort(const Variant& x, const Variant& y, bool descending, bool matchCase);
  // The largest range the sort check reads.
  static constexpr int64_t kMaxSortCells = 1 << 16;
  double CheckChart(const ObjectPtr& chartObject, const CRuleScriptToken* item);
  double CheckChartAttribute(const CRuleScriptToken* item);
  double CheckChartSeriesAttribute(const CRuleScriptToken* item);
  double CheckDataLabel(const CRuleScriptToken* item);
  double CheckSingleBorder(const ObjectPtr& border, const CRuleScriptToken* item);
  double CheckInteriorOf(const ObjectPtr& interior, const CRuleScriptToken* item);

  // Number of chart objects of a sheet: ChartObjects(1), (2), ... until a
  // request fails or gives nothing.
  static int CountChartObjects(const ObjectPtr& sheet);
  // Cell i (from 0, row by row) of a range; null outside 0 .. Count - 1.
  static ObjectPtr GetCellOfRange(const ObjectPtr& range, int i);

  int m_nRangeType = kNothing;
  ObjectPtr m_Workbooks;
  ObjectPtr m_Sheets;
  ObjectPtr m_Sheet;
  ObjectPtr m_Application;
  ObjectPtr m_ChartObject;
  bool m_bAllRange = true;
  ObjectPtr m_Range;
  office::CCellRange m_RangeAddress;
  std::string m_Log;
  // Remarks on what was read that the report carries after the knowledge
  // points (formula cells saved without their values), one per cell.
  std::string m_ReadNotes;
  std::set<std::string> m_NotedCells;
  ObjectPtr m_PageSetup;
  ObjectPtr m_Workbook;

 private:
  // The argument loop: test(argument) gives whether it matched, or nullopt
  // for a name the check does not know (unknownMessage shown, not counted
  // as a match); an exception leaves the argument unmatched. n = 0 gives
  // 1.0.
  double ArgumentLoop(const CRuleScriptToken* item, const char* unknownMessage, const char* unknownCaption,
                      const std::function<std::optional<bool>(const CRuleScriptToken*)>& test);
  // Runs check on the whole range, or (cell-by-cell mode) on every cell and
  // averages.
  double OverRange(const std::function<double(const ObjectPtr& range)>& check);
  bool SelectDesignator(CRuleScriptToken* designator, bool* stop);
  double OpenFileLine(bool* unscaled);
  double DispatchItem(CRuleScriptToken* item, bool* noTail);
  double TestCellValue(const ObjectPtr& cell, const CRuleScriptToken* argument);
  void NoteFormulaWithoutValue(const ObjectPtr& cell);
  double TestCellFormula(const ObjectPtr& cell, const CRuleScriptToken* argument);
  std::string AnswerPath(const std::string& file) const;
};

// Helpers shared by the check files.
// A member's value; throws what the server throws.
Variant GetMember(const ObjectPtr& object, const char* name, const std::vector<Variant>& args = {});
// A member that must be an object: kErrorException when the server gives
// nothing.
ObjectPtr GetObject(const ObjectPtr& object, const char* name, const std::vector<Variant>& args = {});
// A number as the interface reports it, booleans as 1 or 0.
int32_t AsLong(const Variant& value);
// Mixed state over a range (the null value).
inline bool IsMixed(const Variant& value) { return value.IsNull(); }

}  // namespace tabrel
