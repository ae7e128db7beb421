// The rule-marker base of the rule-driven Office graders: walks a
// question's rule lines, asks the concrete marker for each line's marks and
// combines them into the fraction of the question's marks.
//
// A marker derives from CQbxMarkBase and supplies StartMark (before the
// first line), GetLineMark (the marks of m_pCurLine, in weight units),
// EndMark (once after the walk) and CollectLog (last, after a normal end).
// MarkRules calls them in that order; an exception out of the walk keeps
// the total reached and an exception out of EndMark is swallowed; only one
// out of CollectLog leaves MarkRules (the grader's export turns it into its
// own result).
//
// The graders' engines differ only in their MarkEnginePolicy: which group
// keywords they know and what a misplaced one does (the one rule-group
// engine, grading::CRuleGroups), whether the result is capped at 1.0,
// whether a line result of 10000.0 ("the answer cannot be opened") ends
// marking with that value, whether lines without tokens get a progress
// step, how tokens split, and whether CollectLog is called.
//
// Group and knowledge-point errors always show their box and give 0.0;
// ShowRuleError shows its box only while g_bShowMessages is set.
#pragma once

#include <string>

#include "foundation/rules/rule_script.h"
#include "grading/support/rule_groups.h"
#include "platform/automation/object.h"
#include "platform/ui/ui.h"

namespace office {

// Whether rule errors and line results are shown (one flag per grader
// library, set from the caller's verbose byte before marking).
extern bool g_bShowMessages;

struct MarkEnginePolicy {
  grading::RuleGroupOptions groups = grading::RuleGroupOptions::RuleMarker();
  foundation::RuleTokenSplit tokenSplit = foundation::RuleTokenSplit::kOperator;
  bool skipLinesWithoutToken = true;  // such a line is passed over, no progress step
  bool stopOnCannotGrade = false;     // a line result within 0.05 of 10000.0 is the result
  bool collectLog = true;             // CollectLog after a normal end

  // Spreadsheet and Windows-operation graders: every keyword, the cap.
  static MarkEnginePolicy RuleMarker() { return MarkEnginePolicy(); }
  // Presentation grader: as RuleMarker, plus the 10000.0 early stop.
  static MarkEnginePolicy Presentation();
  // Word grader: no keywords, no cap, no report; tokens split at "=".
  static MarkEnginePolicy Word();
  // WPS grader: And groups only and without pairing errors, no cap.
  static MarkEnginePolicy Wps();
};

class CQbxMarkBase {
 public:
  static constexpr double kCannotGrade = 10000.0;

  explicit CQbxMarkBase(const MarkEnginePolicy& policy = MarkEnginePolicy::RuleMarker());
  CQbxMarkBase(const CQbxMarkBase&) = delete;
  CQbxMarkBase& operator=(const CQbxMarkBase&) = delete;

  virtual bool StartMark(bool force);
  // Base: the box "GetLineMark" (always) and 0.0.
  virtual double GetLineMark();
  virtual ~CQbxMarkBase();
  virtual void EndMark() {}
  virtual void CollectLog() {}

  // Grades the whole rule text; answerFolder and progress may be null.
  double MarkRules(const char* ruleText, const char* answerFolder, platform::ui::ProgressBar* progress);
  // The current directory; also stored into m_WorkFolder.
  std::string GetWorkFolder();
  // Verbose only: the box "message\r\n\r\nLine:\r\n<dump of m_pCurLine>"
  // titled caption ("显示 异常" without a current line).
  void ShowRuleError(const char* message, const char* caption);

  const MarkEnginePolicy& Policy() const { return m_Policy; }

  int m_ParseMode = 0;  // the rule text loader's mode (1..4: "->" is a token)
  std::string m_AnswerFolder;
  bool m_bCallStart = true;
  platform::automation::ObjectPtr m_pTempDispatch;  // scratch for the last object a call returned
  std::string m_WorkFolder;
  foundation::CRuleScript m_RuleText;
  foundation::CRuleScriptLine* m_pCurLine = nullptr;
  bool m_bAppStarted = false;
  bool m_bDocOpen = false;
  std::string m_KnowledgeLog;

 private:
  // The walk; total holds the running total when an exception leaves it.
  enum class WalkEnd { kDone, kZero, kCannotGrade };
  WalkEnd Walk(const char* ruleText, const char* answerFolder, platform::ui::ProgressBar* progress,
               grading::CRuleGroups& groups);

  MarkEnginePolicy m_Policy;
};

}  // namespace office
