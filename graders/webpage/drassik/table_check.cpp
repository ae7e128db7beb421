// The table property check "表格": border, frame, rules, spacing,
// padding, colours, alignment, height, width, row and column counts of one
// TABLE element.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "graders/webpage/drassik/check_support.h"
#include "graders/webpage/drassik/html_lists.h"
#include "graders/webpage/drassik/web_page_marker.h"
#include "platform/text/text.h"

namespace {

using platform::automation::Variant;
using ItemResult = CWebPageMarker::ItemResult;
using drassik::Held;
using drassik::ItemAt;
using drassik::VariantText;

// Percentage of its arguments a range must satisfy before MarkElements takes a table: 9 of 10 is
// enough, 8 of 9 (88) is not.
constexpr int kTableThreshold = 90;

// Turns an expected colour number back into text, the form in which Compare takes its right-hand
// side. 32 bytes hold the longest 64-bit value with its sign.
std::string Decimal(long n) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%ld", n);
  return buffer;
}

}  // namespace

CQbxMarkCollect CWebPageMarker::MarkTable(const char* rangeText, CQbxStringLinkQueue& args) {
  return MarkElements("TABLE", kTableThreshold, rangeText, args, &CWebPageMarker::TestTableElement);
}

// Scores the table at one index. ElementRows() and the lambda go to TestElement together, the
// lambda resolving the table's own property names. It passes true, so an alignment missing on the
// table may be looked up in the page text.
CQbxMarkCollect CWebPageMarker::TestTableElement(int index, CQbxStringLinkQueue& args, bool rangeMode) {
  auto own = [this](CQbxMarkRuleItemValue& item, const ObjectPtr& table) {
    return TableProperty(item.GetNameString(), item, table, true);
  };
  return TestElement("TABLE", index, args, rangeMode, ElementRows(), own);
}

// The name comes apart from the item because the content check calls this with its "嵌套表格" prefix
// cut off. A name that matches nothing gives kUnknownName, which callers treat differently from a
// property that fails.
CWebPageMarker::ItemResult CWebPageMarker::TableProperty(const char* name, CQbxMarkRuleItemValue& item,
                                                         const ObjectPtr& table, bool pageTextAlignment) {
  // The leading integer of a VARIANT property's text.
  auto number = [&](const char* member) {
    // atol stops at the first non-digit, so "80%" and "80" both give 80 and "宽度=80" holds for
    // either. Text without leading digits counts as 0.
    long n = std::atol(VariantText(ReadValue(table, member)).c_str());
    return Held(item.Compare(static_cast<int32_t>(n)));
  };
  auto text = [&](const char* member) {
    // An empty property fails under every operator, "!=" included.
    std::string actual = ReadText(table, member);
    return Held(!actual.empty() && item.Compare(actual.c_str()));
  };
  auto colour = [&](const char* member) {
    const CHtmlColorList& colours = TheHtmlColorList();
    // Both sides become colour numbers before they are compared, so 红色, #ff0000 and 255 all match
    // a red table. The item still supplies the operator.
    int32_t actual = colours.GetColorValue(VariantText(ReadValue(table, member)).c_str());
    int32_t expected = colours.GetColorValue(item.GetRealValueString());
    return Held(item.Compare(actual, Decimal(expected).c_str()));
  };
  if (NameIsOneOf(name, "边框粗细;框粗")) return number("border");
  if (NameIsOneOf(name, "边框显示;框显")) return text("frame");
  if (NameIsOneOf(name, "分割线")) return text("rules");
  if (NameIsOneOf(name, "间隙;表格间隙")) return number("cellSpacing");
  if (NameIsOneOf(name, "空白;空白设置")) return number("cellPadding");
  if (NameIsOneOf(name, "背景色")) return colour("bgColor");
  if (NameIsOneOf(name, "边框色")) return colour("borderColor");
  if (NameIsOneOf(name, "对齐")) {
    if (pageTextAlignment) return Held(TableAlignment(item, table));
    // Without the page text, either the table's own align or its parent's tag name may satisfy the
    // item. A missing parent fails even when align is set.
    ObjectPtr parent = ReadObject(table, "parentElement");
    if (!parent) return ItemResult::kFailed;
    std::string align = ReadText(table, "align");
    return Held((!align.empty() && item.Compare(align.c_str())) || item.Compare(ReadText(parent, "tagName").c_str()));
  }
  if (NameIsOneOf(name, "长度")) return number("height");
  if (NameIsOneOf(name, "宽度")) return number("width");
  if (NameIsOneOf(name, "行数")) return Held(item.Compare(ReadLong(ReadObject(table, "rows"), "length")));
  if (NameIsOneOf(name, "列数")) {
    ObjectPtr rows = ReadObject(table, "rows");
    const int count = ReadLong(rows, "length");
    // The comparison must hold for every row: rows of 3, 2 and 3 cells fail "列数=3" at the second.
    // A table without rows passes with any number.
    for (int r = 0; r < count; ++r) {
      if (!item.Compare(ReadLong(ReadObject(ItemAt(rows, r), "cells"), "length"))) return ItemResult::kFailed;
    }
    return ItemResult::kHeld;
  }
  return ItemResult::kUnknownName;
}

// The table's own alignment or its parent's tag name; without an own
// alignment the parent's tag in the raw page text decides.
bool CWebPageMarker::TableAlignment(CQbxMarkRuleItemValue& item, const ObjectPtr& table) {
  ObjectPtr parent = ReadObject(table, "parentElement");
  if (!parent) return false;
  std::string align = ReadText(table, "align");
  std::string parentTag = ReadText(parent, "tagName");
  // An own alignment settles the matter here, and the page file is not read.
  if (!align.empty()) return item.Compare(align.c_str()) || item.Compare(parentTag.c_str());

  std::string page;
  if (!ReadPageFile(page)) return false;
  std::string squeezed = drassik::SqueezePageText(page);
  // The squeezed text is in lower case, so the tag name must be too.
  std::string tag = platform::text::LowerAscii(parentTag);
  // Finds the first place with these letters, whether or not it is a tag.
  size_t at = tag.empty() ? std::string::npos : squeezed.find(tag);
  if (at == std::string::npos) return false;
  // Skips three characters, the length of "div": "<divalign=center>" leaves "align=center>". For
  // "center" it leaves "ter" in front, which does not disturb the search for align. The min keeps
  // substr from throwing near the end of the text.
  std::string rest = squeezed.substr(std::min(squeezed.size(), at + 3));
  size_t close = rest.find('>');
  if (close == 0) return false;
  std::string tagText = close == std::string::npos ? std::string() : rest.substr(0, close);
  std::string value = item.GetRealValueString();
  bool found = ContainsIgnoringQuotes(tagText, "align=\"" + value + "\"");
  // The tag name itself may also match, which is how a table inside CENTER satisfies "对齐=center".
  return found || item.Compare(tag.c_str());
}
