#include "foundation/rules/data_convert.h"

namespace foundation {
namespace {

constexpr unsigned char kFullWidthBlankByte = 0xA1;

bool IsFullWidthBlank(std::string_view t, size_t i) {
  return i + 1 < t.size() && static_cast<unsigned char>(t[i]) == kFullWidthBlankByte &&
         static_cast<unsigned char>(t[i + 1]) == kFullWidthBlankByte;
}

}  // namespace

bool CQbxDataConvert::IsBlankChar(char c, bool crlf) {
  unsigned char b = static_cast<unsigned char>(c);
  if (b < 1 || b > 32) return false;
  if (b == '\r' || b == '\n') return crlf;
  return true;
}

std::string CQbxDataConvert::TrimLeft(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    if (IsFullWidthBlank(text, i)) {
      i += 2;
    } else if (IsBlankChar(text[i], true)) {
      ++i;
    } else {
      break;
    }
  }
  return std::string(text.substr(i));
}

std::string CQbxDataConvert::TrimRight(std::string_view text) {
  size_t end = text.size();  // bytes [0, end) are kept
  while (end > 0) {
    size_t i = end - 1;
    if (i >= 1 && IsFullWidthBlank(text, i - 1)) {
      end -= 2;
      continue;
    }
    if (i >= 1 && (static_cast<unsigned char>(text[i - 1]) & 0x80)) break;
    if (!IsBlankChar(text[i], true)) break;
    end = i;
  }
  return std::string(text.substr(0, end));
}

}  // namespace foundation
