// The cell value and formula checks: every cell an argument names must
// hold the argument's value (or formula).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "graders/office/base/variant_value.h"
#include "graders/office/base/xls_item_values.h"
#include "graders/office/tabrel/mark_excel.h"
#include "graders/office/tabrel/typed_cell_value.h"
#include "platform/text/text.h"

namespace tabrel {
// Scores how many of the cells named by a rule item hold what the rule expects. CheckCellList
// expands every argument that parses into its cells and sends each to TestCellValue or, in formula
// mode, to TestCellFormula, which answer 1.0 or 0.0; the sum is divided by the number of cells.
// TestCellValue first types the expected text and lets that type choose the comparison, while
// TestCellFormula tries a list of alternatives. Cells that read empty also pass through
// NoteFormulaWithoutValue, which writes to the log and leaves the score alone. An item without
// arguments scores 1.0.
double CQbxMarkExcel::CheckCellList(const CRuleScriptToken* item, bool formulaMode) {
  int n = m_pCurLine->GetArgumentCount(item);
  if (n <= 0) return 1.0;
  const int arguments = n;
  double sum = 0.0;
  for (int i = 1; i <= arguments; ++i) {
    const CRuleScriptToken* a = m_pCurLine->GetArgument(item, i);
    if (!a) continue;
    office::CCellRange range;
    if (!range.Parse(a->GetName().c_str(), true) || range.CellCount() < 1) continue;
    // The argument already counts as one, so a range adds only its remaining cells. A1:B2 and C1
    // start at 2 and end at 5. An argument that is null or does not parse keeps its single share
    // and earns nothing.
    n += range.CellCount() - 1;
    int32_t left, top, right, bottom;
    range.GetBounds(left, top, right, bottom);
    for (int32_t column = left; column <= right; ++column) {
      for (int32_t row = top; row <= bottom; ++row) {
        // A cell that throws loses only its own point; the loop goes on with the next one.
        try {
          office::CCellAddress cell;
          cell.SetCell(column, row);
          ObjectPtr object = GetObject(m_Sheet, "Range", {Variant(cell.ToText(false))});
          sum += formulaMode ? TestCellFormula(object, a) : TestCellValue(object, a);
        } catch (...) {
        }
      }
    }
  }
  // With m_bAllRange the item is all or nothing: 4 matches out of 5 give 0 instead of 0.8. The sum
  // is built from whole ones, so the exact comparison of doubles holds.
  if (m_bAllRange && sum != n) sum = 0.0;
  return sum / n;
}

// A workbook written by a program that computes nothing (a script
// library, say) keeps formulas without their results: the cell reads
// empty. The marker builds no formula engine; it says in the log why the
// cell compared as empty.
void CQbxMarkExcel::NoteFormulaWithoutValue(const ObjectPtr& cell) {
  try {
    const std::string formula = GetMember(cell, "Formula").ToText();
    if (formula.empty() || formula[0] != '=') return;
    const std::string address = GetMember(cell, "Address", {false, false}).ToText();
    // The address set keeps a cell tested by several arguments from being noted twice.
    if (!m_NotedCells.insert(address).second) return;
    const std::string note = "单元格" + address + "的公式" + formula + "没有保存计算结果，按空值比较\r\n";
    m_ReadNotes += note;
    m_Log += note;
  } catch (...) {
  }
}

double CQbxMarkExcel::TestCellValue(const ObjectPtr& cell, const CRuleScriptToken* argument) {
  const std::string expected = argument->GetValue();
  office::CXlsFontItemValue value;
  value.SetItem(argument->GetRawText().c_str());
  office::CVariantValue actual(GetMember(cell, "Value"));
  // This runs before the test for "空", so the note is written even when an empty cell is what the
  // rule wants.
  if (actual.m_Value.IsEmpty()) NoteFormulaWithoutValue(cell);
  if (actual.m_Value.IsEmpty() && platform::text::EqualsNoCase(expected, "空")) return 1.0;
  CTypedCellValue typed;
  // Expected text that fits no type is reported and scores 0, whatever the cell holds.
  if (!typed.Parse(expected)) {
    ShowRuleError(expected.c_str(), "错误的数据格式");
    return 0.0;
  }
  bool match = false;
  switch (typed.m_Type) {
    case CTypedCellValue::kNumber: {
      char text[64];
      // The expected number is rounded to two decimals before it is compared: 3.14159 becomes "
      // 3.14".
      std::snprintf(text, sizeof text, "%5.2f", std::atof(typed.m_Value.c_str()));
      match = actual.IsNumber() && value.Compare(actual.GetDouble(true), text);
      break;
    }
    case CTypedCellValue::kDate:
    case CTypedCellValue::kTime:
    case CTypedCellValue::kDateTime: {
      SDateTime want;
      const bool parsed = typed.m_Type == CTypedCellValue::kDate   ? ParseDateText(typed.m_Value, want)
                          : typed.m_Type == CTypedCellValue::kTime ? ParseTimeText(typed.m_Value, want)
                                                                   : ParseDateTimeText(typed.m_Value, want);
      if (!parsed) {
        ShowRuleError(typed.m_Value.c_str(), "错误的日期格式");
        return 0.0;
      }
      SDateTime got;
      // A plain number is accepted as a date serial too. A value that cannot be split into parts
      // leaves match false and falls through to the common mismatch report.
      if (!(actual.IsDate() || actual.IsDouble()) || !OleDateToParts(actual.GetDate(), got)) break;
      const bool sameDay = got.year == want.year && got.month == want.month && got.day == want.day;
      const bool sameTime = got.hour == want.hour && got.minute == want.minute && got.second == want.second;
      // A date rule ignores the time of day and a time rule ignores the day, so 2024-01-01
      // 08:30:00 satisfies both the date 2024-01-01 and the time 08:30:00.
      match = typed.m_Type == CTypedCellValue::kDate   ? sameDay
              : typed.m_Type == CTypedCellValue::kTime ? sameTime
                                                       : sameDay && sameTime;
      break;
    }
    case CTypedCellValue::kString:
      match = actual.IsBSTR() && value.Compare(actual.GetBSTRText().c_str(), typed.m_Value.c_str());
      break;
    case CTypedCellValue::kBool: {
      const std::string flag = platform::text::UpperAscii(TrimBlanks(typed.m_Value));
      bool want;
      if (flag == "T" || flag == "TRUE") {
        want = true;
      } else if (flag == "F" || flag == "FALSE") {
        want = false;
      } else {
        ShowRuleError(typed.m_Value.c_str(), "错误的逻辑值描述");
        return 0.0;
      }
      match = actual.IsBool() && actual.GetBool() == want;
      break;
    }
  }
  if (!match) ShowRuleError(expected.c_str(), "提示");
  return match ? 1.0 : 0.0;
}

double CQbxMarkExcel::TestCellFormula(const ObjectPtr& cell, const CRuleScriptToken* argument) {
  const std::string expected = TrimBlanks(argument->GetValue());
  office::CXlsFontItemValue value;
  value.SetItem(argument->GetRawText().c_str());
  const Variant formula = GetMember(cell, "Formula");
  if (formula.type() != platform::automation::VariantType::kText) return 0.0;
  std::string text = formula.ToText();
  if (text.empty() || text[0] != '=') return 0.0;
  text = TrimBlanks(text.substr(1));
  std::string unquoted;
  // Double quotes are dropped from the cell's side: =IF(A1>1,"Y","N") is compared as IF(A1>1,Y,N).
  for (char c : text)
    if (c != '"') unquoted += c;
  if (expected.empty()) return 0.0;
  size_t start = 0;
  while (true) {
    const size_t cut = expected.find("$$$", start);
    // Alternatives are separated by "$$$" and one match is enough. In "SUM(A1:A3)$$$A1+A2+A3" the
    // first cut is at 10, so the second alternative starts at 13.
    const std::string alternative = TrimBlanks(expected.substr(start, cut == std::string::npos ? std::string::npos : cut - start));
    if (value.Compare(unquoted.c_str(), alternative.c_str())) return 1.0;
    if (cut == std::string::npos) return 0.0;
    start = cut + 3;
  }
}

}  // namespace tabrel
