// The scrambling of texts handed over in named shared memory (the practice
// shell's launch record, the gap texts).
//
// EncodeShareText pads the text with filler to a multiple of four bytes,
// reorders the bytes of every group of four (2, 0, 3, 1), and appends one
// digit that names the filler count ("0" to "3"). DecodeShareText reverses
// it. A text without NUL bytes scrambles to one without NUL bytes, so it
// stays one C text in the block.
#pragma once

#include <string>
#include <string_view>

namespace foundation {

std::string EncodeShareText(std::string_view text);
// The plain text; "" when the text is not of this form (empty, a length
// that is not four times n plus one, or a last character other than a
// filler count).
std::string DecodeShareText(std::string_view text);

}  // namespace foundation
