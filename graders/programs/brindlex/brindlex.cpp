// The export of the browser grader library.
#include "graders/programs/brindlex/browser_grader.h"

// Grades the browsing behind answerFolder by the rule text ("&&D&&\r\n" +
// the question's rule text): total × 0.1, without an upper bound; 0.0 on a
// wrong caller key, an empty script or a group error.
VELMORA_GRADER_EXPORT double Brindlex(const char* ruleText, const char* answerFolder, const char* callerKey) {
  return ruleloop::GradeFresh<brindlex::CBrowserGrader>(ruleText, answerFolder, callerKey);
}
