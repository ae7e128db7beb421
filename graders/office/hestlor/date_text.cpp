/*
 * Reads three numbers from left to right, takes their order from the size of the first, then
 * completes a short year and checks the day against the calendar; the outputs may already be
 * overwritten when the result is false.
 */
#include "graders/office/hestlor/date_text.h"

#include <cctype>
#include <string>

namespace hestlor {

bool ParseDateText(std::string_view text, int& year, int& month, int& day) {
  static const std::string_view kYear = "年", kMonth = "月";
  int numbers[3] = {};
  int count = 0;
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  while (count < 3) {
    size_t start = i;
    long value = 0;
    // At most five digits are taken, so the value stays below 100000 and fits an int.
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && i - start < 5)
      value = value * 10 + (text[i++] - '0');
    if (i == start) return false;
    numbers[count++] = static_cast<int>(value);
    if (count == 3) break;
    if (i < text.size() && (text[i] == '-' || text[i] == '/' || text[i] == '.'))
      ++i;
    else if (text.substr(i, kYear.size()) == kYear && count == 1)
      i += kYear.size();
    else if (text.substr(i, kMonth.size()) == kMonth && count == 2)
      i += kMonth.size();
    else
      return false;
  }
  if (numbers[0] > 31) {
    year = numbers[0], month = numbers[1], day = numbers[2];
  } else {
    // 3/5/24 gives month 3, day 5 and, after the next step, year 2024.
    month = numbers[0], day = numbers[1], year = numbers[2];
  }
  if (year < 100) year += year < 30 ? 2000 : 1900;  // two-digit years as the class library reads them
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is tested first because it indexes kDays.
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return !(month == 2 && day == 29 && !leap);
}

}  // namespace hestlor
