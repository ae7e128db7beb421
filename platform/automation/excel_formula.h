// Moving a formula as the spreadsheet does when it fills a shared formula
// into the cells of its range: relative A1 references shift by the offset,
// absolute parts ("$A", "$1"), texts in quotes and function names stay.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::automation::excel {

std::string ShiftFormula(std::string_view formula, int32_t rows, int32_t columns);

}  // namespace platform::automation::excel
