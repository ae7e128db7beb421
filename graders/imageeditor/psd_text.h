// GBK text helpers of the image-editor grader.
//
// Every search is a byte-wise substring search that never matches at the
// second byte of a double-byte character; positions are byte offsets on
// character boundaries. Blanks are the bytes 1 to 32 (CR and LF included)
// and the full-width blank A1 A1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lumbrel {

constexpr size_t npos = std::string_view::npos;

// The first occurrence of part at or after from. REQUIRES: from is a
// character boundary of text (0, or an end of an earlier match).
size_t Find(std::string_view text, std::string_view part, size_t from = 0);
// The position after the character at pos.
size_t NextChar(std::string_view text, size_t pos);
// The last occurrence of part; npos when there is none.
size_t FindLast(std::string_view text, std::string_view part);
bool Contains(std::string_view text, std::string_view part);
// part occurs somewhere after the text's first character.
bool ContainsAfterStart(std::string_view text, std::string_view part);
bool StartsWith(std::string_view text, std::string_view part);
// The number of occurrences, counted without overlap.
int CountOf(std::string_view text, std::string_view part);

// The text after the first occurrence of part; "" when part does not occur.
std::string After(std::string_view text, std::string_view part);
// The text before the first occurrence of part; the whole text when part
// does not occur.
std::string Before(std::string_view text, std::string_view part);
// Every occurrence of part removed.
std::string RemoveAll(std::string_view text, std::string_view part);
// Every byte c removed (for ASCII c: TABs, line feeds, blanks).
std::string RemoveChar(std::string_view text, char c);

// Blanks removed at both ends.
std::string Trim(std::string_view text);
// ASCII letters upper- or lower-cased; double-byte characters unchanged.
std::string Upper(std::string_view text);
std::string Lower(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);

// The number at the start of the text as atof/atol read it (0 when none).
double ReadReal(std::string_view text);
int32_t ReadInt(std::string_view text);
// "%lf" (six decimals, halves away from zero).
std::string PrintReal(double value);

}  // namespace lumbrel
