// The export of the Paint grader library.
#include "graders/media/paivel/paint_grader.h"
#include "grading/support/grader_frame.h"

// Grades the Paint answer in answerFolder by the rule text (the expected
// operation records): the sum of their scores.
VELMORA_GRADER_EXPORT double MarkPaint(const char* ruleText, const char* answerFolder) {
  try {
    return paivel::GradePaint(ruleText, answerFolder);
  } catch (...) {
    return 0.0;  // nothing leaves the library
  }
}
