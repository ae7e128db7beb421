// The Premiere grader's checks: each takes the command token of the current
// line, what the line's scope words selected, and returns the fraction of
// the line's weight. Counting checks: n = the command's argument count (an
// error gives 0.0, none gives 1.0); hits / n, an argument with a name the
// check does not know is a miss. Argument names ignore case.
#pragma once

#include <string>

#include "foundation/rules/rule_script_line.h"
#include "graders/media/vostrel/premiere_project.h"

namespace vostrel {

using foundation::CRuleScriptLine;
using foundation::CRuleScriptToken;

// Where a transition lies against its clip or clips.
enum class TransitionPlacement { kUnset = 0, kStartAtCut = 1, kCenterAtCut = 2, kEndAtCut = 3, kCustomStart = 4,
                                 kNone = 5 };

struct CheckContext {
  const CRuleScriptLine& line;
  const CRuleScriptToken* command;
  const CPremProject& project;
  const std::string& answerFolder;
};

// The counting frame: false with *result the line's fraction when the check
// ends at once (an error counting: 0.0; no arguments: 1.0), else true with
// *n the argument count.
bool CountArguments(const CheckContext& c, int* n, double* result);

// --- Imported items, track clips and overlaps ----------------------------------
double CheckImportedItemExists(const CheckContext& c, int masterClip);
double CheckTrackClipExists(const CheckContext& c, int clipObject);
double CheckTransitionPosition(const CheckContext& c);
double CheckOverlap(const CheckContext& c, const VideoClipRecord& up, const VideoClipRecord& low);
// The value of a parameter of the clip's "透明" effect; 0.0 when not found.
double ClipOpacity(const CPremProject& project, const std::string& parameter, int clipObject);

// --- Transitions ---------------------------------------------------------------------
// The transition's head or tail reference of a clip ("" when absent).
std::string TransitionRef(const CPremProject& project, int clipObject, const char* which);
bool ClassifyTransition(const CPremProject& project, int transition, const VideoClipRecord& clip, bool twoClips,
                        TransitionPlacement* placement);
// A display name without its full-width blanks.
std::string WithoutFullWidthBlanks(const std::string& text);
double CheckTransition(const CheckContext& c, int transition, TransitionPlacement placement);

// --- Video effects -------------------------------------------------------------------
// The effect component of the clip whose display name is mode: 1 found
// (*component set), 0 none, -1 a broken component chain.
int FindEffectComponent(const CPremProject& project, int clipObject, const std::string& mode, int* component);
long long ParamInteger(const CPremProject& project, const std::string& name, int component);
std::string ParamText(const CPremProject& project, const std::string& name, int component);
double ParamDouble(const CPremProject& project, const std::string& name, int component);
double CheckEffect(const CheckContext& c, int component);

}  // namespace vostrel
