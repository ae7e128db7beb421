/*
 * Gives rule code its blank test and trims through the platform text helpers, returning trimmed
 * copies.
 */
#include "foundation/rules/data_convert.h"

#include "platform/text/blank_text.h"

namespace foundation {

bool CQbxDataConvert::IsBlankChar(char c, bool crlf) {
  // CR and LF lie within 1 to 32, so the flag must decide them first.
  if (c == '\r' || c == '\n') return crlf;
  return platform::text::IsBlankByte(static_cast<unsigned char>(c));
}

std::string CQbxDataConvert::TrimLeft(std::string_view text) {
  return std::string(platform::text::TrimLeftBlanks(text));
}

std::string CQbxDataConvert::TrimRight(std::string_view text) {
  return std::string(platform::text::TrimRightBlanks(text));
}

}  // namespace foundation
