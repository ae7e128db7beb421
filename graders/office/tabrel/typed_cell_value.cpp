// Typed expected values and the date forms (see typed_cell_value.h).
#include "graders/office/tabrel/typed_cell_value.h"

#include <chrono>
#include <cmath>
#include <cstdlib>

#include "platform/text/text.h"

namespace tabrel {

std::string TrimBlanks(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t\r\n");
  // Text of nothing but blanks has no first character to keep and becomes empty here; going on
  // would hand substr the position npos, which throws.
  if (begin == std::string::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

namespace {

// Reads digits at pos (1..max of them) into value.
bool Digits(const std::string& text, size_t& pos, size_t max, int& value) {
  size_t start = pos;
  value = 0;
  // The limit of max digits keeps value far below overflow, since the callers here ask for two or
  // four. Further digits stay unread: "20245-1-1" stops before the 5, which DatePart then refuses
  // as a separator.
  while (pos < text.size() && pos - start < max && text[pos] >= '0' && text[pos] <= '9')
    value = value * 10 + (text[pos++] - '0');
  return pos > start;
}

// Moves pos only on a match, so a caller can try one form and then another from the same place, as
// DatePart does with "年" and the plain separators.
bool Literal(const std::string& text, size_t& pos, const std::string& what) {
  if (text.compare(pos, what.size(), what) != 0) return false;
  pos += what.size();
  return true;
}

bool ValidDay(int y, int m, int d) {
  using namespace std::chrono;
  return y >= 100 && y <= 9999 && year_month_day{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}}.ok();
}

bool DatePart(const std::string& text, size_t& pos, SDateTime& out) {
  if (!Digits(text, pos, 4, out.year)) return false;
  if (Literal(text, pos, "年")) {
    if (!Digits(text, pos, 2, out.month) || !Literal(text, pos, "月") || !Digits(text, pos, 2, out.day)) return false;
    // The result is dropped because the closing "日" may be left out.
    Literal(text, pos, "日");
  } else {
    if (pos >= text.size()) return false;
    const char separator = text[pos];
    if (separator != '-' && separator != '/' && separator != '.') return false;
    ++pos;
    // The second separator must repeat the first, so "2024-03/15" fails; pos is tested against the
    // size before text[pos] is read.
    if (!Digits(text, pos, 2, out.month) || pos >= text.size() || text[pos] != separator) return false;
    ++pos;
    if (!Digits(text, pos, 2, out.day)) return false;
  }
  return ValidDay(out.year, out.month, out.day);
}

bool TimePart(const std::string& text, size_t& pos, SDateTime& out) {
  if (!Digits(text, pos, 2, out.hour) || !Literal(text, pos, ":") || !Digits(text, pos, 2, out.minute)) return false;
  out.second = 0;
  // Seconds may be missing, but a second ":" must be followed by them, so "14:30:" is refused.
  if (Literal(text, pos, ":") && !Digits(text, pos, 2, out.second)) return false;
  return out.hour < 24 && out.minute < 60 && out.second < 60;
}

}  // namespace

bool CTypedCellValue::Parse(const std::string& text) {
  static const struct {
    int type;
    const char* shortName;
    const char* longName;
  } kPrefixes[] = {{kNumber, "N", "NUMERIC"}, {kDate, "D", "Date"},     {kTime, "T", "Time"},
                   {kDateTime, "DT", "DateTime"}, {kString, "S", "String"}, {kBool, "B", "Bool"}};
  const size_t colon = text.find(':');
  if (colon == std::string::npos) {
    m_Type = kString;
    m_Value = text;
    return true;
  }
  // The first colon splits, so "String:a:b" keeps "a:b" as its value. Untyped text with a colon,
  // such as "14:30", is therefore read as prefix "14" and refused.
  const std::string prefix = text.substr(0, colon);
  for (const auto& p : kPrefixes) {
    if (platform::text::EqualsNoCase(prefix, p.shortName) || platform::text::EqualsNoCase(prefix, p.longName)) {
      m_Type = p.type;
      m_Value = text.substr(colon + 1);
      return true;
    }
  }
  m_Type = kInvalid;
  m_Value = text.substr(colon + 1);
  return false;
}

bool ParseDateText(const std::string& text, SDateTime& out) {
  const std::string t = TrimBlanks(text);
  size_t pos = 0;
  // Anything left over after the date refuses the whole text. By then out may already hold parsed
  // parts, so callers must go by the result.
  return DatePart(t, pos, out) && pos == t.size();
}

bool ParseTimeText(const std::string& text, SDateTime& out) {
  const std::string t = TrimBlanks(text);
  size_t pos = 0;
  return TimePart(t, pos, out) && pos == t.size();
}

bool ParseDateTimeText(const std::string& text, SDateTime& out) {
  const std::string t = TrimBlanks(text);
  size_t pos = 0;
  if (!DatePart(t, pos, out)) return false;
  size_t blanks = pos;
  while (pos < t.size() && t[pos] == ' ') ++pos;
  // At least one blank must stand between the parts: in "2024-03-1508:05" the day takes two digits
  // and the time follows at once.
  if (pos == blanks) return false;
  return TimePart(t, pos, out) && pos == t.size();
}

bool OleDateToParts(double date, SDateTime& out) {
  using namespace std::chrono;
  if (!std::isfinite(date)) return false;
  // trunc cuts toward zero: -1.25 gives day -1 and a fraction of 0.25, which is 06:00 on
  // 1899-12-29.
  const double whole = std::trunc(date);
  // The fraction's magnitude is the time of day, also before 1899-12-30.
  long long seconds = std::llround(std::fabs(date - whole) * 86400.0);
  long long days = static_cast<long long>(whole);
  // Rounding can fill up the day: 45366.999999 gives about 86399.9 seconds, rounded to 86400,
  // which becomes 00:00:00 of day 45367.
  if (seconds >= 86400) {
    seconds -= 86400;
    days += date < 0 ? -1 : 1;
  }
  const sys_days epoch = sys_days{year{1899} / December / 30};
  const year_month_day ymd{epoch + std::chrono::days{days}};
  const int y = static_cast<int>(ymd.year());
  if (y < 100 || y > 9999) return false;
  out.year = y;
  out.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  out.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  out.hour = static_cast<int>(seconds / 3600);
  out.minute = static_cast<int>(seconds / 60 % 60);
  out.second = static_cast<int>(seconds % 60);
  return true;
}

}  // namespace tabrel
