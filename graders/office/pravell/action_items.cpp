// Animation and action items: a shape's custom animation and the click
// and mouse-over actions of a shape or of text inside it.
#include <cstdio>
#include <cstdlib>

#include "graders/office/base/value_conversions.h"
#include "graders/office/pravell/item_values.h"
#include "graders/office/pravell/powerpoint_marker.h"
#include "platform/automation/error.h"
#include "platform/text/text.h"
#include "platform/ui/ui.h"

namespace office {
namespace {

using foundation::CRuleScriptToken;

// Member ids for several kinds of object share one unscoped list, so numbers repeat: 2003 is the
// dim colour on animation settings, the action on an action setting and the name on a sound
// effect. An id has meaning only together with the object it is read from.
enum : int32_t {
  kDimColor = 2003, kAnimSound = 2004, kEntryEffect = 2005, kAfterEffect = 2006, kAnimationOrder = 2007,
  kAdvanceMode = 2008, kAdvanceTime = 2009, kPlaySettings = 2010, kTextLevelEffect = 2011, kTextUnitEffect = 2012,
  kAnimate = 2013, kAnimateBackground = 2014, kAnimateTextInReverse = 2015, kChartUnitEffect = 2016,
  kAction = 2003, kActionVerb = 2004, kAnimateAction = 2005, kRun = 2006, kSlideShowName = 2007, kHyperlink = 2008,
  kActionSound = 2009, kSoundName = 2003, kSoundType = 2004,
};


// Handles the sound names common to both checkers. An unmet sound attribute and a name that has
// nothing to do with sound both return false, so callers must test known before they use the
// result. The sound object is read only once a name has matched.
bool SoundMet(const Dispatch& owner, int32_t soundId, const CRuleScriptToken& a, bool* known) {
  *known = true;
  const std::string& v = a.GetValue();
  if (a.IsNameOneOf("SoundType"))
    return MetOrLost([&] { return NamedValue(4005, v, MemberInt(owner->get(soundId).ToObject(), kSoundType)); });
  if (a.IsNameOneOf("SoundName", "SoundEffect::Name"))
    return MetOrLost([&] { return SameUpperText(v, MemberText(owner->get(soundId).ToObject(), kSoundName)); });
  *known = false;
  return false;
}

}  // namespace

// The walker hands attributes to the lambda, which picks a member by name and answers met or not
// met. Order matters little among the exact names, but the PlaySettings prefix test claims its
// whole family. A name that no branch takes is shown as an error and counts as unmet.
double CQbxMarkPowerPoint::CheckAnimationSettings(const Dispatch& settings, const CRuleScriptToken* item) {
  return WalkAttributes(m_pCurLine, item, 1.0, [&](const CRuleScriptToken& a) {
    const std::string& v = a.GetValue();
    if (a.IsNameOneOf("AdvanceMode")) return NamedValue(4008, v, MemberInt(settings, kAdvanceMode));
    // atof gives 0 for text that does not start with a number, so such a value is compared as
    // zero.
    if (a.IsNameOneOf("AdvanceTime")) return IsNearDouble(std::atof(v.c_str()), settings->get(kAdvanceTime).ToDouble(), 90);
    if (a.IsNameOneOf("AfterEffect")) return NamedValue(4009, v, MemberInt(settings, kAfterEffect));
    if (a.IsNameOneOf("Animate")) return TruthValue(v, MemberInt(settings, kAnimate));
    if (a.IsNameOneOf("AnimateBackground")) return TruthValue(v, MemberInt(settings, kAnimateBackground));
    if (a.IsNameOneOf("AnimateTextInReverse")) return TruthValue(v, MemberInt(settings, kAnimateTextInReverse));
    if (a.IsNameOneOf("AnimationOrder")) return ExactInteger(v, MemberInt(settings, kAnimationOrder));
    if (a.IsNameOneOf("ChartUnitEffect")) return NamedValue(4010, v, MemberInt(settings, kChartUnitEffect));
    if (a.IsNameOneOf("DimColor"))
      return MetOrLost([&] { return MatchColor(settings->get(kDimColor).ToObject(), v.c_str()); });
    if (a.IsNameOneOf("EntryEffect")) return NamedValue(4003, v, MemberInt(settings, kEntryEffect));
    // Displays the effect found on the shape and then counts as met, whatever that effect is.
    if (a.IsNameOneOf("ShowEntryEffect")) {
      ShowEntryEffect(MemberInt(settings, kEntryEffect));
      return true;
    }
    // PlaySettings is 12 characters, so this is a prefix test that ignores case; a shorter name
    // simply gives a shorter view. Names with the prefix are settled inside this branch.
    if (platform::text::EqualsNoCase(std::string_view(a.GetName()).substr(0, 12), "PlaySettings")) {
      return MetOrLost([&] {
        Dispatch play = settings->get(kPlaySettings).ToObject();
        // The bare ids from here on belong to the play-settings object: 2003 is its action verb,
        // not kDimColor.
        if (a.IsNameOneOf("PlaySettingsActionVerb")) return SameNormalizedText(MemberText(play, 2003).c_str(), v.c_str());
        if (a.IsNameOneOf("PlaySettingsHideWhileNotPlaying")) return TruthValue(v, MemberInt(play, 2004));
        if (a.IsNameOneOf("PlaySettingsLoopUntilStopped")) return TruthValue(v, MemberInt(play, 2005));
        if (a.IsNameOneOf("PlaySettingsPauseAnimation")) return TruthValue(v, MemberInt(play, 2008));
        if (a.IsNameOneOf("PlaySettingsPlayOnEntry")) return TruthValue(v, MemberInt(play, 2006));
        if (a.IsNameOneOf("PlaySettingsRewindMovie")) return TruthValue(v, MemberInt(play, 2007));
        if (a.IsNameOneOf("PlaySettingsStopAfterSlides")) return ExactInteger(v, MemberInt(play, 2009));
        ShowRuleError(a.GetRawText().c_str(), "Error Foramt");
        return false;
      });
    }
    bool known = false;
    bool met = SoundMet(settings, kAnimSound, a, &known);
    if (known) return met;
    if (a.IsNameOneOf("TextLevelEffect")) return NamedValue(4011, v, MemberInt(settings, kTextLevelEffect));
    if (a.IsNameOneOf("TextUnitEffect")) return NamedValue(4012, v, MemberInt(settings, kTextUnitEffect));
    ShowRuleError(a.GetRawText().c_str(), "Error Foramt");
    return false;
  });
}

// Works like CheckAnimationSettings, but on one action setting, with the hyperlink as a nested
// object addressed by a name prefix.
double CQbxMarkPowerPoint::CheckActionSetting(const Dispatch& action, const CRuleScriptToken* item) {
  return WalkAttributes(
      m_pCurLine, item, 1.0,
      [&](const CRuleScriptToken& a) {
        const std::string& v = a.GetValue();
        const std::string& name = a.GetName();
        if (a.IsNameOneOf("Action")) return NamedValue(4007, v, MemberInt(action, kAction));
        if (a.IsNameOneOf("SlideShowName")) return SameUpperText(v, MemberText(action, kSlideShowName));
        if (a.IsNameOneOf("ActionVerb")) return SameUpperText(v, MemberText(action, kActionVerb));
        // Containment, not equality: a rule that gives only notepad.exe matches a stored
        // C:\WINDOWS\notepad.exe. Both sides go through Stripped first.
        if (a.IsNameOneOf("Run")) return Stripped(MemberText(action, kRun)).find(Stripped(v)) != std::string::npos;
        constexpr std::string_view kLink = "Hyperlink::";
        // The prefix is 11 characters, so Hyperlink::Address leaves Address in rest. A match means
        // the name is at least that long, which keeps the substr below in range.
        if (platform::text::EqualsNoCase(std::string_view(name).substr(0, kLink.size()), kLink)) {
          const std::string rest = name.substr(kLink.size());
          // Fetched before the rest of the name is examined, so an unknown part also reads the
          // hyperlink.
          Dispatch link = action->get(kHyperlink).ToObject();
          auto is = [&rest](const char* word) { return platform::text::EqualsNoCase(rest, word); };
          if (is("Address")) return ContainsUpperText(v, MemberText(link, 2004));
          if (is("SubAddress")) return ContainsUpperText(v, MemberText(link, 2005));
          if (is("EmailSubject")) return ContainsUpperText(v, MemberText(link, 2007));
          if (is("ScreenTip")) return ContainsUpperText(v, MemberText(link, 2008));
          if (is("Type")) return NamedValue(1008, v, MemberInt(link, 2003));
          ShowRuleError("Error Foramt", "提示");
          return false;
        }
        if (a.IsNameOneOf("AnimateAction")) return TruthValue(v, MemberInt(action, kAnimateAction));
        bool known = false;
        // The same helper as for animations, given this object's own sound id, so SoundType and
        // SoundName work alike in both.
        bool met = SoundMet(action, kActionSound, a, &known);
        if (known) return met;
        ShowRuleError("Error Foramt", "提示");
        return false;
      },
      true);
}

}  // namespace office
