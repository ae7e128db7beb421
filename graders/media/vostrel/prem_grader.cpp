/*
 * Runs the rule lines of a question against the candidate's Premiere project. For each line
 * MarkPremRule clears the selections, sends the scope words through ApplyScope and hands the
 * command that remains to RunCommand, whose fraction is multiplied by the line's weight.
 * ApplyScope fills m_Selection and moves m_Scope; RunCommand reads both to pick a check. OpenFile
 * has to come before the lines that search m_Project. m_Scope, m_Placement and m_Title outlive a
 * line, m_Selection does not.
 */
#include "graders/media/vostrel/prem_grader.h"

#include "foundation/rules/scope_walk.h"
#include "foundation/text/number_format.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"

namespace vostrel {

CPremGrader::CPremGrader() : CGraderFrame(grading::GraderFrameOptions::Uncapped()) {}

// kCannotGrade is a marker of the frame, not a score, so it is turned into 0.0 here.
double CPremGrader::Score(const char* ruleText, const char* answerFolder, const char* callerKey) {
  const double r = Run(ruleText, answerFolder, callerKey);
  return r == kCannotGrade ? 0.0 : r;
}

// An exception costs only this line its points, but a scope state set before the throw stays for
// the next one.
double CPremGrader::EvaluateLine() {
  try {
    return MarkPremRule();
  } catch (...) {
    return 0.0;
  }
}

double CPremGrader::MarkPremRule() {
  foundation::CRuleScriptLine& line = *m_CurrentLine;
  m_Selection = LineSelection();
  if (!foundation::WalkScopes(line, [this](const CRuleScriptToken* t) { return ApplyScope(t); })) return 0.0;
  const CRuleScriptToken* command = line.Current();
  if (!command) return 0.0;
  return RunCommand(command) * line.m_Weight;
}

// Takes one scope word; false ends the line. true can also mean that nothing was selected and the
// state stayed as it was, and then the command scores 0. For example, an AddToTrack clip that is
// not found after RANGE::Document leaves kDocument, which Exist does not accept.
bool CPremGrader::ApplyScope(const CRuleScriptToken* word) {
  const foundation::CRuleScriptLine& line = *m_CurrentLine;
  const int n = line.GetArgumentCount(word);
  auto arg = [&](int i) { return line.GetArgument(word, i); };
  auto record = [&](const CRuleScriptToken* a, VideoClipRecord* r) { return m_Project.FindClipRecord(a->GetValue(), r); };
  LineSelection& sel = m_Selection;
  using S = PremScope;
  const S s = m_Scope;

  // Handled before the argument count, as it takes none. It resets whatever state the line before
  // left, which the words that demand kDocument rely on.
  if (word->IsOneOf("RANGE::Document")) {
    m_Scope = S::kDocument;
    return true;
  }
  const bool known = word->IsOneOf("RANGE::ImportProject", "RANGE::AddToTrack", "RANGE::TransitionVideo",
                                   "RANGE::FilterVideo", "RANGE::VideoFilterComponent", "RANGE::CaptionVedio",
                                   "Range::PremCaption", "RANGE::PreOverLap") ||
                     word->IsOneOf("Range::VideoTransitionTrackItem");
  if (!known) return true;  // passed over
  if (n < 1) return false;  // every other scope word needs an argument
  const CRuleScriptToken* first = arg(1);

  if (word->IsOneOf("RANGE::ImportProject")) {
    if (first->IsNameOneOf("Project")) {
      int master = -1;
      if (!m_Project.FindProjectItem(platform::text::LowerAscii(first->GetValue()), &master)) return false;
      sel.projectItem = master;
    }
    // The state moves on even when the argument is not Project; projectItem is then still -1.
    m_Scope = S::kProjectItem;
    return true;
  }
  if (word->IsOneOf("RANGE::AddToTrack")) {
    VideoClipRecord r;
    if (first->IsNameOneOf("Project") && record(first, &r)) {
      sel.trackClip = r.object;
      m_Scope = S::kTrackClip;
    }
    return true;
  }
  if (word->IsOneOf("RANGE::TransitionVideo")) {
    if (s != S::kDocument) return false;
    if (n == 2) {  // front and tail clips; other argument names are passed over
      sel.sourceMode = 2;
      for (int i = 1; i <= 2; ++i) {
        if (arg(i)->IsNameOneOf("FrontSrc") && !record(arg(i), &sel.src)) return false;
        if (arg(i)->IsNameOneOf("TailSrc") && !record(arg(i), &sel.tail)) return false;
      }
      // The clips must meet on one track: if the front one ends at frame 100, the tail one has to
      // start exactly there. Otherwise the state stays kDocument and a following transition word
      // fails.
      if (sel.src.end == sel.tail.start && sel.src.track == sel.tail.track) m_Scope = S::kTransitionSource;
      return true;
    }
    sel.sourceMode = 1;
    if (!first->IsNameOneOf("Src")) return true;
    if (!record(first, &sel.src)) return false;
    m_Scope = S::kTransitionSource;
    return true;
  }
  if (word->IsOneOf("RANGE::FilterVideo")) {
    if (s != S::kDocument || !first->IsNameOneOf("Src") || !record(first, &sel.filterSrc)) return false;
    m_Scope = S::kFilterSource;
    return true;
  }
  if (word->IsOneOf("RANGE::VideoFilterComponent")) {
    // FilterVideo has to come first in the same line: its state would carry over from an earlier
    // line, but sel.filterSrc would not.
    if (s != S::kFilterSource || !first->IsNameOneOf("Mode")) return false;
    int component = -1;
    const int found = FindEffectComponent(m_Project, sel.filterSrc.object, first->GetValue(), &component);
    if (found < 0) return false;
    if (found > 0) {
      sel.effect = component;
      m_Scope = S::kEffect;
    }
    return true;
  }
  if (word->IsOneOf("RANGE::CaptionVedio")) {
    if (s != S::kDocument || n != 2) return false;
    // Either order will do; the flags catch one name given twice, which would leave the other
    // value unset.
    bool haveSrc = false, havePosition = false;
    for (int i = 1; i <= 2; ++i) {
      if (arg(i)->IsNameOneOf("Src")) {
        if (!record(arg(i), &sel.captionSrc)) return false;
        haveSrc = true;
      } else if (arg(i)->IsNameOneOf("RelativePosition")) {
        sel.captionPlacement = static_cast<int>(foundation::ParseLong(arg(i)->GetValue()));
        havePosition = true;
      } else {
        return false;
      }
    }
    if (!haveSrc || !havePosition) return false;
    m_Scope = S::kCaptionSource;
    return true;
  }
  // Does two jobs. From kDocument it loads a title file for CheckTitle; from kCaptionSource it
  // finds the title as a clip and checks that the clip's media is this very file.
  if (word->IsOneOf("Range::PremCaption")) {
    if (!first->IsNameOneOf("Caption")) return false;
    // The value is relative to the folder above the answer folder: with C:\exam\Q1, title1.prtl
    // becomes C:\exam\title1.prtl.
    const std::string file = ParentFolder(m_AnswerFolder) + first->GetValue();
    if (s == S::kDocument) {
      if (!m_Title.LoadTitleFile(file)) return false;
      m_Scope = S::kTitle;
      return true;
    }
    if (s != S::kCaptionSource) return false;
    const std::string value = first->GetValue();
    const size_t slash = value.rfind('\\');
    const std::string name = platform::text::LowerAscii(slash == std::string::npos ? value : value.substr(slash + 1));
    std::string path;
    // The name alone would also accept a file of that name from another folder. Only the rule's
    // path is lowered here, so the match relies on ClipMediaPath giving a lower-case one.
    if (!m_Project.FindClipRecord(name, &sel.caption) || !m_Project.ClipMediaPath(sel.caption.object, &path) ||
        platform::text::LowerAscii(file) != path)
      return false;
    m_Scope = S::kCaption;
    return true;
  }
  if (word->IsOneOf("RANGE::PreOverLap")) {
    if (s != S::kDocument || n != 2) return false;
    bool haveUp = false, haveLow = false;
    for (int i = 1; i <= 2; ++i) {
      if (arg(i)->IsNameOneOf("UpSrc")) {
        if (!record(arg(i), &sel.up)) return false;
        haveUp = true;
      } else if (arg(i)->IsNameOneOf("LowSrc")) {
        if (!record(arg(i), &sel.low)) return false;
        haveLow = true;
      } else {
        return false;
      }
    }
    if (!haveUp || !haveLow) return false;
    m_Scope = S::kOverlap;
    return true;
  }
  // "Range::VideoTransitionTrackItem"
  if (s != S::kTransitionSource) return false;
  return TransitionScope(first);
}

// Looks for the transition named by Mode and notes its place in m_Placement. A pair of clips has
// one candidate, shared by both; a single clip has up to two, at its head and tail. When no name
// matches it still returns true but leaves kTransitionSource, so the transition check scores 0.
bool CPremGrader::TransitionScope(const CRuleScriptToken* mode) {
  LineSelection& sel = m_Selection;
  int firstCandidate = -1, secondCandidate = -1;
  bool twoCandidates = false;
  auto number = [](const std::string& ref) { return static_cast<int>(foundation::ParseLong(ref)); };
  const VideoClipRecord& clip = sel.src;
  if (sel.sourceMode == 2) {
    const std::string t = TransitionRef(m_Project, sel.src.object, "TailTransition");
    const std::string h = TransitionRef(m_Project, sel.tail.object, "HeadTransition");
    // Both clips must refer to the same transition object; equal but empty references mean there
    // is none.
    if (h != t || t.empty()) return false;
    firstCandidate = number(t);
    if (!ClassifyTransition(m_Project, firstCandidate, clip, true, &m_Placement))
      m_Placement = TransitionPlacement::kNone;
  } else {
    const std::string h = TransitionRef(m_Project, clip.object, "HeadTransition");
    const std::string t = TransitionRef(m_Project, clip.object, "TailTransition");
    twoCandidates = !h.empty() && !t.empty();
    if (!h.empty()) firstCandidate = number(h);
    // A lone transition ends up as firstCandidate, whichever end of the clip it is on.
    if (!t.empty()) (h.empty() ? firstCandidate : secondCandidate) = number(t);
    if (!ClassifyTransition(m_Project, firstCandidate, clip, false, &m_Placement))
      m_Placement = TransitionPlacement::kNone;
  }
  if (!mode->IsNameOneOf("Mode")) return false;
  const std::string wanted = mode->GetValue();
  CXmlNode name;
  if (!CPremProject::SelectGrandchild(m_Project.Object(firstCandidate), "TransitionTrackItem", "DisplayName", &name))
    return false;
  if (WithoutFullWidthBlanks(name.GetText()) == wanted) {
    m_Scope = PremScope::kTransition;
    sel.foundTransition = firstCandidate;
  }
  // The tail's transition is tested even after the head's has matched, and a match replaces both
  // selection and placement: with the same name at both ends, the tail's one is graded.
  if (twoCandidates) {
    const bool exists = CPremProject::SelectGrandchild(m_Project.Object(secondCandidate), "TransitionTrackItem",
                                                       "DisplayName", &name);
    if (!exists && m_Scope != PremScope::kTransition) return false;
    if (exists && WithoutFullWidthBlanks(name.GetText()) == wanted) {
      m_Scope = PremScope::kTransition;
      sel.foundTransition = secondCandidate;
      if (!ClassifyTransition(m_Project, secondCandidate, clip, false, &m_Placement))
        m_Placement = TransitionPlacement::kNone;
    }
  }
  return true;
}

// Each check runs only in the states that fill its selection; in any other state the command
// scores 0.
double CPremGrader::RunCommand(const CRuleScriptToken* word) {
  const foundation::CRuleScriptLine& line = *m_CurrentLine;
  const CheckContext c{line, word, m_Project, m_AnswerFolder};
  const LineSelection& sel = m_Selection;
  using S = PremScope;
  const S s = m_Scope;
  if (word->IsOneOf("OpenFile", "打开文件")) {
    OpenFile(word);
    return 0.0;
  }
  if (word->IsOneOf("Exist")) {
    if (s == S::kProjectItem) return CheckImportedItemExists(c, sel.projectItem);
    if (s == S::kTrackClip) return CheckTrackClipExists(c, sel.trackClip);
    return 0.0;
  }
  if (word->IsOneOf("MarkTransitonPosition")) return s == S::kTransitionSource ? CheckTransitionPosition(c) : 0.0;
  if (word->IsOneOf("MarkPreOverLap")) return s == S::kOverlap ? CheckOverlap(c, sel.up, sel.low) : 0.0;
  if (word->IsOneOf("MarkVideoTransitionTrackItem"))
    return s == S::kTransition ? CheckTransition(c, sel.foundTransition, m_Placement) : 0.0;
  if (word->IsOneOf("MarkVideoFilterComponent")) return s == S::kEffect ? CheckEffect(c, sel.effect) : 0.0;
  if (word->IsOneOf("MarkPremCaption")) {
    if (s == S::kTitle) return m_Title.CheckTitle(c);
    if (s == S::kCaption) return CheckCaptionPlacement(c, sel.caption, sel.captionSrc, sel.captionPlacement);
  }
  return 0.0;
}

void CPremGrader::OpenFile(const CRuleScriptToken* word) {
  foundation::CRuleScriptLine& line = *m_CurrentLine;
  const int at = line.IndexOf(word);
  const CRuleScriptToken* name = line.GetItem(at + 1);
  const std::string path = name ? m_AnswerFolder + "\\" + name->GetRawText() : std::string();
  // Cleared before the tests, so that a failed load cannot leave an earlier project's clips to be
  // graded.
  m_Project.Clear();
  if (path.empty() || !platform::fs::Exists(path)) {
    m_LoadFailure = kProjectMissing;
  } else if (!m_Document.Load(path.c_str())) {
    m_LoadFailure = kProjectUnreadable;
  } else {
    m_Project.Build(m_Document.GetRootElement());
    return;
  }
  // Reached only on failure; a path left empty for want of a name counts as a missing project.
  m_StopError = m_LoadFailure;
}

}  // namespace vostrel
