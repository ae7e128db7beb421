// The export of the Premiere grader library.
#include "graders/media/vostrel/prem_grader.h"

// Grades the Premiere project in the answer folder by the rule text
// ("&&D&&\r\n" + the question's rule text): the groups' total × 0.1; 0.0 on
// a wrong caller key, a misplaced group keyword or a project that cannot
// be opened.
VELMORA_GRADER_EXPORT double PremScore(const char* ruleText, const char* answerFolder, const char* callerKey) {
  if (!grading::CheckCallerKey(callerKey)) return 0.0;
  try {
    vostrel::CPremGrader grader;
    return grader.Score(ruleText, answerFolder, callerKey);
  } catch (...) {
    return 0.0;
  }
}
