// The built-in Format functions, with a Chinese system's settings: two
// decimals, "," between thousands, "￥" before an amount.
#include <cmath>
#include <cstdio>

#include "graders/programs/calvone/vb_builtins.h"
#include "graders/programs/calvone/vb_dates.h"
#include "platform/text/text.h"

namespace calvone::vbs {

namespace {

using Args = std::vector<Value>;

[[noreturn]] void Raise(int number) { throw VbError{number}; }

// A tristate argument: -2 (or left out) the system's setting.
bool Tristate(const Args& a, size_t i, bool systemDefault) {
  if (!Given(a, i)) return systemDefault;
  const int64_t v = ToLong(a[i]);
  if (v == -2) return systemDefault;
  return v != 0;
}

// x with digits decimals (half away from zero), grouped and signed as
// asked. Sets negative when the text shows a negative number.
std::string Formatted(double x, const Args& a, bool& negative) {
  int64_t digits = Given(a, 1) ? ToLong(a[1]) : -1;
  // -1 asks for the default count, the same as leaving the argument out, so it has to become 2
  // before the range check refuses negative counts.
  if (digits == -1) digits = 2;
  if (digits < 0 || digits > 255) Raise(err::kInvalidCall);
  const bool leading = Tristate(a, 2, true);
  const bool group = Tristate(a, 4, true);
  const double scale = std::pow(10.0, static_cast<double>(digits));
  // The small addend lifts a product that binary arithmetic leaves just below a half: 1.005 * 100
  // comes to 100.49999999999999, which would round to 100, while with 1e-9 added it rounds to 101
  // and gives 1.01.
  const double rounded = std::round(std::fabs(x) * scale + 1e-9) / scale;
  // Taken from the rounded value, so that -0.001 at two decimals shows as 0.00 without a sign.
  negative = x < 0 && rounded != 0;
  char buffer[400];
  // A double has at most 309 digits before the point, so with 60 decimals and the point the text
  // stays within the 400 bytes.
  std::snprintf(buffer, sizeof buffer, "%.*f", static_cast<int>(std::min<int64_t>(digits, 60)), rounded);
  std::string text = buffer;
  const size_t point = text.find('.');
  std::string whole = text.substr(0, point), fraction = point == std::string::npos ? "" : text.substr(point);
  if (group) {
    // Commas go in from the right, so the positions still to come keep their meaning: 1234567
    // becomes 1234,567 at index 4 and 1,234,567 at index 1.
    for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3) whole.insert(static_cast<size_t>(i), ",");
  }
  if (whole == "0" && !leading && !fraction.empty()) whole.clear();
  return whole + fraction;
}

Value Number(const Args& a, const char* prefix, double factor, const char* suffix) {
  if (a[0].IsNull()) Raise(err::kTypeMismatch);
  const double x = ToDouble(a[0]) * factor;
  bool negative = false;
  const std::string digits = Formatted(x, a, negative);
  const bool parens = Tristate(a, 3, false);
  std::string out;
  // Parentheses go round the prefix and replace the sign; without them the sign stands between
  // prefix and digits, as in (￥5.00) against ￥-5.00.
  if (negative && parens) out = "(" + std::string(prefix) + digits + suffix + ")";
  else out = std::string(prefix) + (negative ? "-" : "") + digits + suffix;
  return Value::String(out);
}

Value FormatNumber(BuiltinState&, Args& a) { return Number(a, "", 1, ""); }
Value FormatCurrency(BuiltinState&, Args& a) {
  static const std::string kYuan = platform::text::Utf8ToGbkLossy("\xEF\xBF\xA5");
  return Number(a, kYuan.c_str(), 1, "");
}
Value FormatPercent(BuiltinState&, Args& a) { return Number(a, "", 100, "%"); }

Value FormatDateTime(BuiltinState&, Args& a) {
  if (a[0].IsNull()) Raise(err::kTypeMismatch);
  const double d = ToDate(a[0]);
  const int64_t format = Given(a, 1) ? ToLong(a[1]) : 0;
  const DateParts p = SplitDate(d);
  char buffer[64];
  switch (format) {
    case 0: return Value::String(DateText(d));
    case 1:
      std::snprintf(buffer, sizeof buffer, "%d\xC4\xEA%d\xD4\xC2%d\xC8\xD5", p.year, p.month, p.day);  // 年 月 日
      break;
    case 2: std::snprintf(buffer, sizeof buffer, "%d/%d/%d", p.year, p.month, p.day); break;
    case 3: std::snprintf(buffer, sizeof buffer, "%d:%02d:%02d", p.hour, p.minute, p.second); break;
    case 4: std::snprintf(buffer, sizeof buffer, "%02d:%02d", p.hour, p.minute); break;
    default: Raise(err::kInvalidCall);
  }
  return Value::String(buffer);
}

// Each function reads a[0] without a Given test, so it needs at least one argument; later
// arguments are tested before use.
const Builtin kFormats[] = {
    {"FORMATCURRENCY", 1, 5, FormatCurrency},
    {"FORMATDATETIME", 1, 2, FormatDateTime},
    {"FORMATNUMBER", 1, 5, FormatNumber},
    {"FORMATPERCENT", 1, 5, FormatPercent},
};

}  // namespace

std::span<const Builtin> FormatBuiltins() { return kFormats; }

}  // namespace calvone::vbs
