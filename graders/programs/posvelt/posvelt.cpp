// The export of the mail grader library.
#include "graders/programs/posvelt/mail_grader.h"

// Grades the mail operations recorded in <answerFolder>\MAIL\MailboxManger.xml
// by the rule text ("&&D&&\r\n" + the question's rule text): total × 0.1,
// without an upper bound; 0.0 on a wrong caller key, an empty script or a
// group error.
VELMORA_GRADER_EXPORT double OEScore(const char* ruleText, const char* answerFolder, const char* callerKey) {
  return ruleloop::GradeFresh<posvelt::CMailGrader>(ruleText, answerFolder, callerKey);
}
