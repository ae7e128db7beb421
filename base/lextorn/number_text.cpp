/*
 * Reads a number from the beginning of a text. ReadLong adds up the digits itself and saturates;
 * ReadReal first scans how far a decimal number reaches and hands just that part to strtod_l, so
 * the scan alone decides which forms count.
 */
#include "base/lextorn/number_text.h"

#include <clocale>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <string>

namespace lextorn {

namespace {

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

const char* SkipSpace(const char* p) {
  while (IsSpace(*p)) ++p;
  return p;
}

// The C locale, so that a program that switched LC_NUMERIC (Qt does) still
// reads "1.5" as one and a half.
locale_t CLocale() {
  // Created once, on first use, and kept for the life of the process.
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

}  // namespace

int32_t ReadLong(const char* text) {
  if (!text) return 0;
  const char* p = SkipSpace(text);
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int64_t value = 0;
  // One above the maximum, 2147483648, so that "-2147483648" comes out exactly while the positive
  // form is reduced to 2147483647 below.
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  for (; IsDigit(*p); ++p) {
    value = value * 10 + (*p - '0');
    // Limiting after each digit also keeps the next multiplication by 10 far inside 64 bits.
    if (value > kLimit) value = kLimit;  // saturated; keep reading digits
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

double ReadReal(const char* text) {
  if (!text) return 0.0;
  const char* start = SkipSpace(text);
  const char* p = start;
  if (*p == '+' || *p == '-') ++p;
  const char* digits = p;
  while (IsDigit(*p)) ++p;
  bool any = p != digits;
  if (*p == '.') {
    const char* frac = ++p;
    while (IsDigit(*p)) ++p;
    // Digits on one side of the point are enough: ".5" and "5." are numbers, "." is not.
    any = any || p != frac;
  }
  if (!any) return 0.0;
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    // An "e" counts only with a digit behind it, so "2.5em" is read as 2.5.
    if (IsDigit(*q)) {
      while (IsDigit(*q)) ++q;
      p = q;
    }
  }
  std::string number(start, p);
  return strtod_l(number.c_str(), nullptr, CLocale());
}

}  // namespace lextorn
