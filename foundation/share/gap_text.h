// The gap texts of the client's windows (the answer-entry window, the work
// panel, the exam screen): an outside program leaves them in the shared
// memory "RDFyeltQhs84621495", scrambled as the launch record is
// (share_text.h), as entries "[" token "|" value "]". Readers only read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace foundation {

// The value for a token: the first entry whose inside holds the token (the
// last entry when none does), with the token and "|" taken out; "" when the
// text has no "[".
std::string GapValue(std::string_view entries, std::string_view token);
// The decoded gap text with blanks at its end removed; nullopt when the
// block does not exist.
std::optional<std::string> ReadGapText();

}  // namespace foundation
