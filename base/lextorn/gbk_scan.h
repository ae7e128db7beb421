// Character-wise scanning of GBK texts for the rule parsers: a lead byte and
// the byte after it are one character, so an ASCII-looking trail byte ('@',
// '\', letters) is never taken for an operator, an escape or a match.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/text/text.h"

namespace lextorn {

// Bytes of the character at p (p points into a zero-terminated text).
inline std::size_t CharBytes(const char* p) {
  return platform::text::IsLeadByte(static_cast<unsigned char>(*p)) && p[1] != '\0' ? 2 : 1;
}

// True when pos is where a character of the text begins (pos == size too).
bool IsCharStart(std::string_view text, std::size_t pos);

// The first character position of text at which part occurs; npos when it
// does not. An empty part occurs at 0.
std::size_t FindText(std::string_view text, std::string_view part);

}  // namespace lextorn
