/*
 * Runs one grading from rule text to score. Run checks the caller key and turns exceptions into
 * kCannotGrade; RunLines resets the state, loads the rule lines and has EvaluateLine score each
 * one, with error codes passed back through members. m_Groups gathers the scores into the final
 * fraction and the knowledge report.
 */
#include "grading/support/grader_frame.h"

#include <cstring>

#include "grading/support/caller_key.h"
#include "grading/support/rule_report.h"
#include "platform/text/gbk_scan.h"

namespace grading {

std::string ReportForBuffer(std::string_view report) {
  if (report.size() < CGraderFrame::kReportCutAt) return std::string(report);
  size_t end = 0;
  // Advances by whole characters and stops before one that would cross the limit, so the cut never
  // splits a double-byte character.
  while (end < CGraderFrame::kReportCutTo) {
    size_t step = platform::text::CharBytes(report, end);
    if (end + step > CGraderFrame::kReportCutTo) break;
    end += step;
  }
  return std::string(report.substr(0, end));
}

CGraderFrame::CGraderFrame(const GraderFrameOptions& options) : m_Options(options), m_Groups(options.groups) {}

void CGraderFrame::AppendRuleReport(std::string_view text) { grading::AppendRuleReport(m_AnswerFolder, text); }

// m_StopError and m_FatalError are cleared here and not between lines, so a reused object depends
// on this call.
void CGraderFrame::ResetRun() {
  m_Groups.Reset();
  m_RuleText.clear();
  m_AnswerFolder.clear();
  m_Sections.Clear();
  m_Script.Clear();
  m_CurrentLine = nullptr;
  m_LineScore = 0;
  m_RuleReport.clear();
  m_KnowledgeReport.clear();
  m_LineError = m_StopError = m_FatalError = 0;
}

// Run calls this from its catch block and is noexcept itself, so an exception escaping EndRun
// there would end the process.
void CGraderFrame::SafeEndRun(bool quitApplication) noexcept {
  try {
    EndRun(quitApplication);
  } catch (...) {
  }
}

double CGraderFrame::Run(const char* ruleText, const char* answerFolder, const char* callerKey,
                         char* reportBuffer) noexcept {
  if (!CheckCallerKey(callerKey)) return 0.0;
  try {
    return RunLines(ruleText, answerFolder, reportBuffer);
  } catch (...) {
    SafeEndRun(false);
    return kCannotGrade;
  }
}

double CGraderFrame::RunLines(const char* ruleText, const char* answerFolder, char* reportBuffer) {
  ResetRun();
  m_RuleText = ruleText ? ruleText : "";
  m_AnswerFolder = answerFolder ? answerFolder : "";
  m_Sections.SetRuleText(m_RuleText.c_str());
  m_RuleText = m_Sections.FindItem('D');
  m_Script.Load(m_RuleText.c_str(), m_Options.scriptMode);

  bool stopped = false, fatal = false;
  for (int i = 0; i < m_Script.GetLineCount(); ++i) {
    m_CurrentLine = m_Script.GetLine(i);
    if (!m_CurrentLine || !m_CurrentLine->Current()) continue;
    // The keyword is the line's first token, whatever the evaluator does
    // with the line's cursor.
    std::string keyword = m_CurrentLine->Current()->GetRawText();
    m_Groups.BeforeLine(keyword);
    m_LineError = 0;
    m_LineScore = EvaluateLine();
    // A stop outranks a fatal error, which outranks a line error.
    int code = m_StopError ? m_StopError : m_FatalError ? m_FatalError : m_LineError;
    // Written before the breaks, so the line that ends the run is still reported, though its score
    // never reaches m_Groups.
    m_RuleReport += FormatRuleReportLine(i, m_LineScore, code);
    if (m_StopError) {
      stopped = true;
      break;
    }
    if (m_FatalError) {
      fatal = true;
      break;
    }
    bool ok = m_Groups.AddLine(keyword, m_LineScore, m_CurrentLine->m_Weight);
    m_KnowledgeReport = m_Groups.KnowledgeReport();
    // This exit leaves reportBuffer unwritten and appends no rule report.
    if (!ok) {
      SafeEndRun(false);
      return 0.0;
    }
  }

  double result = stopped ? 0.0 : m_Groups.Fraction();
  SafeEndRun(true);
  if (reportBuffer) {
    std::string report = ReportForBuffer(m_KnowledgeReport);
    // The extra byte is the closing zero; the caller's buffer must have room for it.
    std::memcpy(reportBuffer, report.c_str(), report.size() + 1);
  }
  if (m_Options.writeRuleReport) AppendRuleReport(m_RuleReport);
  return fatal ? kCannotGrade : result;
}

}  // namespace grading
