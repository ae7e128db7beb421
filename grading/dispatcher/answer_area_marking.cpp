// Answer-sheet questions (reading, cloze, correction, translation,
// listening), marked from the candidate's answer sheet "<ticket>.HLA".
//
// The sheet (masked XML, root ALLXML) holds one answer area 控件驱动 per
// question, found by TopicIndex and TopicSubIndex; its 类型 says whether the
// rows 控件行驱动 are choice rows ("HLSelect") or fill-in rows ("HLFill").
// Each row earns E out of 10 and weighs 分数 points: the area collects
// sum = Σ E × 分数 × 0.1 and full = Σ 分数. A choice row's E is the sum of
// the weights 权N of the chosen options (内容 holds ",N-1," per option),
// then the rules of its 成绩分析 (状态 "Only", 分数比例, 倒扣分数); a fill-in
// row earns 10 when 内容 equals one of the "$HL$"-separated 标准答案 without
// regard to case.
#include <string>

#include "foundation/text/path_text.h"
#include "foundation/xml/markup.h"
#include "grading/dispatcher/dispatcher_text.h"
#include "grading/dispatcher/mark_dispatcher.h"
#include "grading/support/grader_text.h"
#include "platform/text/text.h"

namespace quillon {

namespace {

constexpr float kRowFull = 10.0f;

// E of a choice row from its 成绩分析 (the child position of sheet).
float ChoiceRowScore(const foundation::CMarkup& sheet, const std::string& content) {
  float e = 0.0f;
  for (int n = 1;; ++n) {
    const std::string weight = sheet.GetChildAttrib(("权" + std::to_string(n)).c_str());
    if (weight.empty()) break;
    if (grading::FindText(content, "," + std::to_string(n - 1) + ",") != std::string::npos)
      e += static_cast<float>(AtoF(weight));
  }
  const std::string deduction = sheet.GetChildAttrib("倒扣分数");
  const std::string ratio = sheet.GetChildAttrib("分数比例");
  if (deduction.empty() && e <= 0.0f) e = 0.0f;
  if (platform::text::EqualsNoCase(TrimBlanks(sheet.GetChildAttrib("状态")), "Only")) e = e >= kRowFull ? kRowFull : 0.0f;
  if (!ratio.empty() && e > 0.0f && e < kRowFull) e = static_cast<float>(AtoF(ratio));
  if (!deduction.empty() && e < 0.0f) e = static_cast<float>(AtoF(deduction));
  return e > kRowFull ? kRowFull : e;
}

// Whether content is one of the "$HL$"-separated answers (letter case
// aside). An empty answer is no answer.
bool FillRowMatches(const std::string& answers, const std::string& content) {
  if (content.empty()) return false;
  size_t start = 0;
  for (;;) {
    const size_t end = grading::FindText(answers, "$HL$", start);
    const std::string_view piece = std::string_view(answers).substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (platform::text::EqualsNoCase(piece, content)) return true;
    if (end == std::string::npos) return false;
    start = end + 4;
  }
}

}  // namespace

double CMarkDispatcher::MarkAnswerArea(const std::string& examFolder, const std::string& ticket, int topicIndex,
                                       int topicSubIndex, double* fullScore, int /*reserved*/) {
  std::string path = examFolder;
  foundation::AppendBackslash(path);
  path += ticket + ".HLA";

  foundation::CMarkup sheet;
  if (!sheet.Load(path)) return 0.0;
  sheet.ResetPos();
  if (!sheet.FindElem("ALLXML") || !sheet.IntoElem()) return 0.0;

  double sum = 0.0, full = 0.0;
  int mode = -1;
  while (sheet.FindElem("控件驱动")) {
    if (AtoI(TrimBlanks(sheet.GetAttrib("TopicIndex"))) != topicIndex ||
        AtoI(TrimBlanks(sheet.GetAttrib("TopicSubIndex"))) != topicSubIndex)
      continue;
    const std::string type = TrimBlanks(sheet.GetAttrib("类型"));
    const int manual = AtoI(TrimBlanks(sheet.GetAttrib("阅卷标记")));
    const std::string scoreMode = sheet.GetAttrib("分数标记");
    if (!scoreMode.empty()) mode = AtoI(scoreMode);
    const bool choice = platform::text::EqualsNoCase(type, "HLSelect");
    const bool fill = platform::text::EqualsNoCase(type, "HLFill");

    sheet.IntoElem();
    while (sheet.FindElem("控件行驱动")) {
      const double weight = AtoF(sheet.GetAttrib("分数"));
      full += weight;
      const std::string content = TrimBlanks(sheet.GetAttrib("内容"));
      if (choice) {
        if (!sheet.FindChildElem("成绩分析")) continue;
        sum += static_cast<double>(ChoiceRowScore(sheet, content)) * weight * 0.1;
      } else if (fill) {
        if (manual != 0) {
          sum = 0.0;
          continue;
        }
        if (FillRowMatches(sheet.GetAttrib("标准答案"), content)) sum += static_cast<double>(kRowFull) * weight * 0.1;
      }
    }
    sheet.OutOfElem();
  }

  switch (mode) {
    case 1:
      return fullScore ? sum * 0.1 * *fullScore : 0.0;
    case 0:
      if (fullScore) *fullScore = full;
      return sum;
    default:
      return 0.0;
  }
}

}  // namespace quillon
