// The font check "字体;文字": the font of a text interval (a FONT element's
// whole text) or of a paragraph (the first P the range describes), through
// a style rule of a SPAN's class, FONT attributes, or the style elements B,
// I, U, STRONG and EM. A text's face, size and colour are what the nearest
// FONT around it that writes each says: LibreOffice nests one FONT per
// attribute, and wraps the text in a SPAN that only names its language.
#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/lextorn/mark_rule_text_line.h"
#include "graders/webpage/drassik/check_support.h"
#include "graders/webpage/drassik/html_lists.h"
#include "graders/webpage/drassik/web_page_marker.h"
#include "platform/text/text.h"

namespace {

using drassik::VariantText;
using platform::automation::ObjectPtr;

constexpr int kParagraphThreshold = 95;
constexpr int kArgumentThreshold = 95;
constexpr const char* kOnlyOneText = "在《字体》区间范围中，只能使用一个属性名为 “文字”的范围参数";
constexpr const char* kOnlyParagraphOrInterval = "在《字体》范围中，只能使用段落或区间";

CQbxMarkCollect Failure() {
  CQbxMarkCollect f;
  f.AddTotal(1);
  f.AddLost(1);
  return f;
}

// Every blank removed (control bytes and the full-width blank too).
std::string WithoutBlanks(const std::string& s) {
  CQbxStringLinkQueue q;
  const char* r = q.TrimBlankAll(s.c_str(), false);
  return r ? r : "";
}

// The tag a style argument selects, or null.
const char* StyleTag(const char* name) {
  if (NameIsOneOf(name, "加粗")) return "B";
  if (NameIsOneOf(name, "倾斜")) return "I";
  if (NameIsOneOf(name, "下划线")) return "U";
  if (NameIsOneOf(name, "DW加粗")) return "STRONG";
  if (NameIsOneOf(name, "DW倾斜")) return "EM";
  return nullptr;
}

const char* FontMember(const char* name) {
  if (NameIsOneOf(name, "字体;FontName")) return "face";
  if (NameIsOneOf(name, "字号;FontSize")) return "size";
  if (NameIsOneOf(name, "颜色;FontColor")) return "color";
  return nullptr;
}

// A FONT attribute against the argument: the face as text, the size as a
// whole number, the colour as a colour number.
bool FontAttributeHolds(CQbxMarkRuleItemValue& item, const char* member, const ObjectPtr& font) {
  std::string actual = VariantText(CWebPageMarker::ReadValue(font, member));
  if (std::string(member) == "face") return !actual.empty() && item.Compare(actual.c_str());
  if (std::string(member) == "size") return item.Compare(static_cast<int32_t>(std::atol(actual.c_str())));
  const CHtmlColorList& colours = TheHtmlColorList();
  std::string expected = std::to_string(colours.GetColorValue(item.GetValueString()));
  return item.Compare(colours.GetColorValue(actual.c_str()), expected.c_str());
}

// The FONT whose attribute member applies to the text inside font: font
// itself or its nearest FONT ancestor that writes the attribute; font when
// none does.
ObjectPtr FontSetting(const ObjectPtr& font, const char* member) {
  for (ObjectPtr e = font; e; e = CWebPageMarker::ReadObject(e, "parentElement"))
    if (CWebPageMarker::ReadText(e, "tagName") == "FONT" &&
        !VariantText(CWebPageMarker::ReadValue(e, member)).empty())
      return e;
  return font;
}

// A SPAN with neither a class nor a style formats nothing.
bool FormatsText(const ObjectPtr& span) {
  return !CWebPageMarker::ReadText(span, "className").empty() ||
         !CWebPageMarker::ReadText(CWebPageMarker::ReadObject(span, "style"), "cssText").empty();
}

// Of the FONT elements that pass holds, those inside no other that does:
// the ones nearest the text.
template <typename Holds>
std::vector<ObjectPtr> InnermostFonts(const ObjectPtr& fonts, const Holds& holds) {
  std::vector<ObjectPtr> holding;
  for (int i = 0, count = CWebPageMarker::ReadLong(fonts, "length"); i < count; ++i)
    if (ObjectPtr font = drassik::ItemAt(fonts, i); holds(font)) holding.push_back(font);
  std::set<int32_t> outer;
  for (const ObjectPtr& font : holding)
    for (ObjectPtr e = CWebPageMarker::ReadObject(font, "parentElement"); e;
         e = CWebPageMarker::ReadObject(e, "parentElement"))
      if (CWebPageMarker::ReadText(e, "tagName") == "FONT") outer.insert(CWebPageMarker::ReadLong(e, "sourceIndex"));
  std::vector<ObjectPtr> innermost;
  for (const ObjectPtr& font : holding)
    if (!outer.count(CWebPageMarker::ReadLong(font, "sourceIndex"))) innermost.push_back(font);
  return innermost;
}

}  // namespace

