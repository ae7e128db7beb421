// The table content checks: "表格内容" scores a cell of a table addressed
// by "行" and "列" (and a table nested in that cell), "嵌套表格内容" a cell
// of the table nested in the chosen table ("嵌套表格行", "嵌套表格列").
#include <cstdlib>
#include <string>

#include "graders/webpage/drassik/check_support.h"
#include "graders/webpage/drassik/html_lists.h"
#include "graders/webpage/drassik/web_page_marker.h"
#include "platform/text/text.h"

namespace {

using platform::automation::ObjectPtr;
using platform::automation::Variant;
using ItemResult = CWebPageMarker::ItemResult;
using drassik::Held;
using drassik::ItemAt;
using drassik::VariantText;

// Low enough that two of five scored range arguments select a table; "行" and "列" are taken out of
// the total and do not weigh in.
constexpr int kContentThreshold = 40;
constexpr int kNestedContentThreshold = 90;
// Its length is used in bytes, not characters, when it is cut from an argument name.
constexpr char kNestedPrefix[] = "嵌套表格";

std::string Lower(const std::string& s) { return platform::text::LowerAscii(s); }

// The working state of one content test.
struct CellState {
  ObjectPtr table;     // the table whose rows are addressed
  // In the "表格内容" check this starts as the whole table, so markup searches made before a "列" item
  // cover all of its cells.
  ObjectPtr content;   // the table, then the addressed cell
  ObjectPtr cell;      // the addressed cell
  // Set by AddressRow and needed by AddressColumn, so a row item has to come before its column
  // item.
  ObjectPtr rowCells;  // the cells of the addressed row
  ObjectPtr font, paragraph, image, embed, nestedTable;
  // Set together with nestedTable; answers the "嵌套表格=true" and "嵌套表格=false" items.
  bool nested = false;
  bool rowAddressed = false;
  bool columnAddressed = false;
};

// kEnd stops the whole test with the counts reached so far: a wrong address leaves the remaining
// arguments unscored, though they stay in the total.
enum class Step { kNext, kEnd };

// "行"/"嵌套表格行": addresses a row of state.table.
Step AddressRow(CWebPageMarker& engine, CQbxMarkRuleItemValue& item, CellState& s, CQbxMarkCollect& counter,
                const char* outOfRange) {
  // Rows are numbered from 1 in the rules. Text that is not a number becomes 0 and is rejected by
  // the range test below.
  const int n = static_cast<int>(std::atol(item.GetRealValueString()));
  ObjectPtr rows = CWebPageMarker::ReadObject(s.table, "rows");
  if (!rows) {
    counter.AddLost(1);
    return Step::kEnd;
  }
  if (n < 1 || n > CWebPageMarker::ReadLong(rows, "length")) {
    engine.ReportErrorText(outOfRange);
    counter.AddLost(1);
    return Step::kEnd;
  }
  // ItemAt counts from 0, so row 1 of the rule is item 0.
  ObjectPtr row = ItemAt(rows, n - 1);
  if (!row) {
    counter.AddLost(1);
    return Step::kEnd;
  }
  // Only the row's cells change here; the current cell stays as it was until the next column item.
  s.rowCells = CWebPageMarker::ReadObject(row, "cells");
  s.rowAddressed = true;
  return Step::kNext;
}

// "列"/"嵌套表格列": addresses a cell of the addressed row and fills the
// probes from its descendants (the last of each kind wins).
Step AddressColumn(CWebPageMarker& engine, CQbxMarkRuleItemValue& item, CellState& s, CQbxMarkCollect& counter,
                   const char* outOfRange, bool tableProbe) {
  const int n = static_cast<int>(std::atol(item.GetRealValueString()));
  // A column item with no row before it finds rowCells empty and is reported as out of range. That
  // test stands first so that the length is read only from an existing collection.
  if (!s.rowCells || n < 1 || n > CWebPageMarker::ReadLong(s.rowCells, "length")) {
    engine.ReportErrorText(outOfRange);
    counter.AddLost(1);
    return Step::kEnd;
  }
  ObjectPtr cell = ItemAt(s.rowCells, n - 1);
  if (!cell) {
    counter.AddLost(1);
    return Step::kEnd;
  }
  // From here on, markup and text searches look at this cell instead of the whole table.
  s.content = s.cell = cell;
  s.columnAddressed = true;
  // The collection holds descendants at any depth, so a FONT or IMG inside a nested table can
  // become the probe too.
  ObjectPtr all = CWebPageMarker::ReadObject(cell, "all");
  const int count = CWebPageMarker::ReadLong(all, "length");
  for (int i = 0; i < count; ++i) {
    ObjectPtr element = ItemAt(all, i);
    std::string tag = Lower(CWebPageMarker::ReadText(element, "tagName"));
    if (tag == "font") s.font = element;
    if (tag == "p") s.paragraph = element;
    if (tag == "img") s.image = element;
    if (tag == "embed") s.embed = element;
    // The nested check passes false for tableProbe: it has already chosen its table and does not
    // look for one inside the cell.
    if (tag == "table" && tableProbe) {
      s.nestedTable = element;
      s.nested = true;
    }
  }
  return Step::kNext;
}

// Compares colour numbers, so a name and its hexadecimal form are equal, while the item's own
// operator still applies.
bool ColourHolds(CQbxMarkRuleItemValue& item, const std::string& text) {
  const CHtmlColorList& colours = TheHtmlColorList();
  int32_t actual = colours.GetColorValue(text.c_str());
  int32_t expected = colours.GetColorValue(item.GetRealValueString());
  return item.Compare(actual, std::to_string(expected).c_str());
}

// "高度"/"宽度": the picture's property, the animation's, or the IMG tag text.
bool PictureSizeHolds(CQbxMarkRuleItemValue& item, const CellState& s, const char* member, const char* attribute) {
  std::string tagText;
  bool haveTag = false;
  // The IMG tag is cut out before anything is compared. If it cannot be found in the parent's
  // markup, the item fails at once, and an animation in the same cell is not tried.
  if (s.image) {
    std::string html = CWebPageMarker::ReadText(CWebPageMarker::ReadObject(s.image, "parentElement"), "innerHTML");
    size_t at = html.find("<IMG");
    if (at == std::string::npos) return false;
    size_t close = html.find('>', at + 4);
    if (close == std::string::npos) return false;
    // Keeps what lies between "<IMG" and ">". For "<IMG height=50>" at 0, the ">" is at 14, which
    // leaves the 10 characters " height=50".
    tagText = html.substr(at + 4, close - at - 4);
    haveTag = true;
  }
  if (s.image) {
    Variant v = CWebPageMarker::ReadValue(s.image, member);
    // Only a 32-bit integer counts here; a property of another type falls through to the later
    // tests.
    if (v.type() == platform::automation::VariantType::kInt32 && item.Compare(v.ToInt32())) return true;
  }
  if (s.embed) {
    std::string text = VariantText(CWebPageMarker::ReadValue(s.embed, member));
    if (!text.empty() && item.Compare(text.c_str())) return true;
  }
  // The last resort searches the tag for text such as "width=300". It uses the item's value but
  // not its operator.
  return haveTag && ContainsIgnoringQuotes(tagText, std::string(attribute) + "=" + item.GetRealValueString());
}

// "对齐": the picture's alignment keyword, else the animation's OBJECT in
// the page file.
bool PictureAlignmentHolds(CWebPageMarker& engine, CQbxMarkRuleItemValue& item, const CellState& s) {
  if (s.image) {
    CHtmlKeywordList keywords;
    // Keywords become numbers first, so 水平居中 matches a picture aligned "center".
    int32_t actual = keywords.GetLongValue(CWebPageMarker::ReadText(s.image, "align").c_str());
    int32_t expected = keywords.GetLongValue(item.GetRealValueString());
    if (item.Compare(actual, std::to_string(expected).c_str())) return true;
  }
  if (!s.embed) return false;
  // Looks for the alignment between the "<object" opener and the EMBED's src, so it has to be
  // written on the OBJECT or ahead of that src. Reached only if the picture's alignment did not
  // already match.
  std::string target = std::string("align=") + item.GetRealValueString();
  std::string anchor = "src=" + CWebPageMarker::ReadText(s.embed, "src");
  return engine.FindInPageFile(target.c_str(), true, anchor.c_str(), "<object");
}

// The cell items; nested is true for "嵌套表格内容", whose items have no
// markup fallbacks and no "加粗" or "背景色".
ItemResult CellItem(CWebPageMarker& engine, const char* name, CQbxMarkRuleItemValue& item, const CellState& s,
                    bool nested) {
  using E = CWebPageMarker;
  const std::string value = item.GetRealValueString();
  // Read on demand, because most items never need the markup. Users of it test s.content first.
  auto innerHtml = [&] { return E::ReadText(s.content, "innerHTML"); };
  // Needs both a row and a column item beforehand; the whole table's text is never searched.
  // Containing the value is enough, equality is not required.
  if (NameIsOneOf(name, "内容"))
    return Held(s.rowAddressed && s.columnAddressed && s.content &&
                ContainsIgnoringQuotes(E::ReadText(s.content, "innerText"), value));
  if (NameIsOneOf(name, "字体")) {
    std::string face = E::ReadText(s.font, "face");
    // A FONT face decides alone. The markup is searched only when there is none, for the style
    // form and then for the attribute form.
    if (!face.empty()) return Held(item.Compare(face.c_str()));
    if (nested || !s.content) return ItemResult::kFailed;
    std::string html = innerHtml();
    return Held(ContainsIgnoringQuotes(html, "FONT-FAMILY:" + value) || ContainsIgnoringQuotes(html, "face=" + value));
  }
  if (!nested && NameIsOneOf(name, "加粗")) {
    if (!s.content) return ItemResult::kFailed;
    // Upper case lets one search find "bold" in any spelling. Weight 700 is tested separately
    // because it does not contain that word.
    std::string html = platform::text::UpperAscii(innerHtml());
    if (ContainsIgnoringQuotes(html, "FONT-WEIGHT:700") && item.Compare("true")) return ItemResult::kHeld;
    return Held(ContainsIgnoringQuotes(html, "BOLD") && item.Compare("true"));
  }
  if (NameIsOneOf(name, "字号")) {
    std::string size = VariantText(E::ReadValue(s.font, "size"));
    return Held(!size.empty() && item.Compare(size.c_str()));
  }
  if (NameIsOneOf(name, "颜色")) {
    std::string colour = VariantText(E::ReadValue(s.font, "color"));
    if (!colour.empty()) return Held(ColourHolds(item, colour));
    if (nested || !s.content) return ItemResult::kFailed;
    std::string html = innerHtml();
    size_t at = html.find("<FONT color=");
    // "<FONT color=" is 12 characters long, and the 7 after it hold a colour such as "#ff0000".
    return Held(ColourHolds(item, at == std::string::npos ? html : html.substr(at + 12, 7)));
  }
  if (NameIsOneOf(name, "首行缩进")) return Held(drassik::FirstLineIndentHolds(engine, s.paragraph, value));
  if (NameIsOneOf(name, "动画")) {
    // A picture's dynsrc takes precedence over an EMBED's src; if it is present and differs, the
    // EMBED is not consulted. In the nested check either of the two may contain the value.
    std::string dynsrc = E::ReadText(s.image, "dynsrc");
    std::string src = E::ReadText(s.embed, "src");
    if (nested)
      return Held((!dynsrc.empty() && ContainsIgnoringQuotes(dynsrc, value)) ||
                  (!src.empty() && ContainsIgnoringQuotes(src, value)));
    if (!dynsrc.empty()) return Held(item.Compare(dynsrc.c_str()));
    if (!src.empty()) return Held(item.Compare(src.c_str()));
    return Held(s.content && ContainsIgnoringQuotes(innerHtml(), value));
  }
  if (NameIsOneOf(name, "图片")) {
    std::string src = E::ReadText(s.image, "src");
    // A picture source decides alone, ignoring case. The markup fallback is for cells without one,
    // and the nested check has no such fallback.
    if (!src.empty() || nested) return Held(s.image && ContainsIgnoringQuotes(Lower(src), Lower(value)));
    return Held(s.content && ContainsIgnoringQuotes(innerHtml(), value));
  }
  if (NameIsOneOf(name, "交换图片"))
    return Held(s.image && ContainsIgnoringQuotes(Lower(E::ReadText(s.image, "lowsrc")), Lower(value)));
  if (NameIsOneOf(name, "图片边框粗细")) {
    std::string border = VariantText(E::ReadValue(s.image, "border"));
    return Held(!border.empty() && item.Compare(border.c_str()));
  }
  // These read the cell itself. Plain "宽度" and "高度" further down mean the picture or animation
  // inside it.
  if (NameIsOneOf(name, "单元格宽度") || NameIsOneOf(name, "单元格高度")) {
    std::string size = VariantText(E::ReadValue(s.cell, NameIsOneOf(name, "单元格宽度") ? "width" : "height"));
    return Held(!size.empty() && item.Compare(size.c_str()));
  }
  if (!nested && NameIsOneOf(name, "背景色"))
    return Held(s.cell && ColourHolds(item, VariantText(E::ReadValue(s.cell, "bgColor"))));
  if (NameIsOneOf(name, "高度")) return Held(PictureSizeHolds(item, s, "height", "height"));
  if (NameIsOneOf(name, "宽度")) return Held(PictureSizeHolds(item, s, "width", "width"));
  if (NameIsOneOf(name, "对齐")) return Held(PictureAlignmentHolds(engine, item, s));
  if (NameIsOneOf(name, "背景图片"))
    return Held(s.cell && ContainsIgnoringQuotes(Lower(E::ReadText(s.cell, "background")), Lower(value)));
  return ItemResult::kUnknownName;
}

}  // namespace

