// The hyperlink check "超链接;链接;HREF": the text, pictures, target and
// bookmark of one A element.
#include <string>

#include "graders/webpage/drassik/check_support.h"
#include "graders/webpage/drassik/web_page_marker.h"
#include "platform/text/text.h"

namespace {

using drassik::Held;
using drassik::ItemAt;
using platform::automation::ObjectPtr;
using ItemResult = CWebPageMarker::ItemResult;

// With fewer than ten range items, one miss already falls below this limit.
constexpr int kLinkThreshold = 90;

// "图片": a picture inside the link whose src or dynsrc matches.
bool LinkPictureHolds(CQbxMarkRuleItemValue& item, const ObjectPtr& link) {
  // Only the EQL code is replaced by the tail comparison; any other comparison written in the rule
  // is kept. The href item below does the same.
  if (item.CodeIsEQL()) item.SetCompareCode(CompareCodeTail);
  ObjectPtr pictures;
  try {
    ObjectPtr all = CWebPageMarker::ReadObject(link, "all");
    if (all) pictures = all->call("tags", {platform::automation::Variant("IMG")}).ToObject();
  } catch (const std::exception&) {
    // A failed lookup counts as no picture, so the item is a miss and the link's other items are
    // still tested.
    return false;
  }
  const int count = CWebPageMarker::ReadLong(pictures, "length");
  for (int i = 0; i < count; ++i) {
    ObjectPtr picture = ItemAt(pictures, i);
    std::string src = CWebPageMarker::ReadText(picture, "src");
    // Empty addresses are never compared, so a "not equal" rule cannot hold just because the
    // attribute is absent. One picture matching by src or dynsrc is enough.
    if (!src.empty() && item.Compare(src.c_str())) return true;
    std::string dynsrc = CWebPageMarker::ReadText(picture, "dynsrc");
    if (!dynsrc.empty() && item.Compare(dynsrc.c_str())) return true;
  }
  return false;
}

// "链接到文本": the bookmark the link points to holds the text, or the
// anchor whose text it is stands in it.
bool BookmarkHolds(CQbxMarkRuleItemValue& item, const ObjectPtr& link, const ObjectPtr& anchors) {
  using E = CWebPageMarker;
  const std::string href = E::ReadText(link, "href");
  // A link without a bookmark part fails here. Otherwise everything after the first # is the name:
  // page.htm#top gives top.
  const size_t hash = href.find('#');
  if (hash == std::string::npos) return false;
  const std::string bookmark = href.substr(hash + 1);
  const int count = E::ReadLong(anchors, "length");
  std::string target;
  for (int i = 0; i < count; ++i) {
    ObjectPtr anchor = ItemAt(anchors, i);
    // The name must match exactly, including case, and the first such anchor wins. If none has it,
    // target stays empty.
    if (E::ReadText(anchor, "name") == bookmark) {
      target = E::ReadText(anchor, "innerHTML");
      break;
    }
  }
  const std::string v = platform::text::LowerAscii(item.GetRealValueString());
  ObjectPtr stopped;
  bool found = false;
  std::string markup;
  for (int i = 0; i < count; ++i) {
    stopped = ItemAt(anchors, i);
    // This second search goes by visible text, not name: the anchor's whole text must equal the
    // wanted one, with ASCII case ignored.
    if (platform::text::LowerAscii(E::ReadText(stopped, "innerText")) == v) {
      markup = E::ReadText(stopped, "innerHTML");
      found = true;
      break;
    }
  }
  const std::string parentText =
      platform::text::LowerAscii(E::ReadText(E::ReadObject(stopped, "parentElement"), "innerText"));
  if (ContainsIgnoringQuotes(platform::text::LowerAscii(target), v)) return true;
  if (ContainsIgnoringQuotes(parentText, v)) return true;
  // Without a matching anchor there is no bookmark text to look for.
  return found && ContainsIgnoringQuotes(markup, "<A name=" + bookmark);
}

}  // namespace

// Leaves the choice of the link to MarkElements, giving it the tag, the threshold and the test to
// run on an element.
CQbxMarkCollect CWebPageMarker::MarkHyperlink(const char* rangeText, CQbxStringLinkQueue& args) {
  return MarkElements("A", kLinkThreshold, rangeText, args, &CWebPageMarker::TestLinkElement);
}

// Supplies the link-specific items as a callback and passes it with the shared element rows to
// TestElement. The callback returns kUnknownName for names it does not handle, which keeps them
// apart from items that were tested and failed.
CQbxMarkCollect CWebPageMarker::TestLinkElement(int index, CQbxStringLinkQueue& args, bool rangeMode) {
  // Fetched once for the whole item list. The bookmark item needs all anchors of the page, since
  // the target is a different element from the link under test.
  ObjectPtr anchors = TagCollection("A");
  auto own = [&anchors](CQbxMarkRuleItemValue& item, const ObjectPtr& link) -> ItemResult {
    const char* name = item.GetNameString();
    if (NameIsOneOf(name, "文本;文字;text")) {
      std::string text = ReadText(link, "innerText");
      return Held(!text.empty() && item.Compare(text.c_str()));
    }
    if (NameIsOneOf(name, "图片")) return Held(LinkPictureHolds(item, link));
    if (NameIsOneOf(name, "超链接;链接;href")) {
      if (item.CodeIsEQL()) item.SetCompareCode(CompareCodeTail);
      std::string href = ReadText(link, "href");
      // An A element without an address, such as a pure bookmark, fails this item whatever the
      // comparison.
      return Held(!href.empty() && item.Compare(href.c_str()));
    }
    if (NameIsOneOf(name, "链接到文本")) return Held(BookmarkHolds(item, link, anchors));
    return ItemResult::kUnknownName;
  };
  return TestElement("A", index, args, rangeMode, ElementRows(), own);
}