int CWebPageMarker::GetElementTexts(const ObjectPtr& collection, CQbxStringLinkQueue& texts) {
  texts.Clear();
  for (const std::string& t : ElementTexts(collection)) texts.AppendItem(t.c_str());
  return texts.GetCount();
}

std::vector<std::string> CWebPageMarker::ElementTexts(const ObjectPtr& collection) {
  std::vector<std::string> texts;
  const int n = ReadLong(collection, "length");
  texts.reserve(static_cast<size_t>(std::max(n, 0)));
  for (int i = 0; i < n; ++i) texts.push_back(ReadText(drassik::ItemAt(collection, i), "innerText"));
  return texts;
}

std::pair<int, int> CWebPageMarker::FindTextRun(CQbxStringLinkQueue& texts, const char* text) {
  std::vector<std::string> copied;
  const int n = texts.GetCount();
  copied.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) copied.emplace_back(texts.GetItem(i) ? texts.GetItem(i) : "");
  return FindTextRun(copied, text);
}

std::pair<int, int> CWebPageMarker::FindTextRun(const std::vector<std::string>& texts, const char* text) {
  const int n = static_cast<int>(texts.size());
  const std::string wanted = WithoutBlanks(text ? text : "");
  if (n == 0) return {-1, -1};
  // Each text without its blanks, once. Joining those is the same as
  // removing the blanks of the joined texts unless a double-byte character
  // or a CR LF could run across two texts (a text ending in a lead byte or
  // a CR); such lists take the long way. A CR LF inside one text is one
  // character, wherever it is.
  std::string joined;
  std::vector<size_t> offset(static_cast<size_t>(n) + 1, 0);
  bool separable = true;
  for (int i = 0; i < n && separable; ++i) {
    const std::string& t = texts[static_cast<size_t>(i)];
    const char* p = t.c_str();
    const char* end = p + t.size();
    while (p < end) {
      if ((*p == '\r' || static_cast<unsigned char>(*p) >= 0x80) && p + 1 >= end) {
        separable = false;
        break;
      }
      const char* next = p + (CQbxStringLinkQueue::IsDoubleChar(p) ? 2 : 1);
      if (!CQbxStringLinkQueue::IsBlankChar(p, false)) joined.append(p, next);
      p = next;
    }
    offset[static_cast<size_t>(i) + 1] = joined.size();
  }
  if (separable) {
    // The run starts in the text where the last occurrence begins and ends
    // in the first text that completes the first occurrence from there.
    const size_t last = joined.rfind(wanted);
    if (last == std::string::npos) return {-1, -1};
    int start = n - 1;
    while (start > 0 && offset[static_cast<size_t>(start)] > last) --start;
    const size_t done = joined.find(wanted, offset[static_cast<size_t>(start)]) + wanted.size();
    int e = start;
    while (e < n - 1 && offset[static_cast<size_t>(e) + 1] < done) ++e;
    return {start, e};
  }
  auto join = [&texts](int first, int last) {
    std::string s;
    for (int i = first; i <= last; ++i) s += texts[static_cast<size_t>(i)];
    return WithoutBlanks(s);
  };
  if (join(0, n - 1).find(wanted) == std::string::npos) return {-1, -1};
  int start = 0;
  for (int s = n - 1; s >= 0; --s)
    if (join(s, n - 1).find(wanted) != std::string::npos) {
      start = s;
      break;
    }
  for (int e = start; e < n; ++e)
    if (join(start, e).find(wanted) != std::string::npos) return {start, e};
  return {-1, -1};
}

