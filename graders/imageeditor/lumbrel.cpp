// The export of the image-editor grader library.
#include "graders/imageeditor/psd_grading_state.h"

// Grades the image-editor answer in answerFolder by the rule text
// ("&&D&&\r\n" + the question's rule text); reportBuffer (1024 bytes, owned
// by the caller) receives the knowledge-point report. The fraction of the
// question's marks, 0.0 on a wrong caller key, 10000.0 when the answer
// cannot be graded.
VELMORA_GRADER_EXPORT double Lumbrel(const char* ruleText, const char* answerFolder, const char* callerKey,
                                     char* reportBuffer) {
  return grading::RunFresh<lumbrel::PsdGradingState>(ruleText, answerFolder, callerKey, reportBuffer);
}
