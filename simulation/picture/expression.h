// The number syntax of simulation regions.
//
// EvaluateExpression: blanks (spaces, tabs, CR, LF) dropped, upper-cased;
// numbers (runs of digits and "."), the variable X (= 2.0), + - * / with
// the usual precedence, left to right, and parentheses. Any other
// character, a text longer than 255 characters, more than 256 stacked
// values, a missing operand or anything but one value at the end gives 0.
// Division by zero follows floating point.
// ParseRegion: at most four comma-separated pieces (the fourth takes the
// rest), each evaluated and rounded by adding 0.5 and cutting the fraction;
// missing pieces are 0.
#pragma once

#include <array>
#include <string_view>

namespace pontrax {

double EvaluateExpression(std::string_view text);
std::array<int, 4> ParseRegion(std::string_view text);

}  // namespace pontrax
