// The frame of a plug-in grader: what every plug-in grader's export does
// around its own line evaluator.
//
// A plug-in grader is a library with one export
//   VELMORA_GRADER_EXPORT double Name(const char* ruleText,
//       const char* answerFolder, const char* callerKey[, char* report]);
// built on a class derived from CGraderFrame that supplies EvaluateLine. The
// dispatcher loads the library for one question, calls the export once and
// frees it; since a library may stay mapped after it is freed, the export
// builds a fresh grader object for every call (RunFresh).
//
// Run(ruleText, answerFolder, callerKey, report):
//  1. A wrong caller key returns 0.0 at once: nothing is read or written.
//  2. The rule text ("&&D&&\r\n" + the question's rule text) is split with
//     CSectionText::SetRuleText; section D is parsed in the options' mode
//     (1 unless set: "->" is a token of its own).
//  3. Every line with a first token is evaluated: m_LineError := 0,
//     m_LineScore := EvaluateLine(), and the line's report line goes to
//     m_RuleReport. A stop code (m_StopError) ends the loop with the result
//     0.0; a fatal code (m_FatalError) ends it with 10000.0 ("cannot be
//     graded"). Otherwise the score is combined by the rule groups; a group
//     or knowledge-point error returns 0.0 at once, after EndRun(false), with
//     neither report written.
//  4. EndRun(true); the knowledge-point report goes to the report buffer
//     (cut to 1000 bytes when it is 1020 or longer, never inside a double-byte
//     character); m_RuleReport is appended to pto.txt in the answer folder.
//  5. The result is the groups' total × 0.1, at most 1.0 (a negative total
//     stays negative), or 10000.0 after a fatal code.
// Run never throws: an exception out of the evaluator ends the run as
// "cannot be graded" (10000.0), after EndRun(false).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "foundation/rules/rule_script.h"
#include "foundation/section/section_text.h"
#include "grading/support/caller_key.h"
#include "grading/support/rule_groups.h"

// The export of a plug-in grader: a plain C function, visible by name.
#define VELMORA_GRADER_EXPORT extern "C" __attribute__((visibility("default")))

namespace grading {

struct GraderFrameOptions {
  RuleGroupOptions groups = RuleGroupOptions::PlugIn();
  bool writeRuleReport = true;  // pto.txt in the answer folder
  int scriptMode = 1;            // CRuleScript::Load mode of section D

  // Graders that add the line marks as they are and write nothing into the
  // answer folder: no knowledge points, no cap at one, no pto.txt.
  static GraderFrameOptions Uncapped() {
    GraderFrameOptions options;
    options.groups.knowledgePoints = false;
    options.groups.capAtOne = false;
    options.writeRuleReport = false;
    return options;
  }
  // The same without group keywords.
  static GraderFrameOptions UncappedUngrouped() {
    GraderFrameOptions options = Uncapped();
    options.groups.groups = 0;
    return options;
  }
};

class CGraderFrame {
 public:
  static constexpr double kCannotGrade = 10000.0;
  static constexpr size_t kReportBufferSize = 1024;  // the caller's report buffer
  static constexpr size_t kReportCutAt = 1020;       // a report this long ...
  static constexpr size_t kReportCutTo = 1000;       // ... keeps this much

  explicit CGraderFrame(const GraderFrameOptions& options = GraderFrameOptions());
  virtual ~CGraderFrame() = default;
  CGraderFrame(const CGraderFrame&) = delete;
  CGraderFrame& operator=(const CGraderFrame&) = delete;

  // One grading. reportBuffer, when not null, holds kReportBufferSize bytes.
  double Run(const char* ruleText, const char* answerFolder, const char* callerKey,
             char* reportBuffer = nullptr) noexcept;

  // Appends text to pto.txt in m_AnswerFolder (retried, dropped silently).
  void AppendRuleReport(std::string_view text);

  // The state of the run, shared with the evaluator and its checks.
  std::string m_RuleText;      // the rule text; after the split, section D
  std::string m_AnswerFolder;  // as given; the evaluator may append a "\"
  foundation::CSectionText m_Sections;
  foundation::CRuleScript m_Script;
  foundation::CRuleScriptLine* m_CurrentLine = nullptr;
  double m_LineScore = 0;
  std::string m_RuleReport;  // one report line per evaluated line
  std::string m_KnowledgeReport;
  int m_LineError = 0;   // the current line's code; 0 before each line
  int m_StopError = 0;   // ends the run with 0.0
  int m_FatalError = 0;  // ends the run with 10000.0

 protected:
  // The score of m_CurrentLine in weight units (its weight is
  // m_CurrentLine->m_Weight); may set the three error codes.
  virtual double EvaluateLine() = 0;
  // Called once at the end of a run: quit and release what the evaluator
  // started (quitApplication false after a group error or an exception:
  // release only). Exceptions are ignored.
  virtual void EndRun(bool quitApplication) { (void)quitApplication; }

 private:
  void ResetRun();
  double RunLines(const char* ruleText, const char* answerFolder, char* reportBuffer);
  void SafeEndRun(bool quitApplication) noexcept;

  GraderFrameOptions m_Options;
  CRuleGroups m_Groups;
};

// One call of an export on a grader built for this call alone.
template <class Grader>
double RunFresh(const char* ruleText, const char* answerFolder, const char* callerKey,
                char* reportBuffer = nullptr) noexcept {
  if (!CheckCallerKey(callerKey)) return 0.0;
  try {
    Grader grader;
    return grader.Run(ruleText, answerFolder, callerKey, reportBuffer);
  } catch (...) {
    return CGraderFrame::kCannotGrade;
  }
}

// The knowledge-point report as it goes to the caller's buffer: cut to
// kReportCutTo bytes (at a character boundary) when it is kReportCutAt
// bytes or longer.
std::string ReportForBuffer(std::string_view report);

}  // namespace grading
