/*
 * Runs a marker over a rule text and turns the line results into one fraction. MarkRules creates a
 * fresh CRuleGroups; Walk sets the folders, loads the rules, calls StartMark, then points
 * m_pCurLine at each line in turn and feeds the result of GetLineMark to the groups. How the walk
 * ended decides whether MarkRules returns 0.0, kCannotGrade or the groups' fraction.
 */
#include "graders/office/base/mark_base.h"

#include <cmath>

#include "foundation/rules/data_convert.h"
#include "platform/fs/fs.h"

namespace office {

bool g_bShowMessages = false;

MarkEnginePolicy MarkEnginePolicy::Presentation() {
  MarkEnginePolicy policy;
  policy.stopOnCannotGrade = true;
  return policy;
}

MarkEnginePolicy MarkEnginePolicy::Word() {
  MarkEnginePolicy policy;
  policy.groups.groups = 0;
  policy.groups.knowledgePoints = false;
  policy.groups.capKeywords = false;
  policy.groups.capAtOne = false;
  policy.tokenSplit = foundation::RuleTokenSplit::kFirstEqual;
  // A line without tokens still reaches GetLineMark, and the groups get an empty keyword for it.
  policy.skipLinesWithoutToken = false;
  policy.collectLog = false;
  return policy;
}

MarkEnginePolicy MarkEnginePolicy::Wps() {
  MarkEnginePolicy policy;
  policy.groups.groups = grading::kGroupAnd;
  policy.groups.knowledgePoints = false;
  policy.groups.capKeywords = false;
  policy.groups.groupErrorMessages = false;
  policy.groups.pairingErrors = false;
  policy.groups.capAtOne = false;
  policy.collectLog = false;
  return policy;
}

// Called for its side effect: it fills m_WorkFolder before any marking.
CQbxMarkBase::CQbxMarkBase(const MarkEnginePolicy& policy) : m_Policy(policy) { GetWorkFolder(); }

CQbxMarkBase::~CQbxMarkBase() = default;

bool CQbxMarkBase::StartMark(bool force) {
  (void)force;
  return true;
}

double CQbxMarkBase::GetLineMark() {
  platform::ui::MessageBox("GetLineMark", "", platform::ui::MB_OK);
  return 0.0;
}

std::string CQbxMarkBase::GetWorkFolder() {
  m_WorkFolder = platform::fs::CurrentDirectory();
  return m_WorkFolder;
}

void CQbxMarkBase::ShowRuleError(const char* message, const char* caption) {
  if (!g_bShowMessages) return;
  std::string text;
  if (m_pCurLine) {
    text = std::string(message ? message : "") + "\r\n\r\nLine:\r\n" + m_pCurLine->Dump();
  } else {
    text = "显示 异常";
  }
  platform::ui::MessageBox(text, caption ? caption : "", platform::ui::MB_OK);
}

CQbxMarkBase::WalkEnd CQbxMarkBase::Walk(const char* ruleText, const char* answerFolder,
                                         platform::ui::ProgressBar* progress, grading::CRuleGroups& groups) {
  if (answerFolder) {
    platform::fs::SetCurrentDirectory(answerFolder);
    m_AnswerFolder = answerFolder;
  } else {
    m_AnswerFolder = GetWorkFolder();
  }
  using foundation::CQbxDataConvert;
  // Only the stored copy is trimmed; the current directory was set from the folder as passed.
  m_AnswerFolder = CQbxDataConvert::TrimRight(CQbxDataConvert::TrimLeft(m_AnswerFolder));
  m_WorkFolder = m_AnswerFolder;

  // A null text would make the loader ask for a file; graders always pass one.
  if (!m_RuleText.Load(ruleText ? ruleText : "", m_ParseMode, m_Policy.tokenSplit)) {
    ShowRuleError("markrule", "m_RuleText.SetRuleText Error");
    return WalkEnd::kZero;
  }
  const int n = m_RuleText.GetLineCount();
  // The first half of the bar covers StartMark, the second the lines: with 10 lines it stands at
  // 10 after StartMark and at 19 after the last.
  if (progress) progress->SetRange(0, 2 * n);
  if (m_bCallStart && !StartMark(false)) return WalkEnd::kZero;
  if (progress) progress->SetPos(n);

  for (int i = 0; i < n; ++i) {
    m_pCurLine = m_RuleText.GetLine(i);
    if (m_pCurLine) {
      foundation::CRuleScriptToken* first = m_pCurLine->Current();
      if (!first && m_Policy.skipLinesWithoutToken) continue;
      // The keyword is the first token as written, whatever the marker does
      // with the line's cursor.
      std::string keyword = first ? first->GetRawText() : std::string();
      const double weight = m_pCurLine->m_Weight;
      groups.BeforeLine(keyword);
      double t = GetLineMark();
      // Tested before AddLine so that the 10000.0 signal does not enter the total. 9999.96 counts
      // as the signal, 9999.94 as ordinary marks.
      if (m_Policy.stopOnCannotGrade && std::fabs(t - kCannotGrade) < 0.05) return WalkEnd::kCannotGrade;
      if (!groups.AddLine(keyword, t, weight)) return WalkEnd::kZero;
    }
    if (progress) progress->SetPos(n + i);
  }
  return WalkEnd::kDone;
}

double CQbxMarkBase::MarkRules(const char* ruleText, const char* answerFolder, platform::ui::ProgressBar* progress) {
  // Declared outside the try block so that the marks gathered before an exception survive it. As
  // end starts as kDone, such a walk continues like a complete one, with EndMark, the fraction and
  // the log.
  grading::CRuleGroups groups(m_Policy.groups);
  WalkEnd end = WalkEnd::kDone;
  try {
    end = Walk(ruleText, answerFolder, progress, groups);
  } catch (...) {
    // The total reached so far stands.
  }
  m_KnowledgeLog = groups.KnowledgeReport();
  // Both early returns skip EndMark and CollectLog, also when StartMark has already run; the
  // knowledge report is stored before them.
  if (end == WalkEnd::kZero) return 0.0;
  if (end == WalkEnd::kCannotGrade) return kCannotGrade;
  try {
    EndMark();
  } catch (...) {
  }
  double result = groups.Fraction();
  if (m_Policy.collectLog) CollectLog();
  return result;
}

}  // namespace office
