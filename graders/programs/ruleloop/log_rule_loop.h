// The rule loop of the mail, FTP and browser graders: the plug-in frame
// with every group keyword ("BeginAnd" … "EndNot"), the cap keywords
// "HLLimitStart<n>"/"HLLimitOver", no knowledge points, no per-rule report.
// A "BeginOr" or "BeginNot" inside its own open group restarts it; any other
// misplaced group keyword shows its message box and ends the question with
// 0.0. The result is the total × 0.1 without an upper bound.
#pragma once

#include "grading/support/grader_frame.h"

namespace ruleloop {

grading::GraderFrameOptions LogGraderOptions();

// The base of the three graders; each supplies EvaluateLine (its line
// dispatcher). The export maps "cannot be graded" to 0.0 (GradeFresh).
class CLogRuleGrader : public grading::CGraderFrame {
 public:
  CLogRuleGrader() : CGraderFrame(LogGraderOptions()) {}
};

// One call of a log grader's export on a grader built for it: 0.0 for a
// wrong key or when grading failed inside.
template <class Grader>
double GradeFresh(const char* ruleText, const char* answerFolder, const char* callerKey) noexcept {
  double r = grading::RunFresh<Grader>(ruleText, answerFolder, callerKey);
  return r == grading::CGraderFrame::kCannotGrade ? 0.0 : r;
}

}  // namespace ruleloop
