#include "foundation/text/number_format.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace foundation {

namespace {

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Position of the first byte that is no white space.
size_t SkipSpace(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  return i;
}

}  // namespace

std::string FormatFixed(double value, int width, int precision) {
  if (precision < 0) precision = 0;
  if (precision > 60) precision = 60;
  std::string text;
  if (!std::isfinite(value)) {
    text = std::isnan(value) ? "nan" : "inf";
    if (std::signbit(value)) text.insert(0, "-");
  } else {
    // A double has at most 1074 fractional digits, so this prints its exact
    // value; the digit after the last one kept then decides alone: 5 or
    // more rounds the magnitude up.
    constexpr int kExactDigits = 1100;
    std::vector<char> buf(kExactDigits + 400);
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, kExactDigits);
    std::string exact(buf.data(), res.ptr);

    std::string sign;
    if (!exact.empty() && exact[0] == '-') {
      sign = "-";
      exact.erase(0, 1);
    }
    size_t point = exact.find('.');
    std::string digits = exact.substr(0, point) + exact.substr(point + 1, static_cast<size_t>(precision));
    if (exact[point + 1 + static_cast<size_t>(precision)] >= '5') {
      size_t i = digits.size();
      while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
      if (i == 0) {
        digits.insert(digits.begin(), '1');
      } else {
        ++digits[i - 1];
      }
    }
    size_t intLen = digits.size() - static_cast<size_t>(precision);
    text = sign + digits.substr(0, intLen);
    if (precision > 0) text += "." + digits.substr(intLen);
  }
  if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<size_t>(width) - text.size(), ' ');
  return text;
}

double ParseDouble(std::string_view text) {
  size_t i = SkipSpace(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // from_chars takes no sign of its own here, so "+-1" stays 0 as in atof.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) return 0.0;
  double value = 0.0;
  auto res = std::from_chars(text.data() + i, text.data() + text.size(), value, std::chars_format::general);
  if (res.ec == std::errc::invalid_argument) return 0.0;
  if (res.ec == std::errc::result_out_of_range) {
    // Too large gives HUGE_VAL, too small 0, as atof does.
    std::string_view number(text.data() + i, static_cast<size_t>(res.ptr - (text.data() + i)));
    bool tiny = number.find("e-") != std::string_view::npos || number.find("E-") != std::string_view::npos;
    value = tiny ? 0.0 : HUGE_VAL;
  }
  return negative ? -value : value;
}

double ParseDecimal(std::string_view text) {
  size_t i = SkipSpace(text);
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  // Only a digit or a point can begin a decimal number; anything else that
  // ParseDouble would read ("inf", "nan") is none.
  if (i == text.size() || !((text[i] >= '0' && text[i] <= '9') || text[i] == '.')) return 0.0;
  return ParseDouble(text);
}

int32_t ParseLong(std::string_view text) {
  size_t i = SkipSpace(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > kLimit) value = kLimit;  // saturated; the digits still count as read
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

}  // namespace foundation
