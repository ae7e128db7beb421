// The cell-range checks: font, interior, cell format, borders and border
// edges, conditional formats, auto fit and sort.
#include <algorithm>
#include <string>
#include <vector>

#include "graders/office/base/named_const_table.h"
#include "graders/office/base/value_conversions.h"
#include "graders/office/base/variant_value.h"
#include "graders/office/base/xls_item_values.h"
#include "graders/office/tabrel/mark_excel.h"
#include "platform/text/text.h"

namespace tabrel {
namespace {

using platform::automation::VariantType;
using platform::text::EqualsNoCase;

// Grades the formatting and the order of cell ranges against the arguments of a rule item. Most
// checks run through OverRange, whose callback gets the range to examine; borders as a whole, auto
// fit and sort read m_Range directly. Properties are compared either in an ArgumentLoop callback,
// where nullopt marks an unknown name, or in a loop of the check's own that divides matches by the
// argument count. CheckSort works on a copy of the values, ordered with CompareForSort, whereas
// CheckAutoFit really resizes the range. UpperNormalized makes number formats comparable
// regardless of case.
std::string UpperNormalized(const std::string& text) {
  return platform::text::UpperAscii(office::NormalizeText(text.c_str(), true, true, true, true));
}

}  // namespace

double CQbxMarkExcel::CheckFont(const CRuleScriptToken* item) {
  return OverRange([&](const ObjectPtr& range) {
    ObjectPtr font = GetObject(range, "Font");
    office::CXlsFillItemValue fill;
    office::CXlsColorItemValue color;
    return ArgumentLoop(item, nullptr, "错误的属性名称", [&](const CRuleScriptToken* a) -> std::optional<bool> {
      // Both comparers take the same raw text; each property below uses the one whose Compare
      // suits it, so they must be reloaded for every argument.
      fill.SetItem(a->GetRawText().c_str());
      color.SetItem(a->GetRawText().c_str());
      const char* value = a->GetValue().c_str();
      if (a->IsNameOneOf("Background")) return fill.Compare(AsLong(GetMember(font, "Background")));
      // For these flags the rule's name is also the name of the font member, so another flag needs
      // only an entry in this list.
      if (a->IsNameOneOf("Bold", "Italic", "OutlineFont", "Shadow", "Strikethrough", "Subscript", "Superscript"))
        return MatchBool(GetMember(font, a->GetName().c_str()), value);
      // Color is compared as an exact RGB number, while ColorIndex goes through the item value's
      // own comparison.
      if (a->IsNameOneOf("Color")) return AsLong(GetMember(font, "Color")) == office::ParseRgbText(value);
      if (a->IsNameOneOf("ColorIndex")) return color.Compare(AsLong(GetMember(font, "ColorIndex")));
      if (a->IsNameOneOf("Name", "FontStyle"))
        return color.Compare(GetMember(font, a->GetName().c_str()).ToText().c_str());
      if (a->IsNameOneOf("UnderLine")) return fill.Compare(AsLong(GetMember(font, "Underline")));
      if (a->IsNameOneOf("Size")) return fill.Compare(GetMember(font, "Size").ToDouble());
      return std::nullopt;
    });
  });
}

// Takes the interior as a parameter and does not fetch it, so the test does not depend on where
// the interior comes from; CheckInterior passes that of each range.
double CQbxMarkExcel::CheckInteriorOf(const ObjectPtr& interior, const CRuleScriptToken* item) {
  office::CXlsPatternItemValue pattern;
  office::CXlsColorItemValue color;
  return ArgumentLoop(item, nullptr, "错误的属性名称", [&](const CRuleScriptToken* a) -> std::optional<bool> {
    pattern.SetItem(a->GetRawText().c_str());
    color.SetItem(a->GetRawText().c_str());
    if (a->IsNameOneOf("Pattern")) return pattern.Compare(AsLong(GetMember(interior, "Pattern")));
    if (a->IsNameOneOf("Color", "PatternColor"))
      return AsLong(GetMember(interior, a->GetName().c_str())) == office::ParseRgbText(a->GetValue().c_str());
    if (a->IsNameOneOf("ColorIndex", "PatternColorIndex"))
      return color.Compare(AsLong(GetMember(interior, a->GetName().c_str())));
    return std::nullopt;
  });
}

double CQbxMarkExcel::CheckInterior(const CRuleScriptToken* item) {
  return OverRange([&](const ObjectPtr& range) { return CheckInteriorOf(GetObject(range, "Interior"), item); });
}

double CQbxMarkExcel::CheckRangeFormat(const CRuleScriptToken* item) {
  return OverRange([&](const ObjectPtr& range) {
    office::CXlsAlignItemValue align;
    const int n = m_pCurLine->GetArgumentCount(item);
    if (n <= 0) return 1.0;
    // The divisor is the full argument count, so null arguments, unknown names and reads that
    // throw all cost their share: 3 matches out of 4 arguments give 0.75.
    int matches = 0;
    for (int i = 1; i <= n; ++i) {
      const CRuleScriptToken* a = m_pCurLine->GetArgument(item, i);
      if (!a) continue;
      align.SetItem(a->GetRawText().c_str());
      const char* value = a->GetValue().c_str();
      // The try block sits inside the loop so that one unreadable property, such as the comment of
      // a cell that has none, does not spoil the other arguments.
      try {
        // A flag over cells that differ is counted and matches no value:
        // neither "true" nor "false" holds for the whole range.
        auto flag = [&](const char* member) {
          Variant v = GetMember(range, member);
          return !IsMixed(v) && MatchBool(v, value);
        };
        bool match = false;
        if (a->IsNameOneOf("Hidden", "Hide")) {
          match = flag("Hidden");
        } else if (a->IsNameOneOf("Locked", "Lock")) {
          match = flag("Locked");
        } else if (a->IsNameOneOf("WrapText", "MergeCells", "ShrinkToFit")) {
          match = flag(a->GetName().c_str());
        } else if (a->IsNameOneOf("HorizontalAlignment", "VerticalAlignment")) {
          Variant v = GetMember(range, a->GetName().c_str());
          // Cells with differing alignments are ruled out first, because a mixed value is no
          // single number to convert and compare.
          match = !IsMixed(v) && align.Compare(AsLong(v));
        } else if (a->IsNameOneOf("Height", "RowHeight", "Width", "ColumnWidth")) {
          match = align.Compare(GetMember(range, a->GetName().c_str()).ToDouble());
        } else if (a->IsNameOneOf("Comment", "CommentText")) {
          ObjectPtr comment = GetObject(range, "Comment");
          std::string text = GetMember(comment, "Text").ToText();
          // Stays empty when the author cannot be read, and the text is then compared uncut.
          std::string author;
          try {
            author = GetMember(comment, "Author").ToText();
          } catch (...) {
          }
          // The application writes "author:" before the comment's own text.
          if (!author.empty() && text.compare(0, author.size(), author) == 0)
            text = text.substr(std::min(text.size(), author.size() + 1));
          // By now the author and the character after it are gone: with the author "User",
          // "User:Total" is cut at 5 and leaves "Total". The min above covers a text that is just
          // the author's name, where a start beyond the end would make substr throw.
          text = office::NormalizeText(text.c_str(), true, true, true, true);
          match = align.Compare(text.c_str());
        } else if (a->IsNameOneOf("CommentVisible")) {
          // Any nonzero value counts as visible and is turned into 1, since automation often
          // reports true as -1.
          match = align.Compare(AsLong(GetMember(GetObject(range, "Comment"), "Visible")) != 0 ? int32_t{1} : int32_t{0});
        } else if (a->IsNameOneOf("Name")) {
          // The range's Name member is an object, and the text is that object's own Name. A range
          // without a defined name fails here and the argument does not match.
          match = align.Compare(GetMember(GetObject(range, "Name"), "Name").ToText().c_str());
        } else if (a->IsNameOneOf("NumberFormatLocal")) {
          // Both sides are normalized the same way, so "YYYY-MM-DD" in the rule matches a cell
          // format of "yyyy-mm-dd".
          match = UpperNormalized(GetMember(range, "NumberFormatLocal").ToText()) == UpperNormalized(value);
        } else {
          ShowRuleError("错误的属性名称", "提示");
          // Skips the count of matches, but the unknown name still weighs in the divisor.
          continue;
        }
        if (match) ++matches;
      } catch (...) {
      }
    }
    return static_cast<double>(matches) / n;
  });
}

double CQbxMarkExcel::CheckBorders(const CRuleScriptToken* item) {
  try {
    ObjectPtr borders = GetObject(m_Range, "Borders");
    office::CXlsColorItemValue color;
    // Static, so the table is built on the first call only and shared by later ones.
    static const office::CExcelConstTable kLineStyles(3005);
    return ArgumentLoop(item, "错误的属性名称", "提示", [&](const CRuleScriptToken* a) -> std::optional<bool> {
      color.SetItem(a->GetRawText().c_str());
      if (a->IsNameOneOf("Color")) return AsLong(GetMember(borders, "Color")) == office::ParseRgbText(a->GetValue().c_str());
      if (a->IsNameOneOf("ColorIndex", "LineStyle", "Weight"))
        return color.Compare(AsLong(GetMember(borders, a->GetName().c_str())));
      if (a->IsExistName()) {
        // The borders count as absent when their line style matches the table's entry for "无". The
        // argument then passes if presence or absence, whichever it asks for, is what was found.
        const bool none = kLineStyles.EqualsNear("无", AsLong(GetMember(borders, "LineStyle")), 100);
        return a->WantsExistence() ? !none : none;
      }
      return std::nullopt;
    });
  } catch (...) {
    return 0.0;
  }
}

// Tests one border with the same colour, style and weight names as CheckBorders, but knows no
// existence argument.
double CQbxMarkExcel::CheckSingleBorder(const ObjectPtr& border, const CRuleScriptToken* item) {
  office::CXlsColorItemValue color;
  return ArgumentLoop(item, "错误的属性名称", "提示", [&](const CRuleScriptToken* a) -> std::optional<bool> {
    color.SetItem(a->GetRawText().c_str());
    if (a->IsNameOneOf("Color")) return AsLong(GetMember(border, "Color")) == office::ParseRgbText(a->GetValue().c_str());
    if (a->IsNameOneOf("ColorIndex", "LineStyle", "Weight"))
      return color.Compare(AsLong(GetMember(border, a->GetName().c_str())));
    return std::nullopt;
  });
}

// The caller chooses the edge; the number goes unchanged to the Item member of the range's
// borders.
double CQbxMarkExcel::CheckBorderEdge(const CRuleScriptToken* item, int edge) {
  return OverRange([&](const ObjectPtr& range) {
    return CheckSingleBorder(GetObject(GetObject(range, "Borders"), "Item", {edge}), item);
  });
}

double CQbxMarkExcel::CheckFormatConditions(const CRuleScriptToken* item) {
  return OverRange([&](const ObjectPtr& range) -> double {
    ObjectPtr conditions = GetObject(range, "FormatConditions");
    const int count = AsLong(GetMember(conditions, "Count"));
    const int n = m_pCurLine->GetArgumentCount(item);
    if (n <= 0) return 1.0;
    office::CXlsAlignItemValue align;
    office::CXlsColorItemValue color;
    // The condition chosen by the latest Type argument. Operator, formula and colour arguments
    // refer to it, so their order in the rule matters: each must follow the Type it belongs to.
    ObjectPtr condition;
    int matches = 0;
    for (int i = 1; i <= n; ++i) {
      const CRuleScriptToken* a = m_pCurLine->GetArgument(item, i);
      if (!a) continue;
      align.SetItem(a->GetRawText().c_str());
      color.SetItem(a->GetRawText().c_str());
      const std::string& name = a->GetName();
      try {
        if (name.find("Type") != std::string::npos) {
          // The digits after the four letters pick the condition: "Type2" gives 2.
          const int number = name.size() > 4 ? std::atoi(name.c_str() + 4) : 0;
          // Naming a condition beyond those present ends the check for this range with 0, whatever
          // matched before.
          if (number > count) return 0.0;
          condition = GetObject(conditions, "Item", {number});
          if (align.Compare(AsLong(GetMember(condition, "Type")))) ++matches;
        } else if (a->IsNameOneOf("Operator")) {
          if (align.Compare(AsLong(GetMember(condition, "Operator")))) ++matches;
        } else if (a->IsNameOneOf("Formula1", "Formula2")) {
          // Formulas are compared character by character, with no trimming or case folding, so the
          // rule must spell them just as the application returns them.
          if (GetMember(condition, name.c_str()).ToText() == a->GetValue()) ++matches;
        } else if (a->IsNameOneOf("ColorIndex", "Color")) {
          // The colour meant here is the fill that the condition applies, not its font colour.
          if (color.Compare(AsLong(GetMember(GetObject(condition, "Interior"), name.c_str())))) ++matches;
        } else {
          ShowRuleError("错误的属性名称", "提示");
        }
      } catch (...) {
      }
    }
    return static_cast<double>(matches) / n;
  });
}

// Whether a range was auto-fitted is not read from a property. The check measures the size, runs
// AutoFit and measures again; a size that hardly changes means it already fitted.
double CQbxMarkExcel::CheckAutoFit(const CRuleScriptToken* item) {
  const int n = m_pCurLine->GetArgumentCount(item);
  if (n <= 0) return 1.0;
  if (n > 1) {
    ShowRuleError("AutoFit目前只支持一个关键字(Width/Height)", "提示");
    return 1.0;
  }
  const CRuleScriptToken* a = m_pCurLine->GetArgument(item, 1);
  try {
    // The keyword stands alone without a value, so the raw text of the argument is compared.
    const bool width = EqualsNoCase(a->GetRawText(), "Width");
    if (!width && !EqualsNoCase(a->GetRawText(), "Height")) return 0.0;
    const char* member = width ? "Width" : "Height";
    const double before = GetMember(m_Range, member).ToDouble();
    // AutoFit works on whole rows or columns, not on an arbitrary block of cells, hence the detour
    // through Columns or Rows.
    ObjectPtr lines = GetObject(m_Range, width ? "Columns" : "Rows");
    lines->call("AutoFit");
    const double after = GetMember(lines, member).ToDouble();
    // The cast cuts off the fraction, which allows any difference below one unit: 48.75 against 48
    // passes, 50 against 48.5 does not.
    return static_cast<long long>(before - after) == 0 ? 1.0 : 0.0;
  } catch (...) {
    return 0.0;
  }
}

double CQbxMarkExcel::CheckSort(const CRuleScriptToken* item) {
  if (m_nRangeType != kCellRange) return 0.0;
  try {
    office::CCellRange address;
    const std::string text = GetMember(m_Range, "Address", {false, false}).ToText();
    if (!address.Parse(text.c_str(), true)) return 0.0;
    int32_t left, top, right, bottom;
    address.GetBounds(left, top, right, bottom);
    const int width = right - left + 1, height = bottom - top + 1;
    if (width < 1 || height < 1) return 0.0;
    // One factor is widened before the multiplication because a whole sheet of 16384 by 1048576
    // cells would overflow 32 bits. The limit comes before the cells are read, as each costs
    // several automation calls.
    if (static_cast<int64_t>(width) * height > kMaxSortCells) {
      ShowRuleError("排序区域过大", "错误");
      return 0.0;
    }
    // The description: up to three keys (cells of the range) with their
    // orders; by columns (rows are moved) unless "按行".
    struct Key {
      int32_t column = 0, row = 0;  // the key cell; 0 when not given
      bool descending = false;
    } keys[3];
    bool byRows = false, matchCase = false;
    const int n = m_pCurLine->GetArgumentCount(item);
    for (int i = 1; i <= n; ++i) {
      const CRuleScriptToken* a = m_pCurLine->GetArgument(item, i);
      if (!a) continue;
      const std::string& value = a->GetValue();
      const char* error = nullptr;
      const char* caption = "错误";
      if (a->IsNameOneOf("Key1", "Key2", "Key3")) {
        office::CCellAddress cell;
        if (!cell.Parse(value.c_str())) {
          error = "错误的单元格式描述";
        } else {
          // The last character of the name gives the slot: "Key2" yields '2' - '1' = 1. The name
          // test above admits only the digits 1 to 3, which keeps the index inside the array.
          Key& key = keys[a->GetName().back() - '1'];
          key.column = cell.GetColumn();
          key.row = cell.GetRow();
        }
      } else if (a->IsNameOneOf("Order1", "Order2", "Order3")) {
        if (!EqualsNoCase(value, "升序") && !EqualsNoCase(value, "降序"))
          error = "排序值只能是“升序”或“降序”";
        else
          keys[a->GetName().back() - '1'].descending = EqualsNoCase(value, "降序");
      } else if (a->IsNameOneOf("SortMethod")) {
        if (value != "拼音" && value != "笔画") error = "排序方式只能是“拼音”或“笔画”";
      } else if (a->IsNameOneOf("Orientation")) {
        if (value != "按列" && value != "按行") error = "排序方向只能是“按行”或“按列”";
        byRows = value == "按行";
      } else if (a->IsNameOneOf("MatchCase")) {
        matchCase = m_pConstTables->m_Bool.GetLong(value.c_str()) != 0;
      } else {
        error = a->GetName().c_str();
        caption = "错误的排序关键字";
      }
      // The first faulty argument ends the check with 0, before any cell is read.
      if (error) {
        ShowRuleError(error, caption);
        return 0.0;
      }
    }
    // The candidate's values, row by row.
    std::vector<Variant> cells;
    cells.reserve(static_cast<size_t>(width) * height);
    for (int i = 0; i < width * height; ++i) {
      // Turns the running index into a row and column counted from 1: with a width of 3, index 4
      // is row 2, column 2.
      ObjectPtr cell = GetObject(m_Range, "Cells", {i / width + 1, i % width + 1});
      cells.push_back(cell ? GetMember(cell, "Value") : Variant());
    }
    // The lines that move (rows when sorting by columns) and, per key, the
    // offset of its cell inside a line.
    const int lines = byRows ? width : height, length = byRows ? height : width;
    auto at = [&](int line, int offset) -> const Variant& {
      return byRows ? cells[static_cast<size_t>(offset) * width + line] : cells[static_cast<size_t>(line) * width + offset];
    };
    std::vector<std::pair<int, bool>> order;  // (offset in a line, descending)
    for (const Key& key : keys) {
      // A missing key is skipped and the later ones move up, so Key2 alone becomes the first
      // criterion.
      if (key.column == 0) continue;
      // Only the coordinate across the lines matters. In B2:D10 the key C5 has offset 1 when
      // sorting by columns and 3 when sorting by rows.
      const int offset = byRows ? key.row - top : key.column - left;
      if (offset < 0 || offset >= length) {
        ShowRuleError("排序关键字不在排序区域内", "错误");
        return 0.0;
      }
      order.emplace_back(offset, key.descending);
    }
    // Without keys the application sorts by the first column (or row), ascending.
    if (order.empty()) order.emplace_back(0, keys[0].descending);
    std::vector<int> sorted(lines);
    for (int i = 0; i < lines; ++i) sorted[i] = i;
    // The sort must be stable: lines with equal keys keep their places, so a range that is already
    // in order passes however its ties are arranged. A later key decides only when all earlier
    // ones are equal.
    std::stable_sort(sorted.begin(), sorted.end(), [&](int x, int y) {
      for (const auto& [offset, descending] : order) {
        const int c = CompareForSort(at(x, offset), at(y, offset), descending, matchCase);
        if (c != 0) return c < 0;
      }
      return false;
    });
    // The range passes when sorting it as described changes nothing.
    for (int line = 0; line < lines; ++line)
      for (int offset = 0; offset < length; ++offset)
        if (!office::CVariantValue(at(line, offset)).Equals(office::CVariantValue(at(sorted[line], offset))))
          return 0.0;
    return 1.0;
  } catch (...) {
    return 0.0;
  }
}

// The application's sort order: numbers (and dates), texts, truth values,
// errors, reversed when descending; empty cells last either way. Texts
// compare by their GBK bytes, which put the common characters in pinyin
// order, ignoring the case of Latin letters unless matchCase.
int CQbxMarkExcel::CompareForSort(const Variant& x, const Variant& y, bool descending, bool matchCase) {
  // Lower ranks come first in ascending order. An empty text, such as a formula returning "",
  // shares rank 4 with empty cells, and types not listed are compared as numbers.
  auto rank = [](const Variant& v) {
    switch (v.type()) {
      case VariantType::kEmpty:
      case VariantType::kNull: return 4;
      case VariantType::kText: return v.ToText().empty() ? 4 : 1;
      case VariantType::kBool: return 2;
      case VariantType::kError: return 3;
      default: return 0;
    }
  };
  const int rx = rank(x), ry = rank(y);
  // Decided before the reversal at the end, which is what keeps empty cells last in a descending
  // sort as well. Two empty cells give 0 and so count as equal.
  if (rx == 4 || ry == 4) return (rx == 4) - (ry == 4);
  int c = 0;
  if (rx != ry) {
    c = rx < ry ? -1 : 1;
  } else if (rx == 0) {
    const double a = x.ToDouble(), b = y.ToDouble();
    c = a < b ? -1 : a > b ? 1 : 0;
  } else if (rx == 1) {
    std::string a = x.ToText(), b = y.ToText();
    if (!matchCase) a = platform::text::UpperAscii(a), b = platform::text::UpperAscii(b);
    // std::string compares bytes as unsigned, so GBK lead bytes sort after the Latin letters.
    c = a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
  } else if (rx == 2) {
    c = static_cast<int>(x.ToBool()) - static_cast<int>(y.ToBool());
  }
  // The reversal covers the ranks too, so descending order puts errors first, then truth values,
  // texts and numbers. Two errors leave c at 0 and stay in their given order.
  return descending ? -c : c;
}

}  // namespace tabrel
