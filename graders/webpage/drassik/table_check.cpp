// The table property check "表格": border, frame, rules, spacing,
// padding, colours, alignment, height, width, row and column counts of one
// TABLE element.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "graders/office/base/variant_value.h"
#include "graders/webpage/drassik/html_lists.h"
#include "graders/webpage/drassik/web_page_marker.h"
#include "platform/text/text.h"

namespace {

using platform::automation::Variant;
using ItemResult = CWebPageMarker::ItemResult;

constexpr int kTableThreshold = 90;

// A property the browser gives as a VARIANT, as text: integers in decimal,
// reals with "%f", texts as they are, anything else "".
std::string VariantText(const Variant& v) {
  office::CVariantValue value(v);
  return value.GetText();
}

ItemResult Held(bool held) { return held ? ItemResult::kHeld : ItemResult::kFailed; }

std::string Decimal(long n) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%ld", n);
  return buffer;
}

}  // namespace

CQbxMarkCollect CWebPageMarker::MarkTable(const char* rangeText, CQbxStringLinkQueue& args) {
  return MarkElements("TABLE", kTableThreshold, rangeText, args, &CWebPageMarker::TestTableElement);
}

CQbxMarkCollect CWebPageMarker::TestTableElement(int index, CQbxStringLinkQueue& args, bool rangeMode) {
  auto own = [this](CQbxMarkRuleItemValue& item, const ObjectPtr& table) -> ItemResult {
    const char* name = item.GetNameString();
    // The leading integer of a VARIANT property's text.
    auto number = [&](const char* member) {
      long n = std::atol(VariantText(ReadValue(table, member)).c_str());
      return Held(item.Compare(static_cast<int32_t>(n)));
    };
    auto text = [&](const char* member) {
      std::string actual = ReadText(table, member);
      return Held(!actual.empty() && item.Compare(actual.c_str()));
    };
    auto colour = [&](const char* member) {
      const CHtmlColorList& colours = TheHtmlColorList();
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
    if (NameIsOneOf(name, "对齐")) return Held(TableAlignment(item, table));
    if (NameIsOneOf(name, "长度")) return number("height");
    if (NameIsOneOf(name, "宽度")) return number("width");
    if (NameIsOneOf(name, "行数")) return Held(item.Compare(ReadLong(ReadObject(table, "rows"), "length")));
    if (NameIsOneOf(name, "列数")) {
      ObjectPtr rows = ReadObject(table, "rows");
      const int count = ReadLong(rows, "length");
      for (int r = 0; r < count; ++r) {
        ObjectPtr row;
        try {
          Variant v = rows->get("item", {Variant(int32_t{r})});
          if (v.IsObject()) row = v.ToObject();
        } catch (const std::exception&) {
        }
        if (!item.Compare(ReadLong(ReadObject(row, "cells"), "length"))) return ItemResult::kFailed;
      }
      return ItemResult::kHeld;
    }
    return ItemResult::kUnknownName;
  };
  return TestElement("TABLE", index, args, rangeMode, ElementRows(), own);
}

// The table's own alignment or its parent's tag name; without an own
// alignment the parent's tag in the raw page text decides.
bool CWebPageMarker::TableAlignment(CQbxMarkRuleItemValue& item, const ObjectPtr& table) {
  ObjectPtr parent = ReadObject(table, "parentElement");
  if (!parent) return false;
  std::string align = ReadText(table, "align");
  std::string parentTag = ReadText(parent, "tagName");
  if (!align.empty()) return item.Compare(align.c_str()) || item.Compare(parentTag.c_str());

  std::string page;
  if (!ReadPageFile(page)) return false;
  std::string squeezed;
  squeezed.reserve(page.size());
  for (size_t i = 0; i < page.size(); ++i) {
    char c = page[i];
    if (c == '\n' || c == '\r' || c == ' ' || c == '\t') continue;
    if (page.compare(i, 4, "<br>") == 0) {
      i += 3;
      continue;
    }
    squeezed += c;
  }
  squeezed = platform::text::LowerAscii(squeezed);
  std::string tag = platform::text::LowerAscii(parentTag);
  size_t at = tag.empty() ? std::string::npos : squeezed.find(tag);
  if (at == std::string::npos) return false;
  std::string rest = squeezed.substr(std::min(squeezed.size(), at + 3));
  size_t close = rest.find('>');
  if (close == 0) return false;
  std::string tagText = close == std::string::npos ? std::string() : rest.substr(0, close);
  std::string value = item.GetRealValueString();
  bool found = ContainsIgnoringQuotes(tagText, "align=\"" + value + "\"");
  return found || item.Compare(tag.c_str());
}
