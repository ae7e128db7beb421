// GBK text at the edges of the system.
//
// Every text inside Velmora is a GBK byte string: a byte of 0x81..0xFE
// begins a double-byte character whose second byte may be any of
// 0x40..0xFE (0x5C '\' included). Conversions to UTF-8/UTF-16 happen only
// at the edges (widgets, UTF-8 files, file names on disk).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::text {

// True when c begins a GBK double-byte character.
inline bool IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// Strict conversions: nullopt when the input is not valid in its code.
std::optional<std::string> GbkToUtf8(std::string_view gbk);
std::optional<std::string> Utf8ToGbk(std::string_view utf8);
std::optional<std::u16string> GbkToUtf16(std::string_view gbk);
std::optional<std::string> Utf16ToGbk(std::u16string_view utf16);

// Lenient conversions for display and logs: a byte sequence that cannot be
// converted becomes '?'. Never fails.
std::string GbkToUtf8Lossy(std::string_view gbk);
std::string Utf8ToGbkLossy(std::string_view utf8);
// Bytes in a named character set (an iconv name: "UTF-8", "GB2312", "BIG5"
// ...) as GBK: a character GBK lacks is one '?' (the rest keeps its
// characters), as is each code unit of a sequence not valid in the set;
// nullopt for a character set iconv does not know. GB2312 is read as GBK
// (senders label GBK text so).
std::optional<std::string> CharsetToGbkLossy(std::string_view bytes, std::string_view charset);

// Upper/lower-cases ASCII letters only; the bytes of double-byte characters
// are left alone (a trail byte may look like an ASCII letter).
std::string UpperAscii(std::string_view gbk);
std::string LowerAscii(std::string_view gbk);
void UpperAsciiInPlace(char* gbk);

// Case-insensitive comparison of ASCII letters, GBK-aware as above.
bool EqualsNoCase(std::string_view a, std::string_view b);
int CompareNoCase(std::string_view a, std::string_view b);

}  // namespace platform::text
