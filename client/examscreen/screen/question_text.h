// Loading a question's text into a read-only editor. Paper texts are RTF
// or plain; the editor takes only RTF, so a plain text is inserted as
// text, and an empty one empties the editor: the editor never keeps the
// text of the question shown before.
#pragma once

#include <string>

#include "client/examscreen/controls/feltran.h"

namespace velmora::examscreen {

// Replaces the editor's content with text (RTF or plain, GBK); the caret
// is not moved.
void LoadQuestionText(CFeltran& editor, const std::string& text);

}  // namespace velmora::examscreen
