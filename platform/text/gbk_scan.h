// Character-wise scanning of GBK texts.
//
// A lead byte (0x81..0xFE) and the byte after it are one character, so a
// trail byte that looks like ASCII ('@', '=', '\', '[', letters) is never
// taken for an operator, a separator, an escape or the start of a match.
// A lead byte with nothing after it (the last byte of a text, or the byte
// before a zero-terminated text's NUL) is a character of its own.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/text/text.h"

namespace platform::text {

// Bytes of the character at text[i]: 2 or 1. REQUIRES: i < text.size().
inline size_t CharBytes(std::string_view text, size_t i) {
  return IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
}

// The same for the character at p of a zero-terminated text.
inline size_t CharBytes(const char* p) {
  return IsLeadByte(static_cast<unsigned char>(*p)) && p[1] != '\0' ? 2 : 1;
}

// True when a character of the text begins at pos (pos == size too); false
// for a trail byte and for any pos past the end.
bool IsCharStart(std::string_view text, size_t pos);

// The first character position at or after from where part occurs; npos
// when it does not. An empty part occurs at the first character position
// at or after from (at most the text's size).
size_t FindText(std::string_view text, std::string_view part, size_t from = 0);

// The text ends with tail (ASCII letters without regard to case) and the
// tail begins on a character of the text.
bool EndsWithNoCase(std::string_view text, std::string_view tail);

}  // namespace platform::text
