// The HTML text check "HTML文本": a text between leading and trailing
// characters in the markup around an element of the tag the range names.
#include <string>

#include "base/lextorn/mark_rule_text_line.h"
#include "graders/webpage/drassik/check_support.h"
#include "graders/webpage/drassik/web_page_marker.h"
#include "platform/text/text.h"

namespace {

constexpr int kHtmlTextThreshold = 90;  // "above 89"

}  // namespace

// Takes the tag from the first 标签名 item of the range, then tests the elements of that tag in page
// order. The first to reach the threshold is tested again with the function's arguments, and that
// second count is the result. A range without a tag loses one point; if no element fits, all
// arguments are misses.
CQbxMarkCollect CWebPageMarker::MarkHtmlText(const char* rangeText, CQbxStringLinkQueue& args) {
  CQbxMarkCollect counter;
  CQbxStringLinkQueue rangeArgs;
  CQbxMarkRuleTextLine::SpliteArgument(rangeArgs, rangeText);
  std::string tag;
  for (int k = 0; k < rangeArgs.GetCount(); ++k) {
    CQbxMarkRuleItemValue item;
    item.SetItem(rangeArgs.GetItem(k));
    if (NameIsOneOf(item.GetNameString(), "标签名")) {
      tag = platform::text::UpperAscii(item.GetValueString());
      break;
    }
  }
  ObjectPtr tags = tag.empty() ? nullptr : TagCollection(tag.c_str());
  if (!tags) {
    counter.AddLost(1);
    return counter;
  }
  const int count = ReadLong(tags, "length");
  for (int i = 0; i < count; ++i)
    if (TestHtmlTextElement(i, rangeArgs, tag.c_str(), true).GetCompletePercent() >= kHtmlTextThreshold)
      return TestHtmlTextElement(i, args, tag.c_str(), false);
  counter.AddTotal(args.GetCount());
  return counter;
}

CQbxMarkCollect CWebPageMarker::TestHtmlTextElement(int index, CQbxStringLinkQueue& args, const char* tag,
                                                    bool rangeMode) {
  CQbxMarkCollect counter;
  ObjectPtr tags = TagCollection(tag);
  if (!tags) {
    counter.AddLost(1);
    return counter;
  }
  // Lowered for each leading or trailing item, so that those only locate and do not weigh in the
  // percentage.
  int counted = args.GetCount();
  counter.AddTotal(counted);
  if (index < 0 || index >= ReadLong(tags, "length")) return counter;
  ObjectPtr element;
  // A failed call leaves element empty instead of ending the test. Only the 文本 item reads it, so
  // the index and tag items can still hold.
  try {
    Variant v = tags->get("item", {Variant(int32_t{index}), Variant(int32_t{index})});
    if (v.IsObject()) element = v.ToObject();
  } catch (const std::exception&) {
  }
  std::string leading, trailing;
  for (int k = 0; k < args.GetCount(); ++k) {
    CQbxMarkRuleItemValue item;
    item.SetItem(args.GetItem(k));
    const char* name = item.GetNameString();
    // Rule text and markup are both lowered, so <b> in a rule finds <B> in the page.
    const std::string value = platform::text::LowerAscii(item.GetRealValueString());
    bool held = false;
    if (NameIsOneOf(name, "序号")) {
      held = rangeMode && item.Compare(int32_t{index});
    } else if (NameIsOneOf(name, "标签名")) {
      held = tag[0] != '\0' && item.Compare(tag);
    } else if (NameIsOneOf(name, "前端字符") || NameIsOneOf(name, "后端字符")) {
      (NameIsOneOf(name, "前端字符") ? leading : trailing) = value;
      counter.SetTotal(--counted);
    } else if (NameIsOneOf(name, "文本")) {
      // The parent's markup is searched because it includes the element's own tags, which rules
      // use as leading and trailing characters.
      std::string html = platform::text::LowerAscii(ReadText(ReadObject(element, "parentElement"), "innerHTML"));
      // Stays empty until a leading or trailing text cuts it, so a 文本 item written before both
      // finds nothing.
      std::string part;
      bool found = true;
      if (!leading.empty()) {
        size_t at = html.find(leading);
        found = at != std::string::npos;
        // html is cut as well, so the trailing text is looked for only after the leading one. With
        // <b> and </b>, "x <b>y</b> z" becomes "y</b> z" and then "y".
        if (found) part = html = html.substr(at + leading.size());
      }
      if (found && !trailing.empty()) {
        size_t at = html.find(trailing);
        found = at != std::string::npos;
        if (found) part = html.substr(0, at);
      }
      held = found && ContainsIgnoringQuotes(part, value);
    }
    if (held) counter.AddOk(1);
  }
  return counter;
}
