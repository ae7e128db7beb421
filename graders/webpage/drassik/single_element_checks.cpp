// Four element checks on single elements of the page: the animation
// "动画D" (EMBED), the horizontal line "水平线" (HR), the style sheet
// "样式表" (STYLE) and the script "脚本" (SCRIPT).
#include <cstdlib>
#include <string>

#include "graders/webpage/drassik/check_support.h"
#include "graders/webpage/drassik/html_lists.h"
#include "graders/webpage/drassik/web_page_marker.h"
#include "platform/text/text.h"

namespace {

using drassik::ExpectedFlag;
using drassik::Held;
using drassik::VariantText;
using platform::automation::Variant;
using ItemResult = CWebPageMarker::ItemResult;

// Checks EMBED, HR, STYLE and SCRIPT elements. For each kind a Mark method passes the tag and a
// matching Test method to MarkElements, and the Test method gives TestElement a lambda that judges
// one item against one element. The lambda picks the property by the item's name and answers held,
// failed or unknown; TestElement receives that answer together with the ElementRows settings.
constexpr int kSingleElementThreshold = 90;

// Cuts blanks at both ends and gives an empty string when nothing else is there; without the early
// return, substr would throw on npos.
std::string Trimmed(const std::string& s) {
  const char* blanks = " \t\r\n\v\f";
  size_t first = s.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  size_t last = s.find_last_not_of(blanks);
  return s.substr(first, last - first + 1);
}

}  // namespace

// The tag is named again in TestEmbedElement, so a change here needs the same change there; the
// three methods below are paired in the same way.
CQbxMarkCollect CWebPageMarker::MarkAnimation(const char* rangeText, CQbxStringLinkQueue& args) {
  return MarkElements("EMBED", kSingleElementThreshold, rangeText, args, &CWebPageMarker::TestEmbedElement);
}

CQbxMarkCollect CWebPageMarker::MarkHorizontalLine(const char* rangeText, CQbxStringLinkQueue& args) {
  return MarkElements("HR", kSingleElementThreshold, rangeText, args, &CWebPageMarker::TestHrElement);
}

CQbxMarkCollect CWebPageMarker::MarkStyleSheet(const char* rangeText, CQbxStringLinkQueue& args) {
  return MarkElements("STYLE", kSingleElementThreshold, rangeText, args, &CWebPageMarker::TestStyleElement);
}

CQbxMarkCollect CWebPageMarker::MarkScript(const char* rangeText, CQbxStringLinkQueue& args) {
  return MarkElements("SCRIPT", kSingleElementThreshold, rangeText, args, &CWebPageMarker::TestScriptElement);
}

CQbxMarkCollect CWebPageMarker::TestEmbedElement(int index, CQbxStringLinkQueue& args, bool rangeMode) {
  auto own = [](CQbxMarkRuleItemValue& item, const ObjectPtr& embed) -> ItemResult {
    const char* name = item.GetNameString();
    if (NameIsOneOf(name, "文件;src")) {
      std::string src = ReadText(embed, "src");
      // Without an address the item fails before any comparison, so even an operator such as !=
      // cannot hold on a missing src.
      if (src.empty()) return ItemResult::kFailed;
      // A value naming just the file matches the full address ending in it.
      if (item.CodeIsEQL()) item.SetCompareCode(CompareCodeTail);
      return Held(item.Compare(src.c_str()));
    }
    if (NameIsOneOf(name, "透明设置")) {
      ObjectPtr parent = ReadObject(embed, "parentElement");
      if (!parent) return ItemResult::kFailed;
      // The parent's inner HTML contains the EMBED tag with its attributes, which the element's
      // own inner HTML would not. The first "wmode=" found there, in exactly this letter case, is
      // the one used.
      std::string html = ReadText(parent, "innerHTML");
      size_t at = html.find("wmode=");
      if (at == std::string::npos) return ItemResult::kFailed;
      std::string mode;
      // Skips the six characters of "wmode=" and keeps all the markup after it, less the double
      // quotes. From wmode="transparent" width=9> this leaves: transparent width=9>
      for (char c : html.substr(at + 6))
        if (c != '"') mode += c;
      mode = platform::text::LowerAscii(Trimmed(mode));
      std::string wanted = platform::text::LowerAscii(item.GetRealValueString());
      // Only the start is compared, since the rest of the markup still follows the mode. The
      // item's operator is not used.
      return Held(mode.compare(0, wanted.size(), wanted) == 0);
    }
    if (NameIsOneOf(name, "高度;Height"))
      return Held(item.Compare(VariantText(ReadValue(embed, "height")).c_str()));
    if (NameIsOneOf(name, "宽度;Width"))
      return Held(item.Compare(VariantText(ReadValue(embed, "width")).c_str()));
    return ItemResult::kUnknownName;
  };
  ElementRows rows;
  // Unknown names do not add to the lost count for animations; the other three checks keep the
  // default settings.
  rows.unknownAddsLost = false;
  return TestElement("EMBED", index, args, rangeMode, rows, own);
}

