// The marquee check "字幕;屏幕" (MARQUEE), the image check "图片" and the
// video check "视频;Video" (both IMG; a clip is an IMG with a dynsrc).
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
using platform::automation::ObjectPtr;
using platform::automation::Variant;
using platform::automation::VariantType;
using ItemResult = CWebPageMarker::ItemResult;

constexpr int kThreshold = 90;
// Endless play in the video loop item. The page's "infinite" and the rule's words for it are both
// turned into this number, so they meet as equals in a plain integer comparison.
constexpr const char* kEndlessLoop = "9999999";

// The text of a VARIANT property: a 32-bit integer in decimal, else its
// text conversion.
std::string NumberText(const Variant& v) {
  // A size given as "50%" arrives as text and keeps its percent sign, which MarqueeSizeHolds looks
  // for.
  return v.type() == VariantType::kInt32 ? std::to_string(v.ToInt32()) : VariantText(v);
}

// The attribute text of the first tag opened by marker ("<FONT", "<IMG")
// in html; false when there is none or it does not close.
bool FirstTagText(const std::string& html, const char* marker, std::string& tag) {
  // The search is case-sensitive, so html has to spell the tag name in capitals, as the marker
  // does.
  size_t at = html.find(marker);
  if (at == std::string::npos) return false;
  // The copy starts behind the marker: "<FONT size=5>Hi" leaves " size=5" in tag. On either
  // failure tag keeps its old content, so callers must look at the result first.
  std::string rest = html.substr(at + std::char_traits<char>::length(marker));
  size_t close = rest.find('>');
  if (close == std::string::npos) return false;
  tag = rest.substr(0, close);
  return true;
}

// A keyword row: the keyword numbers of the element's text and of the
// value.
bool KeywordHolds(CQbxMarkRuleItemValue& item, const std::string& actual) {
  // Both words pass through the same list and only their numbers are compared, so two spellings
  // match when the list gives them one number. The item's own operator still decides. The expected
  // number goes back to text because this Compare takes its right side as text.
  CHtmlKeywordList keywords;
  int32_t a = keywords.GetLongValue(actual.c_str());
  int32_t e = keywords.GetLongValue(item.GetValueString());
  return item.Compare(a, std::to_string(e).c_str());
}

// The font of a marquee's text: its FONT parent, else the first FONT tag
// inside it.
bool MarqueeFontHolds(CQbxMarkRuleItemValue& item, const ObjectPtr& marquee, const char* member,
                      const char* attribute) {
  // Only the direct parent is looked at. If it is a FONT, its property settles the item: an empty
  // one fails, and a FONT inside the marquee is not tried.
  ObjectPtr parent = CWebPageMarker::ReadObject(marquee, "parentElement");
  if (CWebPageMarker::ReadText(parent, "tagName") == "FONT") {
    std::string t = VariantText(CWebPageMarker::ReadValue(parent, member));
    return !t.empty() && item.Compare(t.c_str());
  }
  std::string tag;
  if (!FirstTagText(CWebPageMarker::ReadText(marquee, "innerHTML"), "<FONT", tag)) return false;
  // Without a FONT parent the item is tested on markup. For the value Arial Black, the tag '
  // face="Arial Black" color=red' becomes "face=arialblackcolor=red" once lowered and stripped,
  // and "face=arialblack" is found in it.
  std::string wanted = std::string(attribute) + "=" + item.GetValueString();
  return ContainsIgnoringQuotes(platform::text::LowerAscii(tag), platform::text::LowerAscii(wanted));
}

// A marquee's width or height: percentages only against percentages.
bool MarqueeSizeHolds(CQbxMarkRuleItemValue& item, const Variant& value) {
  std::string t = NumberText(value);
  std::string e = item.GetValueString();
  // A page width of "50%" meets a rule value of "50%" as 50 against "50", while a rule value of
  // "50" fails here.
  if (!t.empty() && t.back() == '%') {
    if (e.empty() || e.back() != '%') return false;
    t.pop_back();
    e.pop_back();
  }
  // This test comes after the sign is removed, so against a percentage a value of just "%" fails
  // as well.
  if (e.empty()) return false;
  // atol gives 0 for an empty text, so a size that reads as empty is compared as 0.
  return item.Compare(static_cast<int32_t>(std::atol(t.c_str())), e.c_str());
}

// A picture's width or height: the pixels, else the attribute text of the
// first IMG tag in the picture's parent.
bool ImageSizeHolds(CQbxMarkRuleItemValue& item, const ObjectPtr& image, const char* member, const char* attribute) {
  std::string t = NumberText(CWebPageMarker::ReadValue(image, member));
  std::string e = item.GetValueString();
  // The laid-out size is tried first. An empty value skips this comparison and leaves the item to
  // the markup.
  if (!e.empty() && item.Compare(static_cast<int32_t>(std::atol(t.c_str())), e.c_str())) return true;
  std::string tag;
  std::string html = CWebPageMarker::ReadText(CWebPageMarker::ReadObject(image, "parentElement"), "innerHTML");
  if (!FirstTagText(html, "<IMG", tag)) return false;
  // This lets a rule ask for the size as written: a picture with width="50%" may measure 320
  // pixels, yet "width=50%" is found in its tag. Case is kept here, so the attribute name must be
  // in small letters in the markup.
  return ContainsIgnoringQuotes(tag, std::string(attribute) + "=" + e);
}

}  // namespace

