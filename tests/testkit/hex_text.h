// Bytes as hexadecimal text, two digits a byte, for comparing binary
// results with what the reference tools print and for readable failures.
#pragma once

#include <string>
#include <string_view>

namespace velmora::test {

inline std::string Hex(std::string_view bytes, bool upperCase = false) {
  const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

}  // namespace velmora::test
