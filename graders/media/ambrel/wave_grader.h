// The wave grader: the plug-in frame with plain line sums (no group or
// knowledge-point keywords, no cap, no per-rule report), section D read in
// mode 0, and one check per line chosen by its first word:
// "WaveDelete", "WaveAdd", "WaveEffect", "WaveSeting" (any case); any other
// word scores 0. A line scores its check's points × its weight.
#pragma once

#include "grading/support/grader_frame.h"

namespace ambrel {

class CWaveGrader : public grading::CGraderFrame {
 public:
  CWaveGrader();

 protected:
  double EvaluateLine() override;
};

}  // namespace ambrel
