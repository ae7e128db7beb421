#include "platform/text/gbk_scan.h"

namespace platform::text {

bool IsCharStart(std::string_view text, size_t pos) {
  size_t i = 0;
  while (i < pos && i < text.size()) i += CharBytes(text, i);
  return i == pos;
}

size_t FindText(std::string_view text, std::string_view part, size_t from) {
  size_t i = 0;
  while (i < from && i < text.size()) i += CharBytes(text, i);
  if (part.empty()) return i;
  for (; i + part.size() <= text.size(); i += CharBytes(text, i)) {
    if (text.compare(i, part.size(), part) == 0) return i;
  }
  return std::string_view::npos;
}

bool EndsWithNoCase(std::string_view text, std::string_view tail) {
  if (tail.size() > text.size()) return false;
  size_t start = text.size() - tail.size();
  return IsCharStart(text, start) && EqualsNoCase(text.substr(start), tail);
}

}  // namespace platform::text