CQbxMarkCollect CWebPageMarker::TestHrElement(int index, CQbxStringLinkQueue& args, bool rangeMode) {
  // The lambda holds this list by reference, so it has to live until TestElement returns.
  CHtmlKeywordList keywords;
  auto own = [&keywords](CQbxMarkRuleItemValue& item, const ObjectPtr& line) -> ItemResult {
    const char* name = item.GetNameString();
    if (NameIsOneOf(name, "对齐")) {
      int32_t actual = keywords.GetLongValue(ReadText(line, "align").c_str());
      int32_t expected = keywords.GetLongValue(item.GetRealValueString());
      return Held(item.Compare(actual, std::to_string(expected).c_str()));
    }
    if (NameIsOneOf(name, "颜色")) {
      const CHtmlColorList& colours = TheHtmlColorList();
      // Colours are compared as numbers, but here through the item's operator, unlike the page
      // colours, where only equality counts.
      int32_t actual = colours.GetColorValue(VariantText(ReadValue(line, "color")).c_str());
      int32_t expected = colours.GetColorValue(item.GetRealValueString());
      return Held(item.Compare(actual, std::to_string(expected).c_str()));
    }
    if (NameIsOneOf(name, "实线;无阴影")) {
      Variant shade = ReadValue(line, "noShade");
      // Only a boolean true counts as no shade; a missing value or one of another type reads as
      // "0".
      const char* actual = shade.type() == platform::automation::VariantType::kBool && shade.ToBool() ? "1" : "0";
      // Only the exact text "真" means true here.
      const char* expected = std::string(item.GetRealValueString()) == "真" ? "1" : "0";
      return Held(item.Compare(expected, actual));
    }
    if (NameIsOneOf(name, "宽度")) {
      Variant width = ReadValue(line, "width");
      // The width may arrive as a number or as text. Text is kept as it is, so a percent sign
      // reaches the comparison.
      std::string actual = width.type() == platform::automation::VariantType::kInt32 ? std::to_string(width.ToInt32()) : VariantText(width);
      // An empty side fails at once, so a line without a width cannot satisfy any operator.
      if (actual.empty() || std::string(item.GetRealValueString()).empty()) return ItemResult::kFailed;
      return Held(item.Compare(actual.c_str()));
    }
    if (NameIsOneOf(name, "高度")) {
      Variant size = ReadValue(line, "size");
      // The height of a line is its size attribute. Text without a leading number counts as 0, so
      // such a line is still compared and does not fail outright.
      int32_t actual = size.type() == platform::automation::VariantType::kInt32 ? size.ToInt32() : static_cast<int32_t>(std::atol(VariantText(size).c_str()));
      return Held(item.Compare(actual));
    }
    return ItemResult::kUnknownName;
  };
  return TestElement("HR", index, args, rangeMode, ElementRows(), own);
}

CQbxMarkCollect CWebPageMarker::TestStyleElement(int index, CQbxStringLinkQueue& args, bool rangeMode) {
  auto own = [](CQbxMarkRuleItemValue& item, const ObjectPtr& style) -> ItemResult {
    if (NameIsOneOf(item.GetNameString(), "文本")) {
      std::string text = ReadText(style, "innerHTML");
      // An empty style sheet fails whatever the operator is.
      return Held(!text.empty() && item.Compare(text.c_str()));
    }
    return ItemResult::kUnknownName;
  };
  return TestElement("STYLE", index, args, rangeMode, ElementRows(), own);
}

CQbxMarkCollect CWebPageMarker::TestScriptElement(int index, CQbxStringLinkQueue& args, bool rangeMode) {
  auto own = [](CQbxMarkRuleItemValue& item, const ObjectPtr& script) -> ItemResult {
    const char* name = item.GetNameString();
    // Turns the language question into 1 or 0 and compares that with the flag the rule expects.
    // The type must equal one of the two spellings exactly, letter case included, so a script
    // without a type attribute counts as 0 for both languages.
    auto typeIs = [&](const char* a, const char* b) {
      std::string type = ReadText(script, "type");
      int32_t actual = type == a || type == b ? 1 : 0;
      return Held(item.Compare(actual, ExpectedFlag(item)));
    };
    if (NameIsOneOf(name, "javascript;js")) return typeIs("text/JavaScript", "text/javascript");
    if (NameIsOneOf(name, "vbscript;vbs")) return typeIs("text/VBScript", "text/vbScript");
    if (NameIsOneOf(name, "文本")) {
      std::string text = ReadText(script, "innerHTML");
      // As with style sheets, a script with no inline text, for instance one that only names a
      // src, fails here.
      return Held(!text.empty() && item.Compare(text.c_str()));
    }
    return ItemResult::kUnknownName;
  };
  return TestElement("SCRIPT", index, args, rangeMode, ElementRows(), own);
}
