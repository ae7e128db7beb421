/*
 * Strips blanks by stepping over one-byte and two-byte units. The two trims only narrow the
 * caller's view, so their results are valid no longer than its bytes; RemoveBlanks builds a string
 * of its own.
 */
#include "platform/text/blank_text.h"

namespace platform::text {

namespace {
bool IsHighByte(char c) { return (static_cast<unsigned char>(c) & 0x80) != 0; }
}  // namespace

std::string_view TrimLeftBlanks(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    if (IsFullWidthBlankAt(text, i)) {
      i += 2;
    } else if (IsBlankByte(static_cast<unsigned char>(text[i]))) {
      ++i;
    } else {
      break;
    }
  }
  return text.substr(i);
}

std::string_view TrimRightBlanks(std::string_view text) {
  size_t end = text.size();  // bytes [0, end) are kept
  while (end > 0) {
    if (end >= 2) {
      if (IsFullWidthBlankAt(text, end - 2)) {
        end -= 2;
        continue;
      }
      // The last byte may be the second half of a double-byte character.
      if (IsHighByte(text[end - 2])) break;
    }
    // A NUL is not a blank, so it ends the trimming.
    if (!IsBlankByte(static_cast<unsigned char>(text[end - 1]))) break;
    --end;
  }
  return text.substr(0, end);
}

std::string RemoveBlanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A high byte at the very end has no partner and falls to the branch below, which keeps it,
    // being above 32.
    if (IsHighByte(text[i]) && i + 1 < text.size()) {
      if (!IsFullWidthBlankAt(text, i)) out.append(text.substr(i, 2));
      ++i;
    } else if (!IsBlankByte(static_cast<unsigned char>(text[i]))) {
      out += text[i];
    }
  }
  return out;
}

}  // namespace platform::text