CQbxMarkCollect CWebPageMarker::MarkTableContent(const char* rangeText, CQbxStringLinkQueue& args) {
  return MarkElements("TABLE", kContentThreshold, rangeText, args, &CWebPageMarker::TestTableContent);
}

// Chooses among all tables of the page by the outer table; the nested one is found inside it
// later.
CQbxMarkCollect CWebPageMarker::MarkNestedTableContent(const char* rangeText, CQbxStringLinkQueue& args) {
  return MarkElements("TABLE", kNestedContentThreshold, rangeText, args, &CWebPageMarker::TestNestedTableContent);
}

CQbxMarkCollect CWebPageMarker::TestTableContent(int index, CQbxStringLinkQueue& args, bool rangeMode) {
  CQbxMarkCollect counter;
  int total = args.GetCount();
  // Set before the index is checked, so a table that does not exist scores 0 out of all arguments.
  counter.SetTotal(total);
  ObjectPtr tables = TagCollection("TABLE");
  if (index < 0 || index >= ReadLong(tables, "length")) return counter;
  CellState s;
  s.table = s.content = ItemAt(tables, index);

  // Tells how "序号" is to be read: kNone, as a plain index; kPending, not yet, because "嵌套表格序号" is
  // still to come; kApplied, as a number to which offset is added.
  enum class NestedIndex { kNone, kPending, kApplied } state = NestedIndex::kNone;
  long offset = 0;
  // Looks ahead through all arguments, so that a "序号" standing before "嵌套表格序号" knows it has to
  // wait.
  for (int k = 0; k < args.GetCount(); ++k) {
    CQbxMarkRuleItemValue item;
    item.SetItem(args.GetItem(k));
    if (NameIsOneOf(item.GetNameString(), "嵌套表格序号")) state = NestedIndex::kPending;
  }

  for (int k = 0; k < args.GetCount(); ++k) {
    CQbxMarkRuleItemValue item;
    item.SetItem(args.GetItem(k));
    const char* name = item.GetNameString();
    const long value = std::atol(item.GetRealValueString());
    bool held = false;
    // An exception costs only the argument that raised it; the loop goes on with the next.
    try {
      if (NameIsOneOf(name, "行") || NameIsOneOf(name, "列")) {
        // Address items carry no score. With "行=1 列=2 内容=x" the total falls from 3 to 1, so a
        // matching text gives the full score.
        counter.SetTotal(--total);
        Step step = NameIsOneOf(name, "行") ? AddressRow(*this, item, s, counter, "行的范围不对！")
                                             : AddressColumn(*this, item, s, counter, "列的范围不对！", true);
        if (step == Step::kEnd) return counter;
        continue;
      }
      if (NameIsOneOf(name, "存在")) {
        // Its search goes on past its row and so ends as an unknown name.
        if (!rangeMode && item.Compare(int32_t{1}, drassik::ExpectedFlag(item)))
          counter.AddOk(1);
        ReportErrorText("设置属性不存在");
        continue;
      }
      if (NameIsOneOf(name, "嵌套表格序号")) {
        if (state == NestedIndex::kPending) {
          state = NestedIndex::kApplied;
          offset = value;
          // Minus 2, then the loop's increment, lands on the argument before. With "序号=1
          // 嵌套表格序号=2", k goes from 1 to -1 to 0, and "序号" now holds for index 1 + 2 = 3. The state
          // is kApplied by then, so the second pass does not step back again.
          if (k > 0) k -= 2;  // the argument before is tested once more
        }
        continue;
      }
      if (NameIsOneOf(name, "index;序号;表格序号")) {
        // Selects a table in a range only; among a function's arguments it never holds but stays
        // in the total. With an offset the test is plain equality, otherwise the item's operator
        // applies.
        if (state == NestedIndex::kApplied) held = rangeMode && index == value + offset;
        if (state == NestedIndex::kNone) held = rangeMode && item.Compare(int32_t{index});
        if (held) counter.AddOk(1);
        continue;
      }
      if (NameIsOneOf(name, "嵌套表格")) {
        // Depends on the "列" items already handled: before the first one no nested table is known,
        // and "false" holds.
        std::string wanted = platform::text::LowerAscii(item.GetRealValueString());
        if ((wanted == "true" && s.nested) || (wanted == "false" && !s.nested)) counter.AddOk(1);
        continue;
      }
      const std::string full = name;
      const size_t prefix = sizeof kNestedPrefix - 1;
      ItemResult result = ItemResult::kUnknownName;
      // Stands after the branches for "嵌套表格序号" and "嵌套表格", which begin with the same bytes and
      // would otherwise be taken for table properties.
      if (full.size() > prefix && full.compare(0, prefix, kNestedPrefix) == 0) {
        // "嵌套表格行数" becomes "行数" for TableProperty. With no nested table, a known name just fails
        // while an unknown one is also reported, so the list below has to match the names
        // TableProperty accepts.
        const std::string property = full.substr(prefix);
        // "行数" "列数" and the table properties, on the nested table.
        if (!NameIsOneOf(property.c_str(), "存在;序号;index"))
          result = s.nestedTable ? TableProperty(property.c_str(), item, s.nestedTable, false)
                                 : (NameIsOneOf(property.c_str(),
                                                "行数;列数;边框粗细;框粗;边框显示;框显;分割线;间隙;表格间隙;空白;"
                                                "空白设置;背景色;边框色;对齐;长度;宽度")
                                        ? ItemResult::kFailed
                                        : ItemResult::kUnknownName);
      } else {
        result = CellItem(*this, name, item, s, false);
      }
      // An unknown name adds a message but no lost point; for the score it is the same as a failed
      // item.
      if (result == ItemResult::kUnknownName) ReportErrorText("设置属性不存在");
      held = result == ItemResult::kHeld;
    } catch (const std::exception&) {
      held = false;
    }
    if (held) counter.AddOk(1);
  }
  return counter;
}

