// Value texts of rule items: a value may be written in double quotes with
// \r, \n, \" and \\ standing for CR, LF, a double quote and one backslash.
// Both directions work character by character (GBK-aware, one pass from the
// left), so UnescapeValueText(EscapeValueText(x)) == x for every text.
#pragma once

#include <string>
#include <string_view>

namespace foundation {

// One pair of enclosing double quotes removed (a text of at least two
// bytes), then the four escapes resolved; other backslashes stay.
std::string UnescapeValueText(std::string_view text);
// Every \ and " escaped, LF as \n, CR as \r; the whole in double quotes.
std::string EscapeValueText(std::string_view text);

}  // namespace foundation
