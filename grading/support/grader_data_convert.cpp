/*
 * Copies a GBK text without its blanks, reading a double-byte character as one step.
 */
#include "grading/support/grader_data_convert.h"

namespace grading {

std::string CQbxDataConvert::Trim(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    // Pairing from the left matters: B0 A1 A1 B1 is two characters, and its inner A1 A1 is no
    // full-width blank.
    if ((b & 0x80) && i + 1 < text.size()) {
      if (!(b == 0xA1 && static_cast<unsigned char>(text[i + 1]) == 0xA1)) out.append(text.substr(i, 2));
      ++i;
    } else if (!IsBlankChar(text[i], true)) {
      out += text[i];
    }
  }
  return out;
}

}  // namespace grading
