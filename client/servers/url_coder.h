// CUrlCoder: the web server's conversions between GBK texts and URL-encoded
// UTF-8 request paths. Stateless.
//
// Only the characters the system meets are handled: single bytes below 0x80
// and two-byte GBK characters, which map to three-byte UTF-8 sequences.
// A "%" without two following characters is copied as it is; a three-byte
// sequence cut short at the end of the text is dropped; nothing is read past
// the end. A character without a GBK form becomes "?".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::servers {

class CUrlCoder {
 public:
  CUrlCoder() = default;
  ~CUrlCoder() = default;

  // AnsiToUtf8, then letters and digits copied, white space to "+", any
  // other byte to "%XX" (upper case).
  std::string UrlEncode(std::string_view ansi) const;
  // "%XX" to one byte, "+" to a blank, other characters copied.
  std::string UrlDecode(std::string_view text) const;
  // UrlDecode, then Utf8ToAnsi.
  std::string DecodeRequestPath(std::string_view path) const;

  std::string AnsiToUtf8(std::string_view ansi) const;
  std::string Utf8ToAnsi(std::string_view utf8) const;

  // Two GBK bytes to one UTF-16 unit (0 when they form no character).
  uint16_t AnsiCharToUnicode(unsigned char lead, unsigned char trail) const;
  // One UTF-16 unit to its GBK bytes ("?" when it has none).
  std::string UnicodeToAnsi(uint16_t unit) const;
  uint16_t Utf8ToUnicode(unsigned char b0, unsigned char b1, unsigned char b2) const;
  std::string UnicodeToUtf8(uint16_t unit) const;
  // "0"-"9", "a"-"f", "A"-"F" to 0-15; anything else to 255.
  unsigned char HexDigitValue(char c) const;
  unsigned char HexPairToByte(char high, char low) const;
};

}  // namespace velmora::servers
