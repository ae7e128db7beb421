// Pure text operations of the editor on GBK texts: joining two RTF
// documents, counting gap marks and the RTF of a new table.
#pragma once

#include <string>
#include <string_view>

namespace feltran {

// drtf cut before its last "}", then srtf from its first "{" at a position
// of 1 or more (the font table) to the end; srtf when drtf is empty.
// srtf of 60 characters or fewer adds nothing (the result then has no
// closing brace, as callers of the control have always seen).
std::string AppendRtf(std::string_view drtf, std::string_view srtf);

// Gap marks in a plain GBK text: a capital letter in half- or full-width
// parentheses, spaces (half- or full-width) allowed around it.
int CountBlank(std::string_view plainGbk);

// The RTF of an empty table with `columns` × `rows` bordered cells whose
// right edges divide `width` twips evenly (integer division): 8748, the
// page's text width, for a table in the body.
std::string TableRtf(int columns, int rows, int width = 8748);

}  // namespace feltran
