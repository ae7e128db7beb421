// The element-check pattern (locator and element-test frame) and the
// engine's look at the raw page file and at folders.
#include <cstring>
#include <string>

#include "base/lextorn/mark_rule_text_line.h"
#include "graders/webpage/drassik/check_support.h"
#include "graders/webpage/drassik/web_page_marker.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"

using platform::automation::Variant;

// Picks one element of the page by a range description and marks the arguments against it, and
// also searches the raw page text and looks up folders. MarkElements runs the given test in range
// mode over a tag's elements until one reaches the threshold, then runs the same test again on
// that index with the real arguments. TestElement is a frame for such tests: it fetches the
// element afresh through TagCollection, which gives null on failure, and leaves the names it does
// not handle to a callback. The page-file helpers start from m_PagePath and not from the document.
CWebPageMarker::ObjectPtr CWebPageMarker::TagCollection(const char* tag) const {
  try {
    ObjectPtr all = ReadObject(m_Document, "all");
    if (!all) return nullptr;
    Variant tags = all->call("tags", {Variant(tag)});
    return tags.IsObject() ? tags.ToObject() : nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
}

// The first element that reaches the threshold wins, even if a later one fits better: with scores
// of 50, 96 and 100 against a threshold of 95, index 1 is marked.
CQbxMarkCollect CWebPageMarker::MarkElements(const char* tag, int threshold, const char* rangeText,
                                             CQbxStringLinkQueue& args, ElementTest test) {
  CQbxMarkCollect counter;
  try {
    m_AllElements = ReadObject(m_Document, "all");
    m_TagElements = m_AllElements ? m_AllElements->call("tags", {Variant(tag)}).ToObject() : nullptr;
  } catch (const std::exception&) {
  }
  const int count = ReadLong(m_TagElements, "length");
  CQbxStringLinkQueue rangeArgs;
  CQbxMarkRuleTextLine::SpliteArgument(rangeArgs, rangeText);
  int found = -1;
  for (int i = 0; i < count; ++i) {
    if ((this->*test)(i, rangeArgs, true).GetCompletePercent() >= threshold) {
      found = i;
      break;
    }
  }
  if (found < 0) {
    // With no matching element the arguments still enter the total, so the line scores zero
    // instead of counting as nothing asked.
    counter.AddTotal(args.GetCount());
  } else {
    counter = (this->*test)(found, args, false);
  }
  // The two member collections are filled for this search only, and are let go once the last test
  // has run.
  m_TagElements.reset();
  m_AllElements.reset();
  return counter;
}

CQbxMarkCollect CWebPageMarker::TestElement(const char* tag, int index, CQbxStringLinkQueue& args, bool rangeMode,
                                            const ElementRows& rows, const AttributeTest& own) {
  CQbxMarkCollect counter;
  ObjectPtr tags = TagCollection(tag);
  const int count = ReadLong(tags, "length");
  counter.AddTotal(args.GetCount());
  // The total is already set, so an index outside the collection leaves every argument unmet.
  if (index < 0 || index >= count) return counter;
  ObjectPtr element;
  try {
    // The browser's item takes the index as name and as index, 16 bits.
    Variant v = tags->get("item", {Variant::Int16(static_cast<int16_t>(index)),
                                   Variant::Int16(static_cast<int16_t>(index))});
    if (v.IsObject()) element = v.ToObject();
  } catch (const std::exception&) {
  }
  for (int k = 0; k < args.GetCount(); ++k) {
    CQbxMarkRuleItemValue item;
    item.SetItem(args.GetItem(k));
    const char* name = item.GetNameString();
    if (NameIsOneOf(name, "存在")) {
      // Reaching this point means the index was in range, so the actual value is 1. In range mode
      // the item earns nothing yet stays in the total.
      if (!rangeMode) {
        if (item.Compare(int32_t{1}, drassik::ExpectedFlag(item))) counter.AddOk(1);
      }
      continue;
    }
    if (NameIsOneOf(name, rows.indexNames)) {
      // The position counts only while searching; in the marking pass such an item stays unmet.
      if (rangeMode && item.Compare(int32_t{index})) counter.AddOk(1);
      continue;
    }
    ItemResult result = ItemResult::kFailed;
    try {
      // The element is still null if the fetch above failed. An exception from the callback fails
      // this one item, and the loop goes on with the next.
      result = own(item, element);
    } catch (const std::exception&) {
      result = ItemResult::kFailed;
    }
    if (result == ItemResult::kHeld) counter.AddOk(1);
    if (result == ItemResult::kUnknownName && rows.unknownAddsLost) counter.AddLost(1);
  }
  return counter;
}

bool CWebPageMarker::ReadPageFile(std::string& text) const { return drassik::ReadTextUpToNul(m_PagePath, text); }

// Looks for target at or after the first opener, within the page part before the first anchor or
// from the anchor onwards. The anchor itself belongs to the second part but not to the first.
// Letter case is ignored.
bool CWebPageMarker::FindInPageFile(const char* target, bool before, const char* anchor, const char* opener) {
  std::string t = platform::text::LowerAscii(target ? target : "");
  std::string a = platform::text::LowerAscii(anchor ? anchor : "");
  std::string o = platform::text::LowerAscii(opener ? opener : "");
  std::string page;
  if (!ReadPageFile(page)) {
    ReportErrorText("file open error!");
    return false;
  }
  std::string text;
  text.reserve(page.size());
  // Quotes are dropped from the page only, so attributes match whether quoted or not, but a search
  // text must be given without quotes. A quote byte is never the second half of a GBK character,
  // so this splits none.
  for (char c : page)
    if (c != '"') text += c;
  text = platform::text::LowerAscii(text);
  size_t at = text.find(a);
  if (at == std::string::npos) return false;
  text = before ? text.substr(0, at) : text.substr(at);
  size_t open = text.find(o);
  if (open == std::string::npos) return false;
  return text.find(t, open) != std::string::npos;
}

bool CWebPageMarker::FolderExists(const char* path) {
  std::vector<platform::fs::FindData> found = platform::fs::FindFiles(path ? path : "");
  return !found.empty() && (found.front().attributes & platform::fs::kAttrDirectory) != 0;
}

// Cuts the page path at its second backslash: D:\KS\0001\WEB1\page.htm with the name mysite gives
// D:\KS\mysite. A path with fewer than two backslashes is used whole.
std::string CWebPageMarker::PageTopFolderFile(const std::string& name) const {
  size_t first = m_PagePath.find('\\');
  size_t second = first == std::string::npos ? std::string::npos : m_PagePath.find('\\', first + 1);
  std::string top = second == std::string::npos ? m_PagePath : m_PagePath.substr(0, second);
  return top + "\\" + name;
}
