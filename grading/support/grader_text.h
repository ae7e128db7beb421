// Small GBK text helpers of the graders' rule code.
//
// Texts are GBK: a lead byte (0x81..0xFE) and the byte after it are one
// character, so a trail byte that looks like ASCII ('[', ']', '@', '\',
// letters) never starts a match or an escape here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace grading {

// The first character position at or after from where part occurs; npos
// when it does not. An empty part occurs at from.
size_t FindText(std::string_view text, std::string_view part, size_t from = 0);

// The text ends with tail (ASCII letters without regard to case) and the
// tail begins on a character of the text.
bool EndsWithNoCase(std::string_view text, std::string_view tail);

// The integer at the start of text as atol reads it (white space skipped,
// optional sign, digits up to the first other character, 0 when none),
// saturated to the 32-bit range.
int32_t ParseLong(std::string_view text);

// A rule value text as plain text: one pair of enclosing double quotes
// removed, then \r, \n, \" and \\ resolved in one pass from the left
// (other backslashes stay), so that every escaped text reads back whole.
std::string UnescapeValueText(std::string_view text);

}  // namespace grading
