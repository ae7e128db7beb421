// The page-properties check "网页": title, background picture, margins,
// page colours and background sound, read from the document and its BODY.
#include <cstdlib>
#include <string>

#include "graders/webpage/drassik/check_support.h"
#include "graders/webpage/drassik/html_lists.h"
#include "graders/webpage/drassik/web_page_marker.h"
#include "platform/text/text.h"

namespace {

using drassik::VariantText;
using platform::automation::Variant;

// Grades the rule items that concern the page as a whole. Each item adds one to the total and,
// when its name is known and the page's value satisfies it, one to the OK count. Values are read
// from the document, its body or the first BGSOUND element, turned into text and mostly handed to
// the item's own comparison. An unknown name is a plain miss and adds nothing to the lost count.
constexpr const char* kEndlessLoop = "9999999";

}  // namespace

CQbxMarkCollect CWebPageMarker::MarkPageProperties(CQbxStringLinkQueue& args) {
  CQbxMarkCollect counter;
  const CHtmlColorList colours;
  for (int k = 0; k < args.GetCount(); ++k) {
    counter.AddTotal(1);
    CQbxMarkRuleItemValue item;
    item.SetItem(args.GetItem(k));
    const char* name = item.GetNameString();
    bool held = false;
    try {
      auto margin = [&](const char* member) {
        // A margin the page does not write stays empty and fails, so it cannot pass as 0. atol
        // stops at the first character that is no digit, so "20px" compares as 20.
        std::string t = VariantText(ReadValue(ReadObject(m_Document, "body"), member));
        return !t.empty() && item.Compare(static_cast<int32_t>(std::atol(t.c_str())));
      };
      // Only equal colour numbers count; the operator is not used.
      auto colour = [&](const char* member) {
        std::string t = VariantText(ReadValue(m_Document, member));
        // Both sides become numbers first, so 白色 in the rule equals #FFFFFF on the page.
        return colours.GetColorValue(t.c_str()) == colours.GetColorValue(item.GetValueString());
      };
      auto sound = [&]() -> ObjectPtr {
        ObjectPtr sounds = TagCollection("BGSOUND");
        if (!sounds || ReadLong(sounds, "length") <= 0) return nullptr;
        // Item 0 means that the first BGSOUND decides, however many there are.
        Variant v = sounds->get("item", {Variant(int32_t{0}), Variant(int32_t{0})});
        return v.IsObject() ? v.ToObject() : nullptr;
      };
      if (NameIsOneOf(name, "标题")) {
        std::string title = ReadText(m_Document, "title");
        held = !title.empty() && item.Compare(title.c_str());
      } else if (NameIsOneOf(name, "背景图片")) {
        std::string text = ReadText(ReadObject(m_Document, "body"), "background");
        // Part of the address is enough: bg.gif holds for images/bg.gif. Otherwise the item's
        // operator is tried on the whole address. Letter case counts here, unlike in the sound
        // file branch.
        held = !text.empty() && (ContainsIgnoringQuotes(text, item.GetRealValueString()) || item.Compare(text.c_str()));
      } else if (NameIsOneOf(name, "左边距")) {
        held = margin("leftMargin");
      } else if (NameIsOneOf(name, "上边距")) {
        held = margin("topMargin");
      } else if (NameIsOneOf(name, "右边距")) {
        held = margin("rightMargin");
      } else if (NameIsOneOf(name, "下边距")) {
        held = margin("bottomMargin");
      } else if (NameIsOneOf(name, "背景色")) {
        held = colour("bgColor");
      } else if (NameIsOneOf(name, "文本色")) {
        held = colour("fgColor");
      } else if (NameIsOneOf(name, "超链接色")) {
        held = colour("linkColor");
      } else if (NameIsOneOf(name, "已访问超链接色")) {
        held = colour("vlinkColor");
      } else if (NameIsOneOf(name, "当前超链接色")) {
        held = colour("alinkColor");
      } else if (NameIsOneOf(name, "背景音乐文件")) {
        ObjectPtr bgsound = sound();
        std::string s = platform::text::LowerAscii(ReadText(bgsound, "src"));
        std::string rv = platform::text::LowerAscii(item.GetRealValueString());
        held = bgsound && !s.empty() && (ContainsIgnoringQuotes(s, rv) || item.Compare(s.c_str()));
      } else if (NameIsOneOf(name, "背景音乐循环")) {
        ObjectPtr bgsound = sound();
        std::string t = VariantText(ReadValue(bgsound, "loop"));
        std::string e = item.GetValueString();
        // Both sides map endless to the same number, so 不限 against loop="infinite" compares
        // 9999999 with 9999999, while loop="3" stays 3 and fails.
        if (NameIsOneOf(e.c_str(), "不限;继续;-1")) e = kEndlessLoop;
        // The page's endless loop is "infinite" or, as editors wrote it, -1.
        const auto written = static_cast<int32_t>(std::atol(t.c_str()));
        // The word needs its own test because atol would turn "infinite" into 0.
        int32_t n = platform::text::EqualsNoCase(t, "infinite") || written == -1
                        ? static_cast<int32_t>(std::atol(kEndlessLoop))
                        : written;
        held = bgsound && !e.empty() && item.Compare(n, e.c_str());
      }
    } catch (const std::exception&) {
      // A failing read costs only the current item; earlier counts stay and the loop goes on.
      held = false;
    }
    if (held) counter.AddOk(1);
  }
  return counter;
}

// The range text is ignored because there is only one page to choose.
CQbxMarkCollect CWebPageMarker::MarkPage(const char*, CQbxStringLinkQueue& args) { return MarkPageProperties(args); }
