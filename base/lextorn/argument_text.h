// Cutting of argument texts in rule lines and macro heads: items are
// separated by blanks, commas and tabs outside double quotes; a quoted part
// runs to the next double quote (no escapes) and stays in its item, quotes
// included. Empty items are dropped. Items are not trimmed. (None of these
// bytes can be the second byte of a GBK character, so bytes are scanned.)
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lextorn {

// Blank, comma or tab: the separators of the parts of a rule line.
inline bool IsArgumentDelimiter(char c) { return c == ' ' || c == ',' || c == '\t'; }

std::vector<std::string> CutArguments(std::string_view text);

}  // namespace lextorn
