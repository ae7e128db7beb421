/*
 * Scores one rule line at a time by handing it to the wave check that its first word names and
 * multiplying the returned points by the line's weight.
 */
#include "graders/media/ambrel/wave_grader.h"

#include "graders/media/ambrel/wave_checks.h"

namespace ambrel {
namespace {

grading::GraderFrameOptions WaveOptions() {
  grading::GraderFrameOptions options = grading::GraderFrameOptions::UncappedUngrouped();
  options.scriptMode = 0;
  return options;
}

}  // namespace

CWaveGrader::CWaveGrader() : CGraderFrame(WaveOptions()) {}

double CWaveGrader::EvaluateLine() {
  foundation::CRuleScriptLine& line = *m_CurrentLine;
  // Rewinds the line so that Current() gives its first word, wherever the cursor stood before.
  line.SetCursor(0);
  const foundation::CRuleScriptToken* word = line.Current();
  // A line without tokens scores 0 and no check is called.
  if (!word) return 0.0;
  double points = 0.0;
  if (word->IsOneOf("WaveDelete"))
    points = CheckWaveDelete(line, m_AnswerFolder);
  else if (word->IsOneOf("WaveAdd"))
    points = CheckWaveAdd(line, m_AnswerFolder);
  else if (word->IsOneOf("WaveEffect"))
    points = CheckWaveEffect(line, m_AnswerFolder);
  else if (word->IsOneOf("WaveSeting"))
    points = CheckWaveFormat(line, m_AnswerFolder);
  return points * line.m_Weight;
}

}  // namespace ambrel
