// The exports of the wave grader library.
#include <cstdint>

#include "graders/media/ambrel/wave_grader.h"

// Grades the wave-editing answer in answerFolder by the rule text
// ("&&D&&\r\n" + the question's rule text): the sum of the line scores
// × 0.1; 0.0 on a wrong caller key.
VELMORA_GRADER_EXPORT double WaveScore(const char* ruleText, const char* answerFolder, const char* callerKey) {
  double r = grading::RunFresh<ambrel::CWaveGrader>(ruleText, answerFolder, callerKey);
  // A grading that fails inside reads nothing more: no marks.
  return r == grading::CGraderFrame::kCannotGrade ? 0.0 : r;
}

// The library's second export; nothing calls it.
VELMORA_GRADER_EXPORT int32_t MyAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
