// Path texts as the system writes them: GBK, "\" as the separator.
//
// A trail byte of a double-byte character may be 0x5C; such a byte is never
// a separator, so these helpers walk the text character by character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace foundation {

// True when the last character of text is a single-byte "\".
bool EndsWithBackslash(std::string_view text);

// Appends "\" unless text is empty or already ends with one.
void AppendBackslash(std::string& text);

// Position of the last single-byte "\" or "/" in text, npos when none.
size_t LastSeparator(std::string_view text);

}  // namespace foundation
