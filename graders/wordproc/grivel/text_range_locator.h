// The text-range designator shared by the word-processor markers: where
// "Title", "SubTitle", "Author", "Text", "Between a b" and "SegMent n [m]"
// lie in a document's text, as character offsets, given the document's
// heading flags (the title, subtitle and author lines come first, the body
// after them). Errors go through the marker's ShowRuleError; (-1, -1) when
// nothing is found.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "graders/office/base/mark_base.h"

namespace wordproc {

struct HeadingFlags {
  int32_t title = 0, subTitle = 0, author = 0;
};

std::pair<int, int> LocateTextRangeIn(office::CQbxMarkBase& marker, const std::string& text, HeadingFlags flags,
                                      const foundation::CRuleScriptToken* designator);

// The item's arguments walked in order: the share for which test holds
// (1.0 without arguments); an argument whose test throws does not hold.
double WalkArguments(const foundation::CRuleScriptLine* line, const foundation::CRuleScriptToken* item,
                     const std::function<bool(const foundation::CRuleScriptToken*)>& test);

}  // namespace wordproc
