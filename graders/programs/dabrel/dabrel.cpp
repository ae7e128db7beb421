// The export of the Access grader library.
#include "graders/programs/dabrel/access_grader.h"

// Grades the candidate's Access database in answerFolder by the rule text
// ("&&D&&\r\n" + the question's rule text): the line total, capped at 10,
// × 0.1; 0.0 on a wrong caller key, when the database cannot be opened and
// on a misplaced group keyword.
VELMORA_GRADER_EXPORT double AccessScore(const char* ruleText, const char* answerFolder, const char* callerKey) {
  double r = grading::RunFresh<dabrel::CAccessGrader>(ruleText, answerFolder, callerKey);
  return r == grading::CGraderFrame::kCannotGrade ? 0.0 : r;
}
