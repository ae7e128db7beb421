// Document and slide items: page setup, slide count and existence, the
// slide designator's match, headers and footers, slide-show settings,
// transitions, the design template and the packed copies.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "graders/office/base/value_conversions.h"
#include "graders/office/pravell/item_values.h"
#include "graders/office/pravell/powerpoint_marker.h"
#include "graders/office/pravell/ppt_const_table.h"
#include "platform/automation/error.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"

namespace office {
namespace {

using foundation::CRuleScriptToken;
using platform::automation::Variant;
using platform::text::EqualsNoCase;

// Each id has meaning just for the object it is called on, so equal numbers are no clash: 2008
// reads the template name from m_Presentation and the slide's name from a slide.
enum : int32_t {
  kPresTemplateName = 2008, kPresPageSetup = 2012, kPresSlideShowSettings = 2015, kSlidesCount = 11, kItem = 0,
  kSlideShapes = 2003, kSlideTransition = 2005, kSlideName = 2008, kSlideId = 2009, kSlidePrintSteps = 2010,
  kSlideIndex = 2018, kShapesCount = 2,
};


std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Two upper-case digits per byte, so "LESSON.PPT" becomes 4C4553534F4E2E505054. The loop variable
// is unsigned because a negative char would widen to FFFFFF.. and the three-byte buffer would keep
// just "FF".
std::string Hex(const std::string& bytes) {
  std::string out;
  char two[3];
  for (unsigned char c : bytes) {
    std::snprintf(two, sizeof two, "%02X", c);
    out += two;
  }
  return out;
}

}  // namespace

// The item must be followed by an opening bracket: a bare PageSetup scores 0.0, while an argument
// count of zero inside brackets gets the walk's 1.0. The setup object is fetched before the walk,
// so a failure there goes up to GetLineMark and leaves the line at 0; a failure inside the walk
// keeps the attributes already met.
double CQbxMarkPowerPoint::CheckPageSetup(const CRuleScriptToken* item) {
  const CRuleScriptToken* open = m_pCurLine->GetItem(m_pCurLine->IndexOf(item) + 1);
  if (!open || open->GetRawText() != "(") return 0.0;
  Dispatch setup = m_Presentation->get(kPresPageSetup).ToObject();
  return WalkAttributes(m_pCurLine, item, 1.0, [&](const CRuleScriptToken& a) {
    const std::string& v = a.GetValue();
    if (a.IsNameOneOf("FirstSlideNumber")) return ExactInteger(v, MemberInt(setup, 2003));
    if (a.IsNameOneOf("NotesOrientation")) return NamedValue(1001, v, MemberInt(setup, 2007));
    if (a.IsNameOneOf("SlideOrientation")) return NamedValue(1001, v, MemberInt(setup, 2008));
    // The rule's length is converted first because PowerPoint reports page sizes in points.
    if (a.IsNameOneOf("SlideHeight")) return IsNearDouble(ParseLengthToPoints(v.c_str()), setup->get(2004).ToDouble(), 94);
    if (a.IsNameOneOf("SlideWidth")) return IsNearDouble(ParseLengthToPoints(v.c_str()), setup->get(2005).ToDouble(), 94);
    if (a.IsNameOneOf("SlideSize")) return NamedValue(4001, v, MemberInt(setup, 2006));
    ShowRuleError(("错误的页面设置属性::" + a.GetRawText()).c_str(), "提示");
    return false;
  });
}

// DispatchItem calls this for keys that begin with "SLIDE::", whose seven characters are cut off
// here. The three checks read m_Slides; a failed call or an unknown name scores 0.0.
double CQbxMarkPowerPoint::CheckSlideItem(const CRuleScriptToken* item) {
  const std::string rest = item->GetRawText().substr(7);
  try {
    if (EqualsNoCase(rest, "SlidesCount")) {
      const CRuleScriptToken* count = m_pCurLine->GetArgument(item, 1);
      if (!count || !EqualsNoCase(count->GetName(), "Count")) return 0.0;
      return MemberInt(m_Slides, kSlidesCount) == std::atoi(count->GetValue().c_str()) ? 1.0 : 0.0;
    }
    if (EqualsNoCase(rest, "ExistSlide")) return FindSlide(item) > 0 ? 1.0 : 0.0;
    if (EqualsNoCase(rest, "NotExistSlide")) return FindSlide(item) <= 0 ? 1.0 : 0.0;
  } catch (const platform::automation::Error&) {
  }
  return 0.0;
}

// Returns the 1-based index of the first slide that meets the whole designator, or -1. MatchSlide
// gives met over written, so with two attributes a single hit is 0.5 and fails the 0.99 test. A
// designator without attributes scores 1.0 on slide 1 and so picks it.
int CQbxMarkPowerPoint::FindSlide(const CRuleScriptToken* designator) {
  try {
    const int n = MemberInt(m_Slides, kSlidesCount);
    for (int i = 1; i <= n; ++i)
      if (MatchSlide(m_Slides->get(kItem, {Variant(int32_t{i})}).ToObject(), designator) > 0.99) return i;
  } catch (const platform::automation::Error&) {
  }
  return -1;
}

double CQbxMarkPowerPoint::MatchSlide(const Dispatch& slide, const CRuleScriptToken* designator) {
  return WalkAttributes(m_pCurLine, designator, 1.0, [&](const CRuleScriptToken& a) {
    const std::string& v = a.GetValue();
    if (a.IsNameOneOf("PrintSteps")) return ExactInteger(v, MemberInt(slide, kSlidePrintSteps));
    if (a.IsNameOneOf("Name")) return EqualsNoCase(v, slide->get(kSlideName).ToText());
    if (a.IsNameOneOf("SlideID")) return ExactInteger(v, MemberInt(slide, kSlideId));
    if (a.IsNameOneOf("SlideIndex")) return ExactInteger(v, MemberInt(slide, kSlideIndex));
    if (a.IsNameOneOf("ShapeCount")) {
      // This read has its own handler so that a failure loses one attribute. Without it the
      // exception would end the walk, and the attributes after this one would count as unmet.
      try {
        return ExactInteger(v, MemberInt(slide->get(kSlideShapes).ToObject(), kShapesCount));
      } catch (const platform::automation::Error&) {
        return false;
      }
    }
    // Text must equal the joined texts of the slide's shapes exactly, while IncludeText needs to
    // be just a part of them.
    if (a.IsNameOneOf("Text")) return v == GetSlideText(slide);
    if (a.IsNameOneOf("IncludeText")) return GetSlideText(slide).find(v) != std::string::npos;
    ShowRuleError(("错误的格式::" + m_pCurLine->Dump()).c_str(), "提示");
    return false;
  });
}

// prefix is the length of the key's leading part, "HeadersFooters::" or "MasterHeadersFooters::",
// so slides and masters share this lookup. A failure to read the element scores 0.0 here instead
// of being thrown, which lets AverageOverSlides go on with the next slide.
double CQbxMarkPowerPoint::CheckHeadersFooters(const Dispatch& headersFooters, const CRuleScriptToken* item,
                                               size_t prefix) {
  const std::string rest = item->GetRawText().substr(prefix);
  int32_t id = EqualsNoCase(rest, "DateAndTime") ? 2003
               : EqualsNoCase(rest, "SlideNumber") ? 2004
               : EqualsNoCase(rest, "Header")      ? 2005
               : EqualsNoCase(rest, "Footer")      ? 2006
                                                   : 0;
  if (!id) {
    ShowRuleError("Error Foramt", "提示");
    return 0.0;
  }
  try {
    return CheckHeaderFooter(headersFooters->get(id).ToObject(), item);
  } catch (const platform::automation::Error&) {
    return 0.0;
  }
}

double CQbxMarkPowerPoint::CheckHeaderFooter(const Dispatch& element, const CRuleScriptToken* item) {
  return WalkAttributes(m_pCurLine, item, 1.0, [&](const CRuleScriptToken& a) {
    const std::string& v = a.GetValue();
    if (a.IsNameOneOf("Format")) return ExactInteger(v, MemberInt(element, 2006));
    if (a.IsNameOneOf("UseFormat")) return TruthValue(v, MemberInt(element, 2005));
    if (a.IsNameOneOf("Visible")) return TruthValue(v, MemberInt(element, 2003));
    if (a.IsNameOneOf("Text")) return Stripped(element->get(2004).ToText()) == Stripped(v);
    return false;
  });
}

// An item without attributes scores 0.0 here, unlike page setup and headers and footers, where it
// scores 1.0.
double CQbxMarkPowerPoint::CheckSlideShowSettings(const CRuleScriptToken* item) {
  Dispatch settings = m_Presentation->get(kPresSlideShowSettings).ToObject();
  return WalkAttributes(m_pCurLine, item, 0.0, [&](const CRuleScriptToken& a) {
    const std::string& v = a.GetValue();
    if (a.IsNameOneOf("EndingSlide")) return ExactInteger(v, MemberInt(settings, 2006));
    if (a.IsNameOneOf("StartingSlide")) return ExactInteger(v, MemberInt(settings, 2005));
    if (a.IsNameOneOf("LoopUntilStopped")) return TruthValue(v, MemberInt(settings, 2009));
    if (a.IsNameOneOf("ShowWithAnimation")) return TruthValue(v, MemberInt(settings, 2012));
    if (a.IsNameOneOf("ShowWithNarration")) return TruthValue(v, MemberInt(settings, 2011));
    if (a.IsNameOneOf("RangeType")) return ExactInteger(v, MemberInt(settings, 2014));
    if (a.IsNameOneOf("ShowType")) return NamedValue(4018, v, MemberInt(settings, 2010));
    ShowRuleError("Error Show Type", "提示");
    return false;
  });
}

// m_Slide must be set before the call, by RANGE::Slide or by the loop in AverageOverSlides. Values
// are compared through rule items built from the attribute's raw text, not from GetValue as in the
// other checks. No attributes score 0.0.
double CQbxMarkPowerPoint::CheckSlideShowTransition(const CRuleScriptToken* item) {
  Dispatch transition = m_Slide->get(kSlideTransition).ToObject();
  return WalkAttributes(m_pCurLine, item, 0.0, [&](const CRuleScriptToken& a) {
    const char* text = a.GetRawText().c_str();
    auto with = [&](PptValueNames names, int32_t actual) { return MakePptRuleItem(names, text).Compare(actual); };
    if (a.IsNameOneOf("AdvanceOnClick")) return with(PptValueNames::kBool, MemberInt(transition, 2003));
    if (a.IsNameOneOf("AdvanceOnTime")) return with(PptValueNames::kBool, MemberInt(transition, 2004));
    if (a.IsNameOneOf("AdvanceTime")) return MakePptRuleItem(PptValueNames::kPlain, text).Compare(transition->get(2005).ToDouble());
    if (a.IsNameOneOf("EntryEffect")) return with(PptValueNames::kEffect, MemberInt(transition, 2006));
    // Shows the number of the slide's effect in a box and counts as met whatever the effect is.
    if (a.IsNameOneOf("ShowEntryEffect")) {
      ShowEntryEffect(MemberInt(transition, 2006));
      return true;
    }
    if (a.IsNameOneOf("Hidden")) return with(PptValueNames::kBool, MemberInt(transition, 2007));
    if (a.IsNameOneOf("LoopSoundUntilNext")) return with(PptValueNames::kBool, MemberInt(transition, 2008));
    if (a.IsNameOneOf("SoundEffect::TYPE"))
      return with(PptValueNames::kSound, MemberInt(transition->get(2009).ToObject(), 2004));
    if (a.IsNameOneOf("SoundName", "SoundEffect::Name")) {
      std::string name = transition->get(2009).ToObject()->get(2003).ToText();
      return MakePptRuleItem(PptValueNames::kPlain, text).Compare(name.c_str());
    }
    if (a.IsNameOneOf("Speed")) return with(PptValueNames::kSpeed, MemberInt(transition, 2010));
    ShowRuleError("Error Foramt", "提示");
    return false;
  });
}

// One matching Name is enough, so the result is 0.0 or 1.0 and not a share. The template's name is
// looked for inside the rule's value, not the reverse: a template named "Blends" satisfies the
// value "BLENDS.POT", but one named "Blends.pot" does not satisfy "Blends".
double CQbxMarkPowerPoint::CheckTemplate(const CRuleScriptToken* item) {
  const int n = ArgumentCount(m_pCurLine, item);
  if (n <= 0) return 1.0;
  for (int i = 1; i <= n; ++i) {
    const CRuleScriptToken* a = m_pCurLine->GetArgument(item, i);
    if (!a || !EqualsNoCase(a->GetName(), "Name")) continue;
    try {
      // A presentation without a template name matches no value (every
      // text contains the empty one).
      std::string name = Upper(m_Presentation->get(kPresTemplateName).ToText());
      if (!name.empty() && Upper(a->GetValue()).find(name) != std::string::npos) return 1.0;
    } catch (const platform::automation::Error&) {
    }
  }
  return 0.0;
}

// Arguments are taken in order. One with ".ppt" in its path sets the stem, the others must be
// found in the answer folder, and a ".ppz" among them is also searched for the presentation's
// name. The ".ppt" therefore has to come before its ".ppz": without a stem the item scores 0.0. No
// arguments score 1.0, but a list without a matching ".ppz" scores 0.0 because fail stays set.
double CQbxMarkPowerPoint::CheckPack(const CRuleScriptToken* item) {
  std::string base = m_AnswerFolder;
  if (base.empty() || base.back() != '\\') base += '\\';
  const int n = ArgumentCount(m_pCurLine, item);
  if (n <= 0) return 1.0;
  bool fail = true;
  std::string stem;
  for (int i = 1; i <= n; ++i) {
    const CRuleScriptToken* a = m_pCurLine->GetArgument(item, i);
    if (!a) continue;
    const std::string& token = a->GetRawText();
    const std::string path = base + token;
    if (Lower(path).find(".ppt") != std::string::npos) {
      size_t dot = token.rfind('.');
      // "lesson.ppt" gives the stem "lesson". The loop goes on at once, so the presentation itself
      // is not looked for on the disk.
      stem = token.substr(0, dot);
      continue;
    }
    if (platform::fs::FindFiles(path).empty()) return 0.0;
    if (Lower(token).find(".ppz") == std::string::npos) continue;
    std::string bytes;
    if (!platform::fs::ReadWholeFile(path, bytes) || bytes.empty()) return 0.0;
    // The search covers the first 200 bytes of the packed file, which are 400 hex digits here.
    const std::string head = Hex(bytes.substr(0, 200));
    if (stem.empty()) return 0.0;
    std::vector<std::string> names;
    // Up to eight characters fit a DOS 8.3 name. A longer stem is also searched for under its
    // short alias: "introduction" gives "introd~1.PPT".
    if (stem.size() < 9) {
      names = {stem + ".PPT", stem + ".ppt"};
    } else {
      names = {stem.substr(0, 6) + "~1.PPT", stem.substr(0, 6) + "~1.ppt"};
    }
    names.push_back(stem + ".ppt");
    names.push_back(stem + ".PPT");
    // names holds four entries at this point and grows to eight: upper-case copies of entries 0, 2
    // and 3 and a lower-case copy of entry 1. The bound is fixed at 4 because names.size() grows
    // with each pass.
    for (size_t k = 0; k < 4; ++k) names.push_back(k == 1 ? Lower(names[k]) : Upper(names[k]));
    for (const std::string& name : names)
      if (head.find(Hex(name)) != std::string::npos) fail = false;
  }
  return fail ? 0.0 : 1.0;
}

// The listed files must all be found, under their lower-cased names, and the first one missing
// gives 0.0. An empty list gives 1.0 because the loop does not run.
double CQbxMarkPowerPoint::CheckUnPack(const CRuleScriptToken* item) {
  std::string base = m_AnswerFolder;
  if (base.empty() || base.back() != '\\') base += '\\';
  const int n = ArgumentCount(m_pCurLine, item);
  for (int i = 1; i <= n; ++i) {
    const CRuleScriptToken* a = m_pCurLine->GetArgument(item, i);
    if (a && platform::fs::FindFiles(base + Lower(a->GetRawText())).empty()) return 0.0;
  }
  return 1.0;
}

}  // namespace office