CQbxMarkCollect CWebPageMarker::MarkMarquee(const char* rangeText, CQbxStringLinkQueue& args) {
  return MarkElements("MARQUEE", kThreshold, rangeText, args, &CWebPageMarker::TestMarqueeElement);
}

CQbxMarkCollect CWebPageMarker::MarkImage(const char* rangeText, CQbxStringLinkQueue& args) {
  return MarkElements("IMG", kThreshold, rangeText, args, &CWebPageMarker::TestImageElement);
}

// Walks the same IMG elements as MarkImage; only the element test differs. Still pictures are not
// filtered out here, but fail at the file item when their dynsrc reads empty.
CQbxMarkCollect CWebPageMarker::MarkVideo(const char* rangeText, CQbxStringLinkQueue& args) {
  return MarkElements("IMG", kThreshold, rangeText, args, &CWebPageMarker::TestVideoElement);
}

CQbxMarkCollect CWebPageMarker::TestMarqueeElement(int index, CQbxStringLinkQueue& args, bool rangeMode) {
  // Judges one rule item against one marquee. It captures nothing, so the verdict rests on the
  // item and the element alone; TestElement receives it as the part special to this tag.
  auto own = [](CQbxMarkRuleItemValue& item, const ObjectPtr& marquee) -> ItemResult {
    const char* name = item.GetNameString();
    if (NameIsOneOf(name, "字体")) return Held(MarqueeFontHolds(item, marquee, "face", "face"));
    if (NameIsOneOf(name, "字号")) return Held(MarqueeFontHolds(item, marquee, "size", "size"));
    if (NameIsOneOf(name, "颜色")) return Held(MarqueeFontHolds(item, marquee, "color", "color"));
    if (NameIsOneOf(name, "文本")) {
      std::string text = ReadText(marquee, "innerText");
      // An empty text fails before the comparison, so "!=" cannot be met by a marquee without
      // text.
      return Held(!text.empty() && item.Compare(text.c_str()));
    }
    if (NameIsOneOf(name, "方向")) return Held(KeywordHolds(item, ReadText(marquee, "direction")));
    if (NameIsOneOf(name, "速度延迟")) return Held(item.Compare(ReadLong(marquee, "scrollDelay")));
    if (NameIsOneOf(name, "速度数量")) return Held(item.Compare(ReadLong(marquee, "scrollAmount")));
    if (NameIsOneOf(name, "表现方式")) return Held(KeywordHolds(item, ReadText(marquee, "behavior")));
    if (NameIsOneOf(name, "宽度")) return Held(MarqueeSizeHolds(item, ReadValue(marquee, "width")));
    if (NameIsOneOf(name, "高度")) return Held(MarqueeSizeHolds(item, ReadValue(marquee, "height")));
    if (NameIsOneOf(name, "重复")) {
      // A marquee that repeats without end has a loop of -1, so the word 连续 is compared as -1.
      // Other values are used as written, and an empty one fails.
      std::string e = NameIsOneOf(item.GetValueString(), "连续") ? "-1" : item.GetValueString();
      return Held(!e.empty() && item.Compare(ReadLong(marquee, "loop"), e.c_str()));
    }
    if (NameIsOneOf(name, "背景色")) {
      // Both colours become numbers through the same list, so a name and a code match when the
      // list gives them the same number.
      const CHtmlColorList& colours = TheHtmlColorList();
      int32_t a = colours.GetColorValue(VariantText(ReadValue(marquee, "bgColor")).c_str());
      int32_t e = colours.GetColorValue(item.GetValueString());
      return Held(item.Compare(a, std::to_string(e).c_str()));
    }
    // "文本对齐方式" is a name the check knows but cannot test.
    return ItemResult::kUnknownName;
  };
  return TestElement("MARQUEE", index, args, rangeMode, ElementRows(), own);
}

