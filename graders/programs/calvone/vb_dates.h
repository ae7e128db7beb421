// Dates of the script interpreter: VBScript's Date subtype counts days
// since 30 December 1899 (the fraction is the time of day), from the year
// 100 to 9999. Texts are written as a Chinese system writes them
// ("2026/12/15 5:18:46").
#pragma once

#include <cstdint>
#include <string>

namespace calvone::vbs {

constexpr double kMinDateSerial = -657434;  // 1 Jan 100
constexpr double kMaxDateSerial = 2958465.99998843;  // 31 Dec 9999 23:59:59

struct DateParts {
  int year, month, day, hour, minute, second;
  int weekday;  // 1 Sunday … 7 Saturday
};

int DaysInMonth(int64_t year, int month);
// The serial of a date; months and days beyond their range carry over
// (month 13 is January of the next year, day 0 the last of the month
// before), as DateSerial does.
double DateSerialDays(int64_t year, int64_t month, int64_t day);
double TimeFraction(int64_t hour, int64_t minute, int64_t second);
DateParts SplitDate(double serial);
// The date and time as CStr writes them: the date alone at midnight, the
// time alone on day 0.
std::string DateText(double serial);
// Now, local time.
double NowSerial();

}  // namespace calvone::vbs
