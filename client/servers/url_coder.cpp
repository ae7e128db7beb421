/*
 * Converts text between GBK and escaped UTF-8 with a single UTF-16 unit as the bridge: two GBK
 * bytes become one unit, and one unit becomes three UTF-8 bytes, or the reverse. The string
 * functions walk their input and hand each character to the small unit functions; bytes below 0x80
 * bypass them. Escaping works on the UTF-8 side, so encoding converts first and escapes last,
 * while decoding unescapes first and converts last.
 */
#include "client/servers/url_coder.h"

#include <cctype>
#include <cstdio>

#include "platform/text/text.h"

namespace velmora::servers {

unsigned char CUrlCoder::HexDigitValue(char c) const {
  if (c >= '0' && c <= '9') return static_cast<unsigned char>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned char>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned char>(c - 'A' + 10);
  return 255;
}

unsigned char CUrlCoder::HexPairToByte(char high, char low) const {
  return static_cast<unsigned char>((HexDigitValue(high) << 4) | HexDigitValue(low));
}

uint16_t CUrlCoder::Utf8ToUnicode(unsigned char b0, unsigned char b1, unsigned char b2) const {
  // Undoes the three-byte layout: four bits from b0, six from b1, six from b2. For E9 A1 B5, high
  // is 0x98 and low is 0x75, giving 0x9875.
  unsigned high = (b0 * 16u + (b1 / 4u) % 16u) % 256u;
  unsigned low = (b1 * 64u + b2 % 64u) % 256u;
  return static_cast<uint16_t>((high << 8) | low);
}

std::string CUrlCoder::UnicodeToUtf8(uint16_t unit) const {
  unsigned h = unit >> 8, l = unit & 0xFF;
  std::string out;
  // Three bytes are written whatever the unit is. 0x9875 splits into h = 0x98 and l = 0x75 and
  // gives E9, A1, B5.
  out += static_cast<char>(0xE0 | (h / 16));
  out += static_cast<char>(0x80 | ((h * 4) % 64) | (l / 64));
  out += static_cast<char>(0x80 | (l % 64));
  return out;
}

uint16_t CUrlCoder::AnsiCharToUnicode(unsigned char lead, unsigned char trail) const {
  const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
  auto u16 = platform::text::GbkToUtf16(std::string_view(pair, 2));
  // A failed conversion and a pair that reads as two characters both give 0, which AnsiToUtf8
  // turns into "?".
  return u16 && u16->size() == 1 ? static_cast<uint16_t>((*u16)[0]) : 0;
}

std::string CUrlCoder::UnicodeToAnsi(uint16_t unit) const {
  std::u16string u(1, static_cast<char16_t>(unit));
  auto gbk = platform::text::Utf16ToGbk(u);
  return gbk ? *gbk : std::string("?");
}

std::string CUrlCoder::AnsiToUtf8(std::string_view ansi) const {
  std::string out;
  for (size_t i = 0; i < ansi.size(); ++i) {
    auto c = static_cast<unsigned char>(ansi[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (i + 1 < ansi.size()) {
      uint16_t unit = AnsiCharToUnicode(c, static_cast<unsigned char>(ansi[i + 1]));
      out += unit ? UnicodeToUtf8(unit) : std::string("?");
      // Skips the trail byte just used. A lead byte that ends the text matches neither branch and
      // is dropped.
      ++i;
    }
  }
  return out;
}

std::string CUrlCoder::Utf8ToAnsi(std::string_view utf8) const {
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (i + 2 < utf8.size()) {
      out += UnicodeToAnsi(Utf8ToUnicode(c, static_cast<unsigned char>(utf8[i + 1]),
                                         static_cast<unsigned char>(utf8[i + 2])));
      i += 2;
    } else {
      break;  // a sequence cut short at the end
    }
  }
  return out;
}

std::string CUrlCoder::UrlEncode(std::string_view ansi) const {
  std::string utf8 = AnsiToUtf8(ansi), out;
  for (char ch : utf8) {
    auto c = static_cast<unsigned char>(ch);
    // The test against 0x80 comes first so that no locale can make isalnum accept part of a
    // multi-byte sequence.
    if (c < 0x80 && std::isalnum(c)) {
      out += ch;
    } else if (c < 0x80 && std::isspace(c)) {
      out += '+';
    } else {
      char hex[4];
      // The buffer holds exactly "%", two digits and the closing NUL.
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

std::string CUrlCoder::UrlDecode(std::string_view text) const {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // In "ab%4" the "%" is at 2 and 2 + 2 < 4 fails, so it falls through to the plain copy.
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(HexPairToByte(text[i + 1], text[i + 2]));
      i += 2;
    } else if (text[i] == '+') {
      out += ' ';
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string CUrlCoder::DecodeRequestPath(std::string_view path) const { return Utf8ToAnsi(UrlDecode(path)); }

}  // namespace velmora::servers
