// The four wave edit checks. Each reads its arguments from the rule line
// (the argument list of the line's first token; names matched without
// regard to case, values used), opens the named files in the answer folder
// and returns its points, which the grader multiplies by the line's weight.
//
//  CheckWaveDelete  "WaveDelete" (exactly 5 arguments)  0 … 4 points
//  CheckWaveAdd     "WaveAdd"    (exactly 5 arguments)  0 … 2 points
//  CheckWaveEffect  "WaveEffect" (at least 6 arguments) fade in/out, echo
//  CheckWaveFormat  "WaveSeting" (at least 4 arguments) matched / given
//
// Every failure gives 0.0: another argument count, a named file that cannot
// be opened or read as a wave file, a missing file argument, a source that
// is not 8 bits per sample (all but the format check), or no parameter to
// test. Sample runs that would reach outside the arrays score nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/rules/rule_script_line.h"
#include "graders/media/ambrel/wave_file.h"

namespace ambrel {

double CheckWaveDelete(const foundation::CRuleScriptLine& line, std::string_view answerFolder);
double CheckWaveAdd(const foundation::CRuleScriptLine& line, std::string_view answerFolder);
double CheckWaveEffect(const foundation::CRuleScriptLine& line, std::string_view answerFolder);
double CheckWaveFormat(const foundation::CRuleScriptLine& line, std::string_view answerFolder);

// The fade measure of source s against result r (left channels): the share
// of the nine bucket steps of the gains r/s in the fade's direction over the
// fade region, 0 when it cannot be measured. matched counts the level
// parameters (percent; a null pointer is a parameter not given) that fit.
struct FadeLevels {
  const int* begin = nullptr;  // "ParaBg"
  const int* end = nullptr;    // "ParaEd"
};
double FadeScore(const WaveSamples& s, const WaveSamples& r, unsigned samplesPerSec, bool fadeIn,
                 const FadeLevels& levels, int& matched);

// "Location" and "EffectName" select the tests whose word starts with the
// value (byte for byte over the value's length, case-sensitive; an empty
// value selects every test).
bool Selects(std::string_view value, std::string_view word);

}  // namespace ambrel
