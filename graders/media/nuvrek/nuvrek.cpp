// The export of the Authorware grader library.
#include "graders/media/nuvrek/aw_grader.h"

// Grades the Authorware piece in the answer folder by the rule text
// ("&&D&&\r\n" + the question's rule text): the groups' total × 0.1; 0.0 on
// a wrong caller key, a misplaced group keyword, an answer folder of 256
// characters or more, or a piece that could not be exported or loaded.
VELMORA_GRADER_EXPORT double AuthwareScore(const char* ruleText, const char* answerFolder, const char* callerKey) {
  if (!grading::CheckCallerKey(callerKey)) return 0.0;
  try {
    nuvrek::CAuthwareGrader grader;
    return grader.Score(ruleText, answerFolder, callerKey);
  } catch (...) {
    return 0.0;
  }
}
