// The Premiere grader: the candidate's project file (named by an "OpenFile"
// line, in the answer folder) against the rule lines, on the plug-in frame
// with the group keywords (a Begin inside its own open group restarts it; a
// misplaced one ends the question with 0.0, silently), no knowledge points,
// no cap, no rule report.
//
// Each line: its selections start empty; a chain of "RANGE::" scope words
// joined by "->" selects a project item, a track clip, a transition, an
// effect, a title file or a pair of clips and sets the scope state (a
// word whose state, arguments or search fail ends the line with 0; an
// unknown "RANGE::" word is passed over); then one command runs when the
// state accepts it. The scope state carries over from line to line. A
// project file that is missing or does not load ends the question with 0.0.
#pragma once

#include <string>

#include "graders/media/vostrel/prem_checks.h"
#include "graders/media/vostrel/prem_title.h"
#include "graders/media/xml/xml_document.h"
#include "grading/support/grader_frame.h"

namespace vostrel {

enum class PremScope {
  kNone = 0,
  kDocument = 1,
  kTransition = 2,
  kEffect = 3,
  kProjectItem = 4,
  kTrackClip = 5,
  kTransitionSource = 6,
  kFilterSource = 7,
  kCaptionSource = 10,
  kTitle = 11,
  kCaption = 12,
  kOverlap = 13,
};

// What the scope words of one line selected.
struct LineSelection {
  int projectItem = -1;
  int trackClip = -1;
  int foundTransition = -1;
  int effect = -1;
  int captionPlacement = 0;
  int sourceMode = 0;  // 1: one source clip, 2: front and tail clips
  VideoClipRecord src, tail, filterSrc, captionSrc, caption, up, low;
};

class CPremGrader : public grading::CGraderFrame {
 public:
  // Load failure codes.
  static constexpr int kProjectMissing = 1;
  static constexpr int kProjectUnreadable = 2;

  CPremGrader();

  // PremScore without the caller key check (the export checks it).
  double Score(const char* ruleText, const char* answerFolder, const char* callerKey);

  PremScope Scope() const { return m_Scope; }
  int LoadFailure() const { return m_LoadFailure; }
  const CPremProject& Project() const { return m_Project; }

 protected:
  double EvaluateLine() override;

 private:
  double MarkPremRule();
  bool ApplyScope(const CRuleScriptToken* word);
  bool TransitionScope(const CRuleScriptToken* mode);
  double RunCommand(const CRuleScriptToken* word);
  void OpenFile(const CRuleScriptToken* word);

  media::CXmlDocument m_Document;
  CPremProject m_Project;
  CPremTitle m_Title;
  PremScope m_Scope = PremScope::kNone;
  int m_LoadFailure = 0;
  TransitionPlacement m_Placement = TransitionPlacement::kUnset;
  LineSelection m_Selection;
};

}  // namespace vostrel
