// The export of the FTP grader library.
#include "graders/programs/nolvex/ftp_grader.h"

// Grades the FTP operations behind answerFolder by the rule text
// ("&&D&&\r\n" + the question's rule text): total × 0.1, without an upper
// bound; 0.0 on a wrong caller key, an empty script or a group error.
VELMORA_GRADER_EXPORT double Nolvex(const char* ruleText, const char* answerFolder, const char* callerKey) {
  return ruleloop::GradeFresh<nolvex::CFtpGrader>(ruleText, answerFolder, callerKey);
}
