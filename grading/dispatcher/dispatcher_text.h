// Small GBK text helpers of the dispatcher's own marking code.
//
// A blank byte is a byte from 1 to 32. No byte of a double-byte GBK
// character is below 0x40, so blanks are found byte by byte; texts that are
// searched for characters of 0x40 and above go through grading::FindText,
// which never starts a match on a trail byte.
#pragma once

#include <string>
#include <string_view>

namespace quillon {

// The text without blank bytes at either end.
std::string TrimBlanks(std::string_view text);

// Every occurrence of what removed (what must not be empty).
void RemoveAll(std::string& text, std::string_view what);

// Every occurrence of what replaced by with, left to right, GBK-aware.
void ReplaceAll(std::string& text, std::string_view what, std::string_view with);

// The decimal number at the start of text as atof / atoi read it.
double AtoF(std::string_view text);
int AtoI(std::string_view text);

// printf("%5.2f") and printf("%f") as the system prints scores (ties away
// from zero, whatever the locale).
std::string Fixed52(double value);
std::string Fixed6(double value);

}  // namespace quillon
