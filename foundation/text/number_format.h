// Fixed-point number texts as the original C library printed them.
//
// printf("%W.Pf") in glibc rounds an exact tie (0.125 to two places) to
// even; the platform the files come from rounds it away from zero. Score
// texts are printed and read here so that both agree on every value, and
// so that a locale with a decimal comma (set by Qt at start-up) changes
// nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace foundation {

// The text of printf("%*.*f", width, precision, value), with ties rounded
// away from zero. Infinity and NaN print as glibc prints them.
std::string FormatFixed(double value, int width, int precision);

// The number at the start of text as the C library's atof reads it (white
// space skipped, optional sign, the longest valid prefix, 0 when none),
// independent of the process's locale.
double ParseDouble(std::string_view text);

// As ParseDouble, but decimal forms only: "inf", "nan" and their kin read
// as 0, as the rule texts know no other numbers.
double ParseDecimal(std::string_view text);

// The integer at the start of text as atol reads it (white space skipped,
// optional sign, digits up to the first other character, 0 when none),
// saturated to the 32-bit range.
int32_t ParseLong(std::string_view text);

}  // namespace foundation
