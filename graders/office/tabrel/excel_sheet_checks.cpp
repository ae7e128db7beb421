// The checks on a selected worksheet: the sheet test, page setup,
// horizontal page breaks and the auto filter.
#include <string>

#include "graders/office/base/value_conversions.h"
#include "graders/office/base/xls_item_values.h"
#include "graders/office/tabrel/mark_excel.h"
#include "graders/office/tabrel/typed_cell_value.h"
#include "platform/text/text.h"

namespace tabrel {
namespace {

using platform::text::EqualsNoCase;

// Scores rule items against a live worksheet through automation calls, the completion being the
// share of the item's arguments that match, or 1.0 when it has none. The sheet and page setup
// checks hand a test to ArgumentLoop, which does the counting, while the page break and auto
// filter checks walk the arguments themselves. They read the line from m_pCurLine and the objects
// from m_Sheet and m_PageSetup, so the marker must have selected a sheet before they run. A failed
// read costs the argument or the item its match and is not passed on.
const char* PaperSizeName(int32_t size) {
  static const char* const kNames[] = {
      "Letter",        "LetterSmall",     "Tabloid",          "Ledger",           "Legal",
      "Statement",     "Executive",       "A3",               "A4",               "A4Small",
      "A5",            "B4",              "B5",               "Folio",            "Quarto",
      "10*14",         "11*17",           "Note",             "Envelope9",        "Envelope10",
      "Envelope11",    "Envelope12",      "Envelope14",       "Csheet",           "Dsheet",
      "Esheet",        "EnvelopeDL",      "EnvelopeC5",       "EnvelopeC3",       "EnvelopeC4",
      "EnvelopeC6",    "EnvelopeC65",     "EnvelopeB4",       "EnvelopeB5",       "EnvelopeB6",
      "EnvelopeItaly", "EnvelopeMonarch", "EnvelopePersonal", "FanfoldUS",        "FanfoldStdGerman",
      "FanfoldLegalGerman"};
  // The table is offset by one: size 9 reads kNames[8], "A4". The bound must stay equal to the
  // number of names, 41.
  if (size >= 1 && size <= 41) return kNames[size - 1];
  if (size == 256) return "User";
  if (size == 257) return "16K";
  if (size == 259) return "B5";
  return "";
}

}  // namespace

// Works on the sheet passed in, not on m_Sheet, because SelectDesignator calls it for one
// candidate sheet after another and DispatchItem calls it to score the selected one.
double CQbxMarkExcel::CheckSheet(const ObjectPtr& sheet, const CRuleScriptToken* item) {
  office::CXlsPageItemValue value;
  return ArgumentLoop(item, "Error Sheet Key", "提示", [&](const CRuleScriptToken* a) -> std::optional<bool> {
    value.SetItem(a->GetRawText().c_str());
    if (a->IsNameOneOf("AutoFilterMode", "DisplayPageBreaks", "DisplayRightToLeft", "Index"))
      return value.Compare(AsLong(GetMember(sheet, a->GetName().c_str())));
    if (a->IsNameOneOf("Name")) return value.Compare(GetMember(sheet, "Name").ToText().c_str());
    if (a->IsNameOneOf("ChartCount", "ChartCounter")) return value.Compare(int32_t{CountChartObjects(sheet)});
    // ArgumentLoop shows its message for an unknown name, and the argument still counts in the
    // divisor.
    return std::nullopt;
  });
}

// Needs m_PageSetup, which DispatchItem fetches from the selected sheet just before the call.
double CQbxMarkExcel::CheckPageSetup(const CRuleScriptToken* item) {
  office::CXlsUnitItemValue unit;
  office::CXlsFontItemValue font;
  office::CXlsPageItemValue page;
  const ObjectPtr& setup = m_PageSetup;
  return ArgumentLoop(item, "Error PageSetup Key", "提示", [&](const CRuleScriptToken* a) -> std::optional<bool> {
    const char* raw = a->GetRawText().c_str();
    // All three value objects load the same argument text, since the name tested below decides
    // whose Compare is used.
    unit.SetItem(raw);
    font.SetItem(raw);
    page.SetItem(raw);
    const char* name = a->GetName().c_str();
    if (a->IsNameOneOf("BlackAndWhite")) return font.Compare(AsLong(GetMember(setup, "BlackAndWhite")));
    if (a->IsNameOneOf("BottomMargin", "TopMargin", "LeftMargin", "RightMargin"))
      return unit.Compare(GetMember(setup, name).ToDouble());
    if (a->IsNameOneOf("CenterFooter", "CenterHeader", "LeftFooter", "LeftHeader", "RightFooter", "RightHeader",
                       "PrintArea", "PrintTitleRows") ||
        a->IsNameOneOf("PrintTitleColumns"))
      return font.Compare(GetMember(setup, name).ToText().c_str());
    if (a->IsNameOneOf("PrintGridlines", "Draft", "PrintHeadings", "CenterHorizontally", "CenterVertically",
                       "Orientation"))
      return page.Compare(AsLong(GetMember(setup, name)));
    // Compares names, not numbers: a reported 9 becomes "A4" and matches the rule value "a4". The
    // second test rejects sizes without a name, which would otherwise equal an empty rule value.
    if (a->IsNameOneOf("PaperSize"))
      return EqualsNoCase(PaperSizeName(AsLong(GetMember(setup, "PaperSize"))), TrimBlanks(a->GetValue())) &&
             *PaperSizeName(AsLong(GetMember(setup, "PaperSize"))) != 0;
    return std::nullopt;
  });
}

double CQbxMarkExcel::CheckHPageBreaks(const CRuleScriptToken* item) {
  const int n = m_pCurLine->GetArgumentCount(item);
  if (n <= 0) return 1.0;
  ObjectPtr breaks;
  int count = 0;
  // If the collection can't be read, count stays 0 and no argument matches.
  try {
    breaks = GetObject(m_Sheet, "HPageBreaks");
    count = AsLong(GetMember(breaks, "Count"));
  } catch (...) {
  }
  int matches = 0;
  for (int i = 1; i <= n; ++i) {
    const CRuleScriptToken* a = m_pCurLine->GetArgument(item, i);
    if (!a) continue;
    for (int b = 1; b <= count; ++b) {
      // The placeholder stands in for a break whose location can't be read, so the search goes on
      // with the next break.
      std::string address = "??";
      try {
        ObjectPtr location = GetObject(GetObject(breaks, "Item", {b}), "Location");
        // Asks for absolute row and column in A1 style without the sheet name, such as "$A$21".
        address = GetMember(location, "Address", {true, true, 1, false}).ToText();
      } catch (...) {
      }
      if (office::SameNormalizedText(address.c_str(), a->GetRawText().c_str())) {
        ++matches;
        // One argument counts at most once. With two arguments and one of them found, the result
        // is 0.5.
        break;
      }
    }
  }
  return static_cast<double>(matches) / n;
}

// The 位置 argument picks the filtered column and must be right for any marks; the other arguments
// are then scored against that column's filter.
double CQbxMarkExcel::CheckAutoFilter(const CRuleScriptToken* item) {
  const int n = m_pCurLine->GetArgumentCount(item);
  if (n < 1) return 1.0;
  ObjectPtr filters;
  std::string address;
  try {
    // A sheet without an auto filter gives 0 before its filter object is asked for.
    if (AsLong(GetMember(m_Sheet, "AutoFilterMode")) == 0) return 0.0;
    ObjectPtr filter = GetObject(m_Sheet, "AutoFilter");
    filters = GetObject(filter, "Filters");
    address = TrimBlanks(GetMember(GetObject(filter, "Range"), "Address", {true, true, 1, false}).ToText());
  } catch (...) {
    return 0.0;
  }
  const CRuleScriptToken* position = nullptr;
  for (int i = 1; i <= n; ++i) {
    const CRuleScriptToken* a = m_pCurLine->GetArgument(item, i);
    // When the argument is repeated, the last one is used.
    if (a && a->IsNameOneOf("位置")) position = a;
  }
  if (!position) {
    ShowRuleError("筛选知识点必须出现关键属性位置", "提示");
    return 0.0;
  }
  const std::string where = TrimBlanks(position->GetValue());
  // "$A$1:$D$20": single-letter columns, as the filter writes them.
  const size_t colon = address.find(':');
  // The position needs at least a column letter and one row character.
  if (colon == std::string::npos || where.size() < 2) return 0.0;
  const std::string first = address.substr(0, colon), last = address.substr(colon + 1);
  const size_t firstDollar = first.find('$'), lastDollar = last.find('$'), rowDollar = first.rfind('$');
  if (firstDollar == std::string::npos || lastDollar == std::string::npos || firstDollar + 1 >= first.size() ||
      lastDollar + 1 >= last.size())
    return 0.0;
  // For "$A$1:$D$20" this gives columns 'A' and 'D', and the last '$' of the first corner leads to
  // row 1.
  const char firstColumn = first[firstDollar + 1], lastColumn = last[lastDollar + 1];
  const int firstRow = std::atoi(first.c_str() + rowDollar + 1);
  const char column = where[0];
  const int row = std::atoi(where.c_str() + 1);
  // The position must lie in the first row of the filtered range: with the range above, "B1"
  // passes while "B2" and "E1" give 0.
  if (column < firstColumn || column > lastColumn || row != firstRow) return 0.0;
  ObjectPtr filter;
  try {
    // Filters are numbered from 1 inside the range, so column B of A to D is filter 2.
    filter = GetObject(filters, "Item", {static_cast<int32_t>(column - firstColumn + 1)});
  } catch (...) {
    return 0.0;
  }
  // A correct position alone earns everything; returning here also keeps n - 1 from being 0 in the
  // last division.
  if (n == 1) return 1.0;
  office::CXlsPageItemValue value;
  int matches = 0;
  bool provisional = false;
  for (int i = 1; i <= n; ++i) {
    const CRuleScriptToken* a = m_pCurLine->GetArgument(item, i);
    if (!a) continue;
    value.SetItem(a->GetRawText().c_str());
    try {
      if (a->IsNameOneOf("条件1")) {
        if (value.Compare(GetMember(filter, "Criteria1").ToText().c_str())) {
          ++matches;
          try {
            // Read only to learn whether the column has a second criterion. If it has, the match
            // of the first is provisional until a later 条件2 argument confirms that the rule names
            // both.
            GetMember(filter, "Criteria2");
            provisional = true;
          } catch (...) {
          }
        }
      } else if (a->IsNameOneOf("条件2")) {
        // Cleared before the comparison, so a wrong second criterion doesn't also cost the first
        // its match.
        provisional = false;
        if (value.Compare(GetMember(filter, "Criteria2").ToText().c_str())) ++matches;
      } else if (a->IsNameOneOf("关系")) {
        if (value.Compare(AsLong(GetMember(filter, "Operator")))) ++matches;
      } else if (!a->IsNameOneOf("位置")) {
        ShowRuleError("Error Sheet Key", "提示");
      }
    } catch (...) {
    }
  }
  // Takes back a first criterion matched on a filter whose second one the rule left out: position
  // plus 条件1 then gives 0 / 1.
  if (provisional) --matches;
  // The position argument isn't scored, hence n - 1.
  return static_cast<double>(matches) / (n - 1);
}

}  // namespace tabrel
