/*
 * Reads a transition's properties out of the project and marks them against one rule line.
 * ClassifyTransition turns the transition's start and end times, set against a clip record, into a
 * placement. CheckTransition takes that placement, compares each rule argument with the project's
 * value and returns the share that agree. Lookups go through CPremProject by object number, so a
 * missing element reads as empty text and not as an error.
 */
#include <cmath>

#include "graders/media/vostrel/prem_checks.h"
#include "graders/media/vostrel/prem_item_values.h"

namespace vostrel {
namespace {

// Alignment sits one level deeper, under TransitionTrackItem, so it needs its own path; the other
// properties are direct children of the transition object.
double TransitionNumber(const CPremProject& p, const char* name, int t) {
  const CXmlNode o = p.Object(t);
  if (std::string(name) == "Alignment") return TextNumber(CPremProject::PathText(o, {"TransitionTrackItem", "Alignment"}));
  return TextNumber(CPremProject::PathText(o, {name}));
}

std::string TransitionText(const CPremProject& p, const char* name, int t) {
  return CPremProject::PathText(p.Object(t), {name});
}

// Null for a placement without a word, so the caller tests the pointer before comparing.
const char* PlacementWord(TransitionPlacement placement) {
  switch (placement) {
    case TransitionPlacement::kStartAtCut: return "开始在切口";
    case TransitionPlacement::kCenterAtCut: return "居中在切口";
    case TransitionPlacement::kEndAtCut: return "结束在切口";
    case TransitionPlacement::kCustomStart: return "自定义开始";
    default: return nullptr;
  }
}

// The margin is absolute. It absorbs rounding such as that from a stored fraction multiplied by
// 100.
bool Near(const CRuleScriptToken* arg, double actual) {
  return std::fabs(TextNumber(arg->GetValue()) - actual) < 0.0001;
}

}  // namespace

// The reference comes back as its attribute text, not as a number, so a missing one is "" and
// stays distinct from object 0.
std::string TransitionRef(const CPremProject& project, int clipObject, const char* which) {
  const CXmlNode ref = CPremProject::Path(project.Object(clipObject), {"ClipTrackItem", which});
  return ref.GetAttributeText(0);
}

std::string WithoutFullWidthBlanks(const std::string& text) {
  static const std::string blank = "　";
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, blank.size(), blank) == 0) {
      i += blank.size();
      continue;
    }
    // A double-byte character moves as one, so a trail byte never starts a match.
    const size_t step = (static_cast<unsigned char>(text[i]) >= 0x81 && i + 1 < text.size()) ? 2 : 1;
    out.append(text, i, step);
    i += step;
  }
  return out;
}

// Times are compared exactly. On false, *placement keeps its old value.
bool ClassifyTransition(const CPremProject& project, int transition, const VideoClipRecord& c, bool twoClips,
                        TransitionPlacement* placement) {
  CXmlNode item;
  if (!CPremProject::SelectGrandchild(project.Object(transition), "TransitionTrackItem", "TrackItem", &item))
    return false;
  const double ts = TextNumber(CPremProject::PathText(item, {"Start"}));
  const double te = TextNumber(CPremProject::PathText(item, {"End"}));
  using P = TransitionPlacement;
  // With one clip the transition must lie within it. For a clip 0 to 100, a transition 0 to 20
  // starts at the cut and 80 to 100 ends at it; one covering exactly 0 to 100 meets the first test
  // and counts as a start.
  if (!twoClips) {
    if (ts == c.start && c.end >= te) return (*placement = P::kStartAtCut), true;
    if (te == c.end && c.start < ts) return (*placement = P::kEndAtCut), true;
    return false;
  }
  // With two clips the cut is the end of c.
  if (c.start < ts && c.end == te) return (*placement = P::kEndAtCut), true;
  if (c.end == ts) return (*placement = P::kStartAtCut), true;
  // The transition spans the cut. With the cut at 100, 90 to 110 gives 20 / 10 = 2, centred; 95 to
  // 110 gives 15 / 5 = 3, a custom start. The strict ts < c.end also keeps the divisor above zero.
  if (ts < c.end && c.end < te) {
    *placement = (te - ts) / (c.end - ts) == 2.0 ? P::kCenterAtCut : P::kCustomStart;
    return true;
  }
  return false;
}

double CheckTransition(const CheckContext& c, int t, TransitionPlacement placement) {
  int n = 0;
  if (double early; !CountArguments(c, &n, &early)) return early;
  if (c.project.ChildCount() < t || t < 0) return 0.0;
  int hits = 0;
  for (int k = 1; k <= n; ++k) {
    const CRuleScriptToken* arg = c.line.GetArgument(c.command, k);
    // A missing argument is skipped but still counts in n, so it lowers the share.
    if (!arg) continue;
    CQbxMarkRuleItemValue plain;
    CPremLevelItemValue level;
    CPremColourItemValue colour;  // set like the others; this check never consults it
    CTransitionAlignItemValue align;
    // The casts give the braced list a single element type, without which the loop would not
    // compile. Each value is filled from the same raw text, and the branches below pick the one to
    // compare with.
    for (CQbxMarkRuleItemValue* item : {&plain, static_cast<CQbxMarkRuleItemValue*>(&level),
                                        static_cast<CQbxMarkRuleItemValue*>(&colour),
                                        static_cast<CQbxMarkRuleItemValue*>(&align)})
      item->SetItem(arg->GetRawText().c_str());
    bool hit = false;
    const std::string value = plain.GetRealValueString();
    if (arg->IsNameOneOf("Alignment")) {
      const char* word = PlacementWord(placement);
      // The custom-start word can match only through the classified placement, never through the
      // stored alignment number. The other words match by either route.
      hit = (align.Compare(TransitionNumber(c.project, "Alignment", t)) && value != "自定义开始") ||
            (word && value == word);
    } else if (arg->IsNameOneOf("反转")) {
      hit = plain.Compare(TransitionText(c.project, "Reverse", t).c_str());
    } else if (arg->IsNameOneOf("Anti-aliasingQuality")) {
      hit = level.Compare(TransitionNumber(c.project, "AntiAliasQuality", t));
    } else if (arg->IsNameOneOf("边框宽")) {
      hit = Near(arg, TransitionNumber(c.project, "BorderWidth", t));
    } else if (arg->IsNameOneOf("开始")) {
      // The project's value is multiplied by 100 before comparing: a stored 0.1 meets a rule that
      // says 10.
      hit = Near(arg, TextNumber(TransitionText(c.project, "StartPercent", t)) * 100);
    } else if (arg->IsNameOneOf("结束")) {
      hit = Near(arg, TextNumber(TransitionText(c.project, "EndPercent", t)) * 100);
    } else if (arg->IsNameOneOf("边框色")) {
      hit = plain.Compare(PremColourName(TransitionText(c.project, "BorderColor", t).c_str()));
    }
    hits += hit;
  }
  // Three of four arguments met give 0.75. An argument name that no branch knows counts as a miss.
  return static_cast<double>(hits) / n;
}

}  // namespace vostrel
