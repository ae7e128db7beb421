// Small routines the named checks share: the text form of a VARIANT
// property, the held/failed result of a row, the element at a position of
// a collection and the page text as the raw-text tests search it.
#pragma once

#include <string>

#include "graders/webpage/drassik/web_page_marker.h"

namespace drassik {

// Integers in decimal, reals with "%f", texts as they are, anything else "".
std::string VariantText(const platform::automation::Variant& v);

inline CWebPageMarker::ItemResult Held(bool held) {
  return held ? CWebPageMarker::ItemResult::kHeld : CWebPageMarker::ItemResult::kFailed;
}

// "1" when the item's value means true ("true;T;真;存在", any case), else
// "0": the expected text of "存在" and of the yes/no rows.
const char* ExpectedFlag(CQbxMarkRuleItemValue& item);

// The element at position i of a collection, or null.
platform::automation::ObjectPtr ItemAt(const platform::automation::ObjectPtr& collection, int i);

// The page text without LF, CR, blanks and tabs, then without "<br>" (lower
// case only), lower-cased.
std::string SqueezePageText(const std::string& page);

// The first-line indent of a paragraph as the page file writes it: the
// paragraph's text is found in the squeezed page text and the attributes of
// the last "<p" before it must hold "style=text-indent: value" (quotes,
// blanks and tabs ignored, case counts).
bool FirstLineIndentHolds(const CWebPageMarker& engine, const platform::automation::ObjectPtr& paragraph,
                          const std::string& value);

// The file's bytes up to its first NUL (it is read as one C text); false
// when it cannot be read.
bool ReadTextUpToNul(const std::string& path, std::string& text);

// The file exists and holds the text at some byte offset, Latin letters
// compared without case; a missing or unreadable file reports "file not
// exist！" or "打开文件有问题!" to the engine and holds nothing.
bool FileContainsNoCase(const std::string& path, const std::string& text, CWebPageMarker& engine);

// The Flash file of a button: the file an absolute source address names,
// else the source under the page's top folder.
std::string FlashFilePath(const CWebPageMarker& engine, const std::string& source);

}  // namespace drassik
