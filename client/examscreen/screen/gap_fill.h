// The gap fill of the question editors: the first "HLGAP" placeholder of a
// question text is replaced by its value from the gap-text block
// (foundation/share/gap_text.h). Only the first placeholder of a text is
// filled; with no item for its token the last item read is inserted (an
// empty text when the block has no item). The work panel and the exam
// screen call it in their gap (practice) mode.
#pragma once

#include <string>

#include "client/examscreen/controls/feltran.h"

namespace velmora::examscreen {

inline constexpr int kGapTokenLength = 9;  // "HLGAP" and four characters

// Loads rtf into the editor and fills its first placeholder; false when the
// text has none or the block does not exist (the text is then shown with its
// placeholder).
bool FillGapText(CFeltran& editor, const std::string& rtf);

}  // namespace velmora::examscreen
