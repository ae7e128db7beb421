// The exports of the Java and picture grader library.
#include "graders/programs/ostrel/java_grader.h"

// Grades the Java answer in answerFolder by the rule text ("&&D&&\r\n" +
// the question's rule text): the sum of the line scores × 0.1; 0.0 on a
// wrong caller key.
VELMORA_GRADER_EXPORT double checkdescription(const char* ruleText, const char* answerFolder, const char* callerKey) {
  double r = grading::RunFresh<ostrel::CJavaGrader>(ruleText, answerFolder, callerKey);
  return r == grading::CGraderFrame::kCannotGrade ? 0.0 : r;
}

// Does nothing; kept because the library has always exported it.
VELMORA_GRADER_EXPORT void msg() {}
