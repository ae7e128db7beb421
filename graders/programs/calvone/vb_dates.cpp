// Date serials and their texts.
#include "graders/programs/calvone/vb_dates.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace calvone::vbs {

namespace {

// Days since 1 Jan 1970 of a proleptic Gregorian date (H. Hinnant's method).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // January and February count as the end of the previous year, which puts the leap day last and
  // keeps the month lengths before it regular.
  y -= m <= 2;
  // Shifted for negative years so that the division rounds down to the 400-year cycle.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Days since 1 March; for April the month term is (153 + 2) / 5 = 31, the length of March.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil, with the same years starting in March.
void CivilFromDays(int64_t z, int64_t& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // The corrections take out leap days, so that a leap day stays in its own year: day 1460 gives
  // 1459 / 365 = 3, not 4.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = yoe + era * 400;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y += m <= 2;
}

const int64_t kEpoch = DaysFromCivil(1899, 12, 30);

}  // namespace

// The month must be at least 1, as a lower one would index before the table.
int DaysInMonth(int64_t year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[(month - 1) % 12];
}

double DateSerialDays(int64_t year, int64_t month, int64_t day) {
  int64_t m0 = month - 1;
  // Rounds down for months below 1: month 0 has m0 = -1, which gives one year back and, on the
  // next line, December.
  year += m0 >= 0 ? m0 / 12 : -((11 - m0) / 12);
  m0 = ((m0 % 12) + 12) % 12;
  return static_cast<double>(DaysFromCivil(year, m0 + 1, 1) - kEpoch + day - 1);
}

double TimeFraction(int64_t hour, int64_t minute, int64_t second) {
  return static_cast<double>(hour * 3600 + minute * 60 + second) / 86400.0;
}

DateParts SplitDate(double serial) {
  const double whole = std::trunc(serial);
  int64_t seconds = static_cast<int64_t>(std::llround(std::fabs(serial - whole) * 86400.0));
  int64_t days = static_cast<int64_t>(whole);
  // Rounding to seconds can fill the day: 1.999999 gives 86400 seconds and becomes day 2 at 0:00.
  if (seconds >= 86400) {
    seconds -= 86400;
    days += serial < 0 ? -1 : 1;
  }
  DateParts p{};
  int64_t y = 0;
  CivilFromDays(days + kEpoch, y, p.month, p.day);
  p.year = static_cast<int>(y);
  p.hour = static_cast<int>(seconds / 3600);
  p.minute = static_cast<int>(seconds / 60 % 60);
  p.second = static_cast<int>(seconds % 60);
  // 30 Dec 1899 was a Saturday.
  p.weekday = static_cast<int>(((days % 7) + 7 + 6) % 7) + 1;
  return p;
}

std::string DateText(double serial) {
  const DateParts p = SplitDate(serial);
  char buffer[64];
  const bool hasTime = p.hour || p.minute || p.second;
  // Serial 0 itself has no time part, so it is written as the date 1899/12/30.
  if (std::trunc(serial) == 0 && hasTime) {
    std::snprintf(buffer, sizeof buffer, "%d:%02d:%02d", p.hour, p.minute, p.second);
  } else if (hasTime) {
    std::snprintf(buffer, sizeof buffer, "%d/%d/%d %d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute, p.second);
  } else {
    std::snprintf(buffer, sizeof buffer, "%d/%d/%d", p.year, p.month, p.day);
  }
  return buffer;
}

double NowSerial() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0, hence the two additions.
  return DateSerialDays(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
         TimeFraction(local.tm_hour, local.tm_min, local.tm_sec);
}

}  // namespace calvone::vbs
