#include "client/examscreen/screen/question_text.h"

namespace velmora::examscreen {

namespace {
// SetRtf's answer for a text that is not RTF (nothing changed).
constexpr int16_t kNotRtf = 2;
}  // namespace

void LoadQuestionText(CFeltran& editor, const std::string& text) {
  std::string rtf = text;
  if (editor.SetRtf(rtf) != kNotRtf) return;
  editor.ClearRtf();
  if (text.empty()) return;
  std::string plain = text;
  editor.SetSel(-1, -1);
  editor.InsertTxt(plain);
}

}  // namespace velmora::examscreen
