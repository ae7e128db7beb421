// The export of the Visual Basic grader library.
#include "graders/programs/calvone/vb_grader.h"

// Grades the Visual Basic answer in answerFolder by the rule text
// ("&&D&&\r\n" + the question's rule text): the sum of the line scores
// × 0.1, without an upper bound; 0.0 on a wrong caller key or a group
// keyword out of place.
VELMORA_GRADER_EXPORT double Calvone(const char* ruleText, const char* answerFolder, const char* callerKey) {
  double r = grading::RunFresh<calvone::CVbGrader>(ruleText, answerFolder, callerKey);
  // A grading that fails inside marks nothing.
  return r == grading::CGraderFrame::kCannotGrade ? 0.0 : r;
}
