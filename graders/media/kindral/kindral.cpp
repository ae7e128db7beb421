// The export of the Flash grader library.
#include "graders/media/kindral/flash_grader.h"

// Grades the Flash document described in xmlPath (fl2004.xml) by the rule
// text ("&&D&&\r\n" + the question's rule text): the groups' total × 0.1,
// without an upper bound; 0.0 when the description cannot be read. The
// caller key is not examined; a debug flag whose low byte is set shows each
// line's weight and score.
VELMORA_GRADER_EXPORT double Flash2004Score(const char* ruleText, const char* xmlPath, const char* callerKey,
                                            int debugFlag) {
  (void)callerKey;
  try {
    kindral::CFlashGrader grader;
    return grader.Score(ruleText, xmlPath, debugFlag);
  } catch (...) {
    return 0.0;
  }
}
