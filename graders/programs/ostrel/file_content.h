// Searching a candidate's source text: every text (the file's and the
// rule's) is taken without blanks and upper-cased before the search.
#pragma once

#include <string>
#include <string_view>

namespace ostrel {

// The text without blanks (spaces and tabs), upper-cased (GBK aware).
std::string SearchForm(std::string_view text);

// The file's text, cut after begin and before end (each when not empty; a
// marker not found gives false), contains content (not empty).
bool CheckFileContent(const std::string& path, std::string_view content, std::string_view begin,
                      std::string_view end);

// The file's text, cut after outerBegin, before outerEnd, after innerBegin
// and before innerEnd (in this order, each when not empty; a marker not
// found gives false), is an expression equivalent to expected over the
// listed variables (comma-separated). Variable names are upper-cased like
// the texts. The cut text is not trimmed: a line break or ";" left in it
// makes it fail to parse.
bool CheckExpressionInFile(const std::string& path, std::string_view expected, std::string_view variables,
                           std::string_view outerBegin, std::string_view outerEnd, std::string_view innerBegin,
                           std::string_view innerEnd);

}  // namespace ostrel