std::pair<int, int> CWebPageMarker::FindElementRun(const ObjectPtr& collection, const char* text) {
  return FindTextRun(ElementTexts(collection), text);
}

CQbxMarkCollect CWebPageMarker::MarkFont(const char* rangeText, CQbxStringLinkQueue& args) {
  if (!m_bPageLoaded) return Failure();
  CQbxStringLinkQueue rangeArgs;
  CQbxMarkRuleTextLine::SpliteArgument(rangeArgs, rangeText);
  ObjectPtr fonts = TagCollection("FONT");
  if (NameIsOneOf(m_RangeName.c_str(), "文字区间;区间")) {
    if (rangeArgs.GetCount() > 1) {
      ReportMessage(kOnlyOneText);
      return Failure();
    }
    CQbxMarkRuleItemValue interval;
    interval.SetItem(rangeArgs.GetCount() ? rangeArgs.GetItem(0) : "");
    if (!NameIsOneOf(interval.GetNameString(), "文字;文本;Text")) {
      ReportMessage(kOnlyOneText);
      return Failure();
    }
    const std::string wanted = interval.GetRealValueString();
    bool found = false;
    const int n = ReadLong(fonts, "length");
    for (int i = 0; i < n && !found; ++i) {
      std::string t;
      for (char c : ReadText(drassik::ItemAt(fonts, i), "innerText"))
        if (c != '\n' && c != '\r' && c != ' ') t += c;
      found = t == wanted;
    }
    if (!found) {
      CQbxMarkCollect none;
      none.AddTotal(1);
      return none;
    }
    return MarkFontInInterval(interval, args);
  }
  if (NameIsOneOf(m_RangeName.c_str(), "段落范围;段落")) {
    ObjectPtr paragraphs = TagCollection("P");
    const int n = ReadLong(paragraphs, "length");
    for (int i = 0; i < n; ++i) {
      if (TestParagraphElement(i, rangeArgs, true).GetCompletePercent() < kParagraphThreshold) continue;
      CQbxMarkRuleItemValue paragraph;
      paragraph.SetItem(("Text==" + ReadText(drassik::ItemAt(paragraphs, i), "innerText")).c_str());
      return MarkFontInParagraph(paragraph, args);
    }
    CQbxMarkCollect none;
    none.AddTotal(args.GetCount());
    return none;
  }
  ReportMessage(kOnlyParagraphOrInterval);
  return Failure();
}

