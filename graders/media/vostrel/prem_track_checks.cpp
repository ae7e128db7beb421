/*
 * Scores checks on imported items, track clips, transitions and overlapping clips. Apart from the
 * transition check, they pass a test for one argument to CountHits, which turns the hits into a
 * fraction. Conditions that decide the whole command are tested before that.
 */
#include "graders/media/vostrel/prem_checks.h"

#include "graders/media/vostrel/prem_item_values.h"
#include "platform/text/text.h"

namespace vostrel {
namespace {

// For the answer folder D:\KS\0001\PR1 and the value a.avi this gives d:\ks\0001\a.avi. Callers
// compare it exactly, so the project's path has to be in lower case too.
std::string Expected(const CheckContext& c, const CRuleScriptToken* arg) {
  return platform::text::LowerAscii(ParentFolder(c.answerFolder) + arg->GetValue());
}

// hits / n over the command's arguments; n < 0 → 0.0, n < 1 → 1.0.
template <class Hit>
double CountHits(const CheckContext& c, Hit hit) {
  int n = 0;
  if (double early; !CountArguments(c, &n, &early)) return early;
  int hits = 0;
  for (int k = 1; k <= n; ++k) {
    const CRuleScriptToken* arg = c.line.GetArgument(c.command, k);
    // An exception while testing one argument makes that argument a miss; the rest are still
    // scored.
    try {
      if (arg && hit(arg)) ++hits;
    } catch (...) {
    }
  }
  return static_cast<double>(hits) / n;
}

}  // namespace

// True means n is at least 1, so callers can divide by it. Otherwise they must return *result as
// the final mark.
bool CountArguments(const CheckContext& c, int* n, double* result) {
  *n = c.line.GetArgumentCount(c.command);
  *result = *n < 0 ? 0.0 : 1.0;
  return *n >= 1;
}

double CheckImportedItemExists(const CheckContext& c, int masterClip) {
  int n = 0;
  // Counted here as well as in CountHits, so that a command without arguments earns 1.0 even when
  // masterClip is negative.
  if (double early; !CountArguments(c, &n, &early)) return early;
  if (masterClip < 0) return 0.0;
  return CountHits(c, [&](const CRuleScriptToken* arg) {
    if (!arg->IsNameOneOf("ProjectPath")) return false;
    CXmlNode clipEntry;
    if (!CPremProject::SelectGrandchild(c.project.Object(masterClip), "Clips", "Clip", &clipEntry)) return false;
    std::string path;
    return c.project.MediaPathOfClip(CPremProject::RefAt(clipEntry, 1), &path) && path == Expected(c, arg);
  });
}

double CheckTrackClipExists(const CheckContext& c, int clipObject) {
  return CountHits(c, [&](const CRuleScriptToken* arg) {
    std::string path;
    return arg->IsNameOneOf("ProjectPath") && c.project.ClipMediaPath(clipObject, &path) && path == Expected(c, arg);
  });
}

// Only a command without arguments earns the mark; the project is not consulted here.
double CheckTransitionPosition(const CheckContext& c) {
  const int n = c.line.GetArgumentCount(c.command);
  return n == 0 ? 1.0 : 0.0;
}

// Follows references from the clip to its component chain and on to each component. Only the
// parameter reached by Path is checked in each 透明 component. A result of 0.0 can mean either no
// match or a stored zero.
double ClipOpacity(const CPremProject& project, const std::string& parameter, int clipObject) {
  const CXmlNode chainRef =
      CPremProject::Path(project.Object(clipObject), {"ClipTrackItem", "ComponentOwner", "Components"});
  CXmlNode list;
  if (!CPremProject::SelectGrandchild(project.Object(CPremProject::RefAt(chainRef, 0)), "ComponentChain",
                                      "Components", &list))
    return 0.0;
  for (XmlNodeRef entry : list.GetChildren()) {
    const CXmlNode component(project.Object(CPremProject::RefAt(CXmlNode(entry), 1)).GetChild(0));
    if (component.GetName() != "Component") continue;
    if (CPremProject::PathText(component, {"DisplayName"}) != "透明") continue;
    const CXmlNode param = CPremProject::Path(component, {"Params", "Param"});
    const CXmlNode p = project.Object(CPremProject::RefAt(param, 1));
    if (CPremProject::PathText(p, {"Name"}) == parameter) return TextNumber(CPremProject::PathText(p, {"CurrentValue"}));
  }
  return 0.0;
}

double CheckOverlap(const CheckContext& c, const VideoClipRecord& up, const VideoClipRecord& low) {
  int n = 0;
  if (double early; !CountArguments(c, &n, &early)) return early;
  // Clips on the same track fail the whole command, whatever their times.
  if (low.track >= up.track) return 0.0;
  return CountHits(c, [&](const CRuleScriptToken* arg) {
    CQbxMarkRuleItemValue item;
    item.SetItem(arg->GetRawText().c_str());
    // Differences are in frames: a clip over frames 20 to 80 above one over 0 to 100 gives 20 for
    // the start and -20 for the end.
    if (arg->IsNameOneOf("StartRelativeTime")) return item.Compare((up.start - low.start) * kTickToFrame);
    if (arg->IsNameOneOf("EndRelativeTime")) return item.Compare((up.end - low.end) * kTickToFrame);
    if (arg->IsNameOneOf("ForegroundTransparent")) return item.Compare(ClipOpacity(c.project, "不透明性", up.object));
    return false;
  });
}

}  // namespace vostrel
