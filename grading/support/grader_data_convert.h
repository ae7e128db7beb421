// Blank trimming of GBK texts as the graders carry it: the client's
// TrimLeft, TrimRight and IsBlankChar, plus Trim, which the graders' rule
// item needs for its text comparisons.
//
// A blank byte is a byte from 1 to 32 (CR and LF included); the full-width
// blank is the byte pair A1 A1; a byte with its top bit set and the byte
// after it are one character, kept or dropped whole.
#pragma once

#include <string>
#include <string_view>

#include "foundation/rules/data_convert.h"
#include "platform/text/blank_text.h"

namespace grading {

class CQbxDataConvert : public foundation::CQbxDataConvert {
 public:
  // Every blank byte and every full-width blank removed, wherever it stands.
  static std::string Trim(std::string_view text) { return platform::text::RemoveBlanks(text); }
};

}  // namespace grading
