// The code pages RTF text comes in: GBK (936), the other East Asian pages
// that LibreOffice gives Chinese font names in (932 Shift-JIS, 949, 950),
// and Windows-1252 (every other page falls back to 1252, whose upper half
// is close to Latin-1).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace feltran::rtf {

// The code page of a \fcharset value (134 GB2312 → 936, 128 → 932,
// 129 → 949, 136 → 950, 0 and 1 → the document's ANSI page, 2 symbol →
// 1252).
int CodePageOfCharset(int charset, int ansiCodePage);

// Bytes of the code page as UTF-8; bytes that do not decode become U+FFFD.
std::string DecodeBytes(std::string_view bytes, int codePage);

// One UTF-16 code unit as bytes of the code page ("?" when it has none).
std::string EncodeUtf16Unit(int unit, int codePage);

// The GBK bytes of one Unicode character; nullopt when GBK has none.
std::optional<std::string> GbkOf(char32_t ch);

}  // namespace feltran::rtf
