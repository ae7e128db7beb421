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

}  // namespace ostrel
