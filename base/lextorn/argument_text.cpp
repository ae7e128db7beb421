/*
 * Splits a text into items in one pass; a flag tells whether the scan is inside double quotes.
 */
#include "base/lextorn/argument_text.h"

namespace lextorn {

std::vector<std::string> CutArguments(std::string_view text) {
  std::vector<std::string> items;
  std::string item;
  bool quoted = false;
  for (char c : text) {
    if (c == '\0') break;
    if (quoted) {
      item += c;
      quoted = c != '"';
    } else if (c == '"') {
      item += c;
      quoted = true;
    } else if (IsArgumentDelimiter(c)) {
      if (!item.empty()) items.push_back(std::move(item));
      item.clear();
    } else {
      item += c;
    }
  }
  // The last item has no delimiter behind it; an unclosed quoted part ends here too.
  if (!item.empty()) items.push_back(std::move(item));
  return items;
}

}  // namespace lextorn
