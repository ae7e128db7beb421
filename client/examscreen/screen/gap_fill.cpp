/*
 * Loads a question text into the editor and swaps its first placeholder for the value looked up
 * under that token.
 */
#include "client/examscreen/screen/gap_fill.h"

#include <optional>

#include "client/examscreen/screen/question_text.h"
#include "foundation/share/gap_text.h"

namespace velmora::examscreen {

bool FillGapText(CFeltran& editor, const std::string& rtf) {
  LoadQuestionText(editor, rtf);
  const int32_t at = editor.FindText("HLGAP");
  if (at < 0) return false;
  // A match at 120 selects 120 to 129, so the token includes its four characters.
  editor.SetSel(at, at + kGapTokenLength);
  std::string token;
  editor.GetSelTxt(token);
  const std::optional<std::string> entries = foundation::ReadGapText();
  if (!entries) return false;
  std::string value = foundation::GapValue(*entries, token);
  editor.SetSel(at, at + kGapTokenLength);
  editor.InsertTxt(value);
  return true;
}

}  // namespace velmora::examscreen