CQbxMarkCollect CWebPageMarker::TestNestedTableContent(int index, CQbxStringLinkQueue& args, bool rangeMode) {
  CQbxMarkCollect counter;
  int total = args.GetCount();
  counter.SetTotal(total);
  ObjectPtr tables = TagCollection("TABLE");
  if (index < 0 || index >= ReadLong(tables, "length")) return counter;
  ObjectPtr outer = ItemAt(tables, index);
  // Unlike in the other content test, content stays empty here until a column item sets it, so the
  // table as a whole is never searched.
  CellState s;
  // The table whose start tag comes last among the outer table's
  // descendants.
  ObjectPtr all = ReadObject(outer, "all");
  const int count = ReadLong(all, "length");
  for (int i = 0; i < count; ++i) {
    ObjectPtr element = ItemAt(all, i);
    if (Lower(ReadText(element, "tagName")) == "table") s.table = element;
  }

  for (int k = 0; k < args.GetCount(); ++k) {
    CQbxMarkRuleItemValue item;
    item.SetItem(args.GetItem(k));
    const char* name = item.GetNameString();
    bool held = false;
    try {
      if (NameIsOneOf(name, "嵌套表格行") || NameIsOneOf(name, "嵌套表格列")) {
        counter.SetTotal(--total);
        Step step;
        if (NameIsOneOf(name, "嵌套表格行")) {
          // Without a nested table the first row item ends the test with one lost point. A column
          // item on its own ends it too, since no row has been addressed.
          if (!s.table) {
            counter.AddLost(1);
            return counter;
          }
          step = AddressRow(*this, item, s, counter, "嵌套表格行的范围不对！");
        } else {
          step = AddressColumn(*this, item, s, counter, "嵌套表格列的范围不对！", false);
        }
        if (step == Step::kEnd) return counter;
        continue;
      }
      if (NameIsOneOf(name, "index;序号")) {
        // The index is that of the outer table, counted among all tables of the page.
        held = rangeMode && item.Compare(int32_t{index});
      } else {
        // Failed and unknown items are treated alike here: neither is reported, and both merely
        // miss their point.
        held = CellItem(*this, name, item, s, true) == ItemResult::kHeld;
      }
    } catch (const std::exception&) {
      held = false;
    }
    if (held) counter.AddOk(1);
  }
  return counter;
}