CQbxMarkCollect CWebPageMarker::TestImageElement(int index, CQbxStringLinkQueue& args, bool rangeMode) {
  auto own = [](CQbxMarkRuleItemValue& item, const ObjectPtr& image) -> ItemResult {
    const char* name = item.GetNameString();
    if (NameIsOneOf(name, "文件;src")) {
      // A value naming just the file matches the full address ending in it.
      if (item.CodeIsEQL()) item.SetCompareCode(CompareCodeTail);
      std::string src = ReadText(image, "src");
      // The second test finds the value anywhere in the address, with quotes and blanks dropped
      // from both. A rule value written with its quotes, "images/logo.gif", thus still matches an
      // address ending in images/logo.gif.
      return Held(!src.empty() && (item.Compare(src.c_str()) || ContainsIgnoringQuotes(src, item.GetValueString())));
    }
    if (NameIsOneOf(name, "替代文字;替代文字")) {
      std::string alt = ReadText(image, "alt");
      return Held(!alt.empty() && item.Compare(alt.c_str()));
    }
    if (NameIsOneOf(name, "边框粗细")) {
      // The border may come as an integer or as text. Both end as a number: "2" gives 2, and an
      // empty or non-numeric text gives 0.
      Variant border = ReadValue(image, "border");
      int32_t n = border.type() == VariantType::kInt32 ? border.ToInt32()
                                                        : static_cast<int32_t>(std::atol(VariantText(border).c_str()));
      return Held(item.Compare(n));
    }
    if (NameIsOneOf(name, "水平间距")) return Held(item.Compare(ReadLong(image, "hspace")));
    if (NameIsOneOf(name, "垂直间距")) return Held(item.Compare(ReadLong(image, "vspace")));
    if (NameIsOneOf(name, "宽度")) return Held(ImageSizeHolds(item, image, "width", "width"));
    if (NameIsOneOf(name, "高度")) return Held(ImageSizeHolds(item, image, "height", "height"));
    if (NameIsOneOf(name, "对齐")) return Held(KeywordHolds(item, ReadText(image, "align")));
    return ItemResult::kUnknownName;
  };
  return TestElement("IMG", index, args, rangeMode, ElementRows(), own);
}

CQbxMarkCollect CWebPageMarker::TestVideoElement(int index, CQbxStringLinkQueue& args, bool rangeMode) {
  auto own = [](CQbxMarkRuleItemValue& item, const ObjectPtr& clip) -> ItemResult {
    const char* name = item.GetNameString();
    if (NameIsOneOf(name, "文件;src;dynsrc")) {
      // The operator has to change before Compare runs: "==" then asks only that the address ends
      // in the value, so a bare file name is enough. Other operators stay as the rule wrote them.
      if (item.CodeIsEQL()) item.SetCompareCode(CompareCodeTail);
      std::string dynsrc = ReadText(clip, "dynsrc");
      return Held(!dynsrc.empty() && item.Compare(dynsrc.c_str()));
    }
    if (NameIsOneOf(name, "替代文字;替代文字")) {
      std::string alt = ReadText(clip, "alt");
      return Held(!alt.empty() && item.Compare(alt.c_str()));
    }
    if (NameIsOneOf(name, "边框粗细")) {
      Variant border = ReadValue(clip, "border");
      int32_t n = border.type() == VariantType::kInt32 ? border.ToInt32()
                                                        : static_cast<int32_t>(std::atol(VariantText(border).c_str()));
      return Held(item.Compare(n));
    }
    if (NameIsOneOf(name, "水平间距")) return Held(item.Compare(ReadLong(clip, "hspace")));
    if (NameIsOneOf(name, "垂直间距")) return Held(item.Compare(ReadLong(clip, "vspace")));
    if (NameIsOneOf(name, "宽度") || NameIsOneOf(name, "高度")) {
      // A clip is judged by its property alone, with no second look at the markup as
      // ImageSizeHolds has. atol stops at the first non-digit, so "320px" counts as 320.
      std::string w = NumberText(ReadValue(clip, NameIsOneOf(name, "宽度") ? "width" : "height"));
      std::string v = item.GetValueString();
      return Held(!v.empty() && item.Compare(static_cast<int32_t>(std::atol(w.c_str())), v.c_str()));
    }
    if (NameIsOneOf(name, "对齐")) return Held(KeywordHolds(item, ReadText(clip, "align")));
    if (NameIsOneOf(name, "循环次数;循环;Loop")) {
      std::string t = VariantText(ReadValue(clip, "loop"));
      std::string v = item.GetValueString();
      // With 不限 in the rule and "infinite" on the page, both sides become 9999999 and are equal. A
      // page loop of "3" stays 3 and fails against that, but meets a rule value of "3".
      if (NameIsOneOf(v.c_str(), "不限;继续;-1")) v = kEndlessLoop;
      long n = platform::text::EqualsNoCase(t, "infinite") ? std::atol(kEndlessLoop) : std::atol(t.c_str());
      return Held(!v.empty() && item.Compare(static_cast<int32_t>(n), v.c_str()));
    }
    if (NameIsOneOf(name, "播放;start")) return Held(KeywordHolds(item, ReadText(clip, "start")));
    // "循环延迟" is a name the check knows but cannot test.
    return ItemResult::kUnknownName;
  };
  // The tag and index must name the same kind of element that MarkVideo walks, so "IMG" here and
  // there have to change together.
  return TestElement("IMG", index, args, rangeMode, ElementRows(), own);
}
