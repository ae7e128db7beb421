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

#include "foundation/xml/answer_sheet_format.h"
#include "foundation/xml/markup.h"
#include "grading/dispatcher/dispatcher_text.h"
#include "grading/dispatcher/mark_dispatcher.h"
#include "grading/support/grader_text.h"
#include "platform/text/text.h"

namespace quillon {

namespace {

namespace sheet = foundation::answersheet;

constexpr float kRowFull = 10.0f;

// E of a choice row from its 成绩分析 (the child position of xml).
float ChoiceRowScore(const foundation::CMarkup& xml, const std::string& content) {
  float e = 0.0f;
  for (int n = 1;; ++n) {
    const std::string weight = xml.GetChildAttrib(("权" + std::to_string(n)).c_str());
    if (weight.empty()) break;
    if (grading::FindText(content, sheet::ChoiceToken(n - 1)) != std::string::npos)
      e += static_cast<float>(AtoF(weight));
  }
  const std::string deduction = xml.GetChildAttrib(sheet::kAnalysisDeduction);
  const std::string ratio = xml.GetChildAttrib(sheet::kAnalysisRatio);
  if (deduction.empty() && e <= 0.0f) e = 0.0f;
  if (platform::text::EqualsNoCase(TrimBlanks(xml.GetChildAttrib(sheet::kAnalysisState)), "Only"))
    e = e >= kRowFull ? kRowFull : 0.0f;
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
    const size_t end = grading::FindText(answers, sheet::kAnswerSeparator, start);
    const std::string_view piece = std::string_view(answers).substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (platform::text::EqualsNoCase(piece, content)) return true;
    if (end == std::string::npos) return false;
    start = end + std::string_view(sheet::kAnswerSeparator).size();
  }
}

}  // namespace

double CMarkDispatcher::MarkAnswerArea(const std::string& examFolder, const std::string& ticket, int topicIndex,
                                       int topicSubIndex, double* fullScore, int /*reserved*/) {
  const std::string path = sheet::SheetPath(examFolder, ticket);

  foundation::CMarkup xml;
  if (!xml.Load(path)) return 0.0;
  xml.ResetPos();
  if (!xml.FindElem(sheet::kRoot) || !xml.IntoElem()) return 0.0;

  double sum = 0.0, full = 0.0;
  int mode = -1;
  while (xml.FindElem(sheet::kArea)) {
    if (AtoI(TrimBlanks(xml.GetAttrib(sheet::kTopicIndex))) != topicIndex ||
        AtoI(TrimBlanks(xml.GetAttrib(sheet::kTopicSubIndex))) != topicSubIndex)
      continue;
    const std::string type = TrimBlanks(xml.GetAttrib(sheet::kType));
    const int manual = AtoI(TrimBlanks(xml.GetAttrib(sheet::kManualMarking)));
    const std::string scoreMode = xml.GetAttrib(sheet::kScoreMode);
    if (!scoreMode.empty()) mode = AtoI(scoreMode);
    const bool choice = platform::text::EqualsNoCase(type, sheet::kTypeSelect);
    const bool fill = platform::text::EqualsNoCase(type, sheet::kTypeFill);

    xml.IntoElem();
    while (xml.FindElem(sheet::kRow)) {
      const double weight = AtoF(xml.GetAttrib(sheet::kWeight));
      full += weight;
      const std::string content = TrimBlanks(xml.GetAttrib(sheet::kContent));
      if (choice) {
        if (!xml.FindChildElem(sheet::kAnalysis)) continue;
        sum += static_cast<double>(ChoiceRowScore(xml, content)) * weight * 0.1;
      } else if (fill) {
        if (manual != 0) {
          sum = 0.0;
          continue;
        }
        if (FillRowMatches(xml.GetAttrib(sheet::kStandardAnswer), content))
          sum += static_cast<double>(kRowFull) * weight * 0.1;
      }
    }
    xml.OutOfElem();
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