CQbxMarkCollect CWebPageMarker::MarkFontInInterval(CQbxMarkRuleItemValue& interval, CQbxStringLinkQueue& args) {
  CQbxMarkCollect counter;
  const int n = args.GetCount();
  counter.AddTotal(n);
  if (!m_bPageLoaded) {
    counter.AddTotal(1);
    return counter;
  }
  const std::string text = interval.GetRealValueString();
  m_AllElements = ReadObject(m_Document, "all");
  auto holds = [&text](const ObjectPtr& e) { return ContainsIgnoringQuotes(ReadText(e, "innerText"), text); };
  auto tagged = [this](const char* tag) -> ObjectPtr {
    try {
      return m_AllElements ? m_AllElements->call("tags", {platform::automation::Variant(tag)}).ToObject() : nullptr;
    } catch (const std::exception&) {
      return nullptr;
    }
  };
  ObjectPtr span;
  ObjectPtr spans = tagged("SPAN");
  for (int i = 0, count = ReadLong(spans, "length"); i < count && !span; ++i)
    if (ObjectPtr s = drassik::ItemAt(spans, i); holds(s) && FormatsText(s)) span = s;
  for (int k = 0; k < n; ++k) {
    CQbxMarkRuleItemValue item;
    item.SetItem(args.GetItem(k));
    const char* name = item.GetNameString();
    const std::string v = item.GetValueString();
    if (span) {
      // The rule of the span's class in the last STYLE element of the page.
      const std::string cls = ReadText(span, "className");
      std::string rule;
      for (int i = 0, count = ReadLong(m_AllElements, "length"); i < count; ++i) {
        ObjectPtr e = drassik::ItemAt(m_AllElements, i);
        if (ReadText(e, "tagName") != "STYLE") continue;
        rule = ReadText(e, "innerHTML");
        size_t at = rule.find(cls);
        if (at == std::string::npos) {
          rule.clear();
        } else {
          size_t close = rule.find('}', at);
          rule = close == std::string::npos ? std::string() : rule.substr(at, close - at);
        }
      }
      rule = platform::text::LowerAscii(rule);
      const std::string lv = platform::text::LowerAscii(v);
      bool held = false;
      if (NameIsOneOf(name, "字体;FontName") || NameIsOneOf(name, "颜色;FontColor")) {
        held = rule.find(lv) != std::string::npos;
      } else if (NameIsOneOf(name, "字号;FontSize")) {
        size_t at = rule.find("font-size");
        size_t semi = at == std::string::npos ? std::string::npos : rule.find(';', at + 9);
        if (semi != std::string::npos) {
          std::string size = rule.substr(at + 10, semi > at + 10 ? semi - at - 10 : 0);
          const char* blanks = " \t\r\n";
          size_t a = size.find_first_not_of(blanks), b = size.find_last_not_of(blanks);
          held = (a == std::string::npos ? std::string() : size.substr(a, b - a + 1)) == lv;
        }
      } else if (NameIsOneOf(name, "DW加粗") || NameIsOneOf(name, "DW倾斜")) {
        bool has = rule.find(NameIsOneOf(name, "DW加粗") ? "bold" : "italic") != std::string::npos;
        held = item.Compare(has ? "true" : "false");
      }
      if (held) counter.AddOk(1);
      continue;
    }
    if (const char* member = FontMember(name)) {
      for (const ObjectPtr& font : InnermostFonts(tagged("FONT"), holds))
        if (FontAttributeHolds(item, member, FontSetting(font, member))) counter.AddOk(1);
    } else if (const char* tag = StyleTag(name)) {
      std::string expected = NameIsOneOf(name, "加粗") ? platform::text::LowerAscii(v) : v;
      ObjectPtr elements = tagged(tag);
      for (int i = 0, count = ReadLong(elements, "length"); i < count; ++i) {
        bool has = holds(drassik::ItemAt(elements, i));
        if ((has && expected == "true") || (!has && expected == "false")) counter.AddOk(1);
      }
    }
  }
  m_AllElements.reset();
  return counter;
}

CQbxMarkCollect CWebPageMarker::MarkFontInParagraph(CQbxMarkRuleItemValue& paragraph, CQbxStringLinkQueue& args) {
  CQbxMarkCollect counter;
  const int n = args.GetCount();
  counter.AddTotal(n);
  if (!m_bPageLoaded) {
    counter.AddTotal(1);
    return counter;
  }
  m_AllElements = ReadObject(m_Document, "all");
  const std::string text = paragraph.GetValueString();
  for (int k = 0; k < n; ++k) {
    CQbxMarkRuleItemValue item;
    item.SetItem(args.GetItem(k));
    const char* name = item.GetNameString();
    CQbxMarkCollect one;
    one.AddTotal(1);
    const char* member = FontMember(name);
    const char* tag = member ? "FONT" : StyleTag(name);
    if (!tag) {
      counter.AddLost(1);
      continue;
    }
    ObjectPtr elements;
    try {
      elements = m_AllElements ? m_AllElements->call("tags", {platform::automation::Variant(tag)}).ToObject() : nullptr;
    } catch (const std::exception&) {
    }
    std::pair<int, int> run = FindElementRun(elements, text.c_str());
    if (run.first >= 0) {
      ObjectPtr last = drassik::ItemAt(elements, run.second);
      bool held = false;
      if (member) {
        held = FontAttributeHolds(item, member, FontSetting(last, member));
      } else {
        std::string t = ReadText(last, "innerText");
        int32_t actual = !t.empty() && paragraph.Compare(t.c_str()) ? 1 : 0;
        // This test's true is "T", "真" or "true"; "存在" is not one.
        held = item.Compare(actual, NameIsOneOf(item.GetRealValueString(), "T;真;true") ? "1" : "0");
      }
      if (held) one.AddOk(1);
    }
    if (one.GetCompletePercent() >= kArgumentThreshold) counter.AddOk(1);
  }
  return counter;
}
