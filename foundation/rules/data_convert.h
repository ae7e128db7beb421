// Blank trimming of GBK texts (the client's build: these three members only).
//
// A blank byte is a byte from 1 to 32; the full-width blank is the byte
// pair A1 A1. A byte with its top bit set begins a double-byte character.
#pragma once

#include <string>
#include <string_view>

namespace foundation {

class CQbxDataConvert {
 public:
  // A blank byte; CR and LF count only when crlf is true.
  static bool IsBlankChar(char c, bool crlf);
  // Leading blank bytes (CR and LF included) and full-width blanks removed.
  static std::string TrimLeft(std::string_view text);
  // Trailing blanks removed, walking back from the end: an A1 A1 pair goes
  // as a pair; the walk stops when the byte before has its top bit set, so
  // a blank right after a double-byte character stays ("中 " is kept).
  static std::string TrimRight(std::string_view text);
};

}  // namespace foundation
