// Reads a date written in a rule: year, month and day as numbers separated
// by "-", "/", "." or the characters 年, 月 (日 and a time after the day are
// ignored), in the order year-month-day, or month/day/year when the first
// number cannot be a year. False when the text holds no valid date.
#pragma once

#include <string_view>

namespace hestlor {

bool ParseDateText(std::string_view text, int& year, int& month, int& day);

}  // namespace hestlor
