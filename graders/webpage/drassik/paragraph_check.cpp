// The paragraph format check "段落;段落格式": alignment, indents, spacing
// and line height of one P element, the sizes read from its inline style.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "graders/webpage/drassik/check_support.h"
#include "graders/webpage/drassik/html_lists.h"
#include "graders/webpage/drassik/web_page_marker.h"
#include "platform/text/text.h"

namespace {

using drassik::Held;
using drassik::VariantText;
using platform::automation::ObjectPtr;
using ItemResult = CWebPageMarker::ItemResult;

// Checks the format of P elements. MarkParagraph passes the tag and TestParagraphElement to
// MarkElements; that method in turn gives TestElement a lambda that judges one item by its name
// and answers held, failed or unknown. Lengths are compared in two steps, first the unit through
// SameLengthUnit and then the bare number, and no unit is ever converted into another.
constexpr int kParagraphThreshold = 90;

std::string Trim(const std::string& s) {
  const char* blanks = " \t\r\n";
  size_t first = s.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// atof drops whatever follows the number, so "3px" becomes "3.00" and "150%" becomes "150.00";
// text without a leading number becomes "0.00".
std::string TwoDecimals(const std::string& v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", std::atof(v.c_str()));
  return buffer;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// A bare number counts as px, so " 10 " and "10px" agree. The first listed unit that ends either
// side decides: 1cm against 1厘米 is false at "cm", since only one side has it. Units outside the
// list, such as pt or em, and empty text give false even when both sides are identical.
bool CWebPageMarker::SameLengthUnit(const char* actual, const char* expected) {
  auto normal = [](const char* text) {
    std::string s = Trim(text ? text : "");
    if (!s.empty() && s.back() >= '0' && s.back() <= '9') s += "px";
    return platform::text::UpperAscii(s);
  };
  const std::string a = normal(actual), e = normal(expected);
  for (const char* unit : {"cm", "厘米", "px", "mm"}) {
    const std::string u = platform::text::UpperAscii(unit);
    const bool ea = EndsWith(a, u), ee = EndsWith(e, u);
    if (ea && ee) return true;
    if (ea != ee) return false;
  }
  return false;
}

CQbxMarkCollect CWebPageMarker::MarkParagraph(const char* rangeText, CQbxStringLinkQueue& args) {
  return MarkElements("P", kParagraphThreshold, rangeText, args, &CWebPageMarker::TestParagraphElement);
}

CQbxMarkCollect CWebPageMarker::TestParagraphElement(int index, CQbxStringLinkQueue& args, bool rangeMode) {
  auto own = [this](CQbxMarkRuleItemValue& item, const ObjectPtr& paragraph) -> ItemResult {
    const char* name = item.GetNameString();
    const std::string value = item.GetValueString();
    ObjectPtr style = ReadObject(paragraph, "style");
    auto styleText = [&](const char* member) { return VariantText(ReadValue(style, member)); };
    auto margin = [&](const char* member) {
      std::string t = styleText(member);
      return Held(SameLengthUnit(t.c_str(), value.c_str()) && item.Compare(std::atof(t.c_str())));
    };
    if (NameIsOneOf(name, "对齐")) {
      CHtmlKeywordList keywords;
      // Both spellings are looked up as keyword numbers, so center and 居中对齐 agree; the item's
      // operator then works on those numbers.
      int32_t a = keywords.GetLongValue(ReadText(paragraph, "align").c_str());
      int32_t e = keywords.GetLongValue(item.GetRealValueString());
      return Held(item.Compare(a, std::to_string(e).c_str()));
    }
    // Only the value is passed on, so the item's operator plays no part in this branch.
    if (NameIsOneOf(name, "首行缩进;缩进首行")) return Held(drassik::FirstLineIndentHolds(*this, paragraph, value));
    if (NameIsOneOf(name, "文本前缩进;文本之前缩进;缩进文本之前;左边距")) return margin("marginLeft");
    if (NameIsOneOf(name, "文本后缩进;文本之后缩进;缩进文本之后;右边距")) return margin("marginRight");
    if (NameIsOneOf(name, "段前间距;上边距")) return margin("marginTop");
    if (NameIsOneOf(name, "段后间距;下边距")) return margin("marginBottom");
    if (NameIsOneOf(name, "单字间距;字间距")) {
      std::string t = styleText("letterSpacing");
      if (!SameLengthUnit(t.c_str(), value.c_str())) return ItemResult::kFailed;
      return Held(item.Compare(std::atof(t.c_str()), TwoDecimals(Trim(value)).c_str()));
    }
    if (NameIsOneOf(name, "行间距;行距")) {
      std::string t = styleText("lineHeight");
      std::string v = Trim(value);
      // The spacing words become percentages before the unit test below, so 双倍 is judged exactly
      // like 200%.
      if (NameIsOneOf(v.c_str(), "1.5倍;1.5倍行距")) v = "150%";
      if (NameIsOneOf(v.c_str(), "双倍;双倍行距")) v = "200%";
      if (NameIsOneOf(v.c_str(), "单倍;单倍行距")) v = "100%";
      // Percent matches only percent: 200% against 双倍 compares 200 with "200.00", but a written
      // line height of 1.5 against 150% fails. With no percent on either side the length units
      // must agree, so 18 matches 18px.
      const bool pt = EndsWith(t, "%"), pv = EndsWith(v, "%");
      if (pt && pv) {
        t.pop_back();
        v.pop_back();
      } else if (pt != pv || !SameLengthUnit(t.c_str(), value.c_str())) {
        return ItemResult::kFailed;
      }
      return Held(item.Compare(std::atof(t.c_str()), TwoDecimals(v).c_str()));
    }
    return ItemResult::kUnknownName;
  };
  return TestElement("P", index, args, rangeMode, ElementRows(), own);
}
