// Blanks in GBK texts, as the rule and paper texts know them.
//
// A blank byte is a byte from 1 to 32 (tab, CR and LF among them); the
// full-width blank is the byte pair A1 A1. Here a byte with its top bit set
// (0x80..0xFF) and the byte after it are one character, kept or dropped
// whole, so the trail byte of a double-byte character is never a blank.
#pragma once

#include <string>
#include <string_view>

namespace platform::text {

inline bool IsBlankByte(unsigned char c) { return c >= 1 && c <= 32; }

// The full-width blank A1 A1 begins at text[i].
inline bool IsFullWidthBlankAt(std::string_view text, size_t i) {
  return i + 1 < text.size() && static_cast<unsigned char>(text[i]) == 0xA1 &&
         static_cast<unsigned char>(text[i + 1]) == 0xA1;
}

// Leading blank bytes and full-width blanks removed.
std::string_view TrimLeftBlanks(std::string_view text);
// Trailing blanks removed, walking back from the end: an A1 A1 pair goes as
// a pair; the walk stops when the byte before has its top bit set, so a
// blank right after a double-byte character stays ("中 " is kept whole).
std::string_view TrimRightBlanks(std::string_view text);
// Every blank byte and every full-width blank removed, wherever it stands.
std::string RemoveBlanks(std::string_view text);

}  // namespace platform::text
