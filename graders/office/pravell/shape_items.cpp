// Shape items: finding a shape by its index or attributes and the shape
// attributes themselves.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "graders/office/base/value_conversions.h"
#include "graders/office/pravell/item_values.h"
#include "graders/office/pravell/powerpoint_marker.h"
#include "graders/office/pravell/ppt_const_table.h"
#include "platform/automation/error.h"
#include "platform/text/text.h"

namespace office {
namespace {

using foundation::CRuleScriptToken;
using platform::automation::Variant;


// Height, Width, Left and Top: the value in points, compared by the
// attribute's own operator with both sides rounded to whole points.
bool GeometryMet(const CRuleScriptToken& a, double actual) {
  const std::string& raw = a.GetRawText();
  const std::string& value = a.GetValue();
  // The first occurrence of the value marks where the name and operator end. An empty value gives
  // no position, so the whole raw text is kept as the prefix.
  size_t at = value.empty() ? std::string::npos : raw.find(value);
  char points[64];
  std::snprintf(points, sizeof points, "%f", ParseLengthToPoints(value.c_str()));
  // Rebuilds the attribute with its length in points, so the rule item parses the operator itself:
  // a raw text "Height>=X" whose X parses to 28.35 becomes "Height>=28.350000". Whatever follows
  // the value in the raw text is dropped.
  std::string text = (at == std::string::npos ? raw : raw.substr(0, at)) + points;
  return MakePptRuleItem(PptValueNames::kPlain, text.c_str()).Compare(actual);
}

// Member numbers passed to get(), valid for one kind of object. The same number means something
// else on another object: 101 is the auto shape type on a shape but the colour type on its picture
// format, and 2004 is the shape's link format and then that link's own auto-update setting.
enum : int32_t {
  kHeight = 109, kLeft = 111, kTop = 123, kWidth = 128, kZOrder = 129, kPictureFormat = 118, kLinkFormat = 2004,
};

}  // namespace

// Turns a designator into a 1-based position among the shapes, or -1 when nothing fits. A given
// index is used directly; without one, the shapes are tried in order through CheckShape and the
// first match wins, so the order matters when several shapes share the attributes.
int CQbxMarkPowerPoint::FindShape(const CRuleScriptToken* designator) {
  int i = GetIndexArgument(designator);
  try {
    if (i != -1) {
      // Positions start at 1, so index 0 is refused here, without the message that an index past
      // the end gets.
      if (i == 0) return -1;
      // For range type 8 the index is returned as given and m_Shapes is not read; the count check
      // applies to the other range types.
      if (m_RangeType == 8 || m_Shapes->get(2).ToInt32() >= i) return i;
      ShowRuleError("the shape not exist!", "提示");
      return -1;
    }
    // Range type 8 searches the items of a group, the other types the shapes in m_Shapes. The
    // result is a position in whichever collection was searched, so the caller must look it up in
    // the same one.
    const Dispatch& shapes = m_RangeType == 8 ? m_GroupItems : m_Shapes;
    const int n = shapes->get(2).ToInt32();
    // The 0.99 threshold asks for practically the full share while leaving room for floating-point
    // rounding: a shape that meets one of two equally weighted attributes does not match.
    for (int k = 1; k <= n; ++k)
      if (CheckShape(shapes->get(0, {Variant(int32_t{k})}).ToObject(), designator) > 0.99) return k;
  } catch (const platform::automation::Error&) {
  }
  // An automation error that reaches the handler ends the whole search instead of skipping one
  // shape, and gives the same -1 as no match.
  return -1;
}

// Gives WalkAttributes a test that answers yes or no for one attribute of the shape. It serves
// both marking and the search in FindShape, so its side effects on members, such as m_IncludeText,
// also happen for shapes that the search then rejects.
double CQbxMarkPowerPoint::CheckShape(const Dispatch& shape, const CRuleScriptToken* item) {
  return WalkAttributes(m_pCurLine, item, 1.0, [&](const CRuleScriptToken& a) {
    const std::string& v = a.GetValue();
    if (a.IsNameOneOf("AlternativeText")) return SameUpperText(v, shape->get(131).ToText());
    if (a.IsNameOneOf("AutoShapeType")) return NamedValue(1010, v, MemberInt(shape, 101));
    if (a.IsNameOneOf("BlackWhiteMode")) return NamedValue(1009, v, MemberInt(shape, 102));
    if (a.IsNameOneOf("ConnectionSiteCount")) return ExactInteger(v, MemberInt(shape, 104));
    if (a.IsNameOneOf("Zorder")) {
      // One attribute counts once, even when it names both ends.
      const std::string which = platform::text::UpperAscii(v);
      const int32_t position = MemberInt(shape, kZOrder);
      // Position 1 is the back and the count of m_Shapes is the front: with five shapes, TOP needs
      // position 5 and BOTTOM position 1. A lone shape has position 1 of 1 and meets either. The
      // words are sought inside the upper-cased value, so longer spellings containing them work
      // too.
      return (which.find("TOP") != std::string::npos && position == m_Shapes->get(2).ToInt32()) ||
             (which.find("BOTTOM") != std::string::npos && position == 1);
    }
    if (a.IsNameOneOf("Connector")) return TruthValue(v, MemberInt(shape, 105));
    if (a.IsNameOneOf("HasTable")) return TruthValue(v, MemberInt(shape, 2016));
    if (a.IsNameOneOf("HasTextFrame")) return TruthValue(v, MemberInt(shape, 2014));
    if (a.IsNameOneOf("Height")) return GeometryMet(a, shape->get(kHeight).ToDouble());
    if (a.IsNameOneOf("Width")) return GeometryMet(a, shape->get(kWidth).ToDouble());
    if (a.IsNameOneOf("Left")) return GeometryMet(a, shape->get(kLeft).ToDouble());
    if (a.IsNameOneOf("Top")) return GeometryMet(a, shape->get(kTop).ToDouble());
    if (a.IsNameOneOf("InRect")) {
      CRectValue expected = ParseRectText(v.c_str(), true);
      CRectValue actual;
      // The sides are read in the order left, top, width, height. An error stops the reading but
      // not the comparison, which then runs with what was read so far and the initial values of
      // the rest.
      try {
        actual.m_Left = shape->get(kLeft).ToDouble();
        actual.m_Top = shape->get(kTop).ToDouble();
        actual.m_Width = shape->get(kWidth).ToDouble();
        actual.m_Height = shape->get(kHeight).ToDouble();
      } catch (const platform::automation::Error&) {
      }
      return expected.ContainsRect(actual, 95);
    }
    if (a.IsNameOneOf("PictureColorType"))
      return MetOrLost([&] { return IsNearLong(std::atoi(v.c_str()), MemberInt(shape->get(kPictureFormat).ToObject(), 101), 100); });
    if (a.IsNameOneOf("PictureBrightness"))
      return MetOrLost([&] {
        return IsNearDouble(std::atof(v.c_str()), shape->get(kPictureFormat).ToObject()->get(100).ToDouble(), 98);
      });
    if (a.IsNameOneOf("PictureTransparentColor"))
      return MetOrLost([&] {
        Dispatch picture = shape->get(kPictureFormat).ToObject();
        // The flag must be -1, the Office value for true, before the colour counts. A picture that
        // stores a matching colour while its transparency is switched off does not meet the rule.
        return MemberInt(picture, 108) == -1 && ParseRgbText(v.c_str()) == MemberInt(picture, 107);
      });
    if (a.IsNameOneOf("PictureContrast"))
      return MetOrLost([&] {
        return IsNearDouble(std::atof(v.c_str()), shape->get(kPictureFormat).ToObject()->get(102).ToDouble(), 98);
      });
    if (a.IsNameOneOf("HorizontalFlip")) return TruthValue(v, MemberInt(shape, 110));
    if (a.IsNameOneOf("LinkFormatAutoUpdate")) return NamedValue(4015, v, MemberInt(shape->get(kLinkFormat).ToObject(), 2004));
    if (a.IsNameOneOf("SourceFullName")) {
      // Looks for the value inside the link's path without regard to ASCII case, so a rule may
      // give just the file name: SONG.WAV is found in D:\KS\song.wav.
      const std::string name = platform::text::LowerAscii(Stripped(shape->get(kLinkFormat).ToObject()->get(2003).ToText()));
      return name.find(platform::text::LowerAscii(Stripped(v))) != std::string::npos;
    }
    if (a.IsNameOneOf("IncludeText")) {
      // The sought text and its flag are stored before the test, so they stay set for other code
      // even when this shape does not contain the text.
      m_IncludeText = v;
      m_bIncludeText = 1;
      return ShapeContainsText(shape, v);
    }
    if (a.IsNameOneOf("Text")) return SameUpperText(v, GetShapeText(shape));
    if (a.IsNameOneOf("Rotation")) return IsNearDouble(std::atof(v.c_str()), shape->get(117).ToDouble(), 98);
    if (a.IsNameOneOf("Type")) return NamedValue(1010, v, MemberInt(shape, 124));
    if (a.IsNameOneOf("LinkFormatSourceFullNam")) {
      m_ScratchText = v;
      // Reads the same link path as SourceFullName but compares it as a whole, so a file name
      // alone does not match a full path.
      return SameNormalizedText(shape->get(kLinkFormat).ToObject()->get(2003).ToText().c_str(), v.c_str());
    }
    if (a.IsNameOneOf("LockAspectRatio")) return TruthValue(v, MemberInt(shape, 113));
    if (a.IsNameOneOf("MediaType")) return NamedValue(4016, v, MemberInt(shape, 2013));
    if (a.IsNameOneOf("Name")) return SameNormalizedText(shape->get(115).ToText().c_str(), v.c_str());
    // An attribute name that none of the tests above accepts is reported to the user and counts as
    // not met.
    ShowRuleError("Error Key in  Mark Shape ", "提示");
    return false;
  });
}

bool CQbxMarkPowerPoint::ShapeContainsText(const Dispatch& shape, const std::string& text) {
  // Both sides go through Stripped, so what it removes cannot make a difference. A value with
  // nothing left after stripping is found in any text.
  return Stripped(GetShapeText(shape)).find(Stripped(text)) != std::string::npos;
}

// Marks the line object the caller passes in. The member numbers belong to the line format: 113 is
// its weight here, while on a shape 113 is the locked aspect ratio.
double CQbxMarkPowerPoint::CheckLineFormat(const Dispatch& line, const CRuleScriptToken* item) {
  return WalkAttributes(m_pCurLine, item, 1.0, [&](const CRuleScriptToken& a) {
    const std::string& v = a.GetValue();
    if (a.IsNameOneOf("BackColor")) return MatchColor(line->get(100).ToObject(), v.c_str());
    if (a.IsNameOneOf("ForeColor")) return MatchColor(line->get(108).ToObject(), v.c_str());
    if (a.IsNameOneOf("BeginArrowheadLength")) return NamedValue(1016, v, MemberInt(line, 101));
    if (a.IsNameOneOf("EndArrowheadLength")) return NamedValue(1016, v, MemberInt(line, 105));
    if (a.IsNameOneOf("BeginArrowheadStyle")) return NamedValue(1015, v, MemberInt(line, 102));
    if (a.IsNameOneOf("EndArrowheadStyle")) return NamedValue(1015, v, MemberInt(line, 106));
    if (a.IsNameOneOf("BeginArrowheadWidth")) return NamedValue(1014, v, MemberInt(line, 103));
    if (a.IsNameOneOf("EndArrowheadWidth")) return NamedValue(1014, v, MemberInt(line, 107));
    if (a.IsNameOneOf("DashStyle")) return NamedValue(1013, v, MemberInt(line, 104));
    if (a.IsNameOneOf("Pattern")) return NamedValue(1005, v, MemberInt(line, 109));
    if (a.IsNameOneOf("Style")) return NamedValue(1012, v, MemberInt(line, 110));
    // Transparency uses a fixed distance and not IsNearDouble: a rule of 0.5 accepts 0.4 or 0.65
    // but not 0.75. A value that is not a number reads as 0 through atof.
    if (a.IsNameOneOf("Transparency")) return std::fabs(line->get(111).ToDouble() - std::atof(v.c_str())) < 0.2;
    if (a.IsNameOneOf("Visible")) return TruthValue(v, MemberInt(line, 112));
    if (a.IsNameOneOf("Weight")) return IsNearDouble(std::atof(v.c_str()), line->get(113).ToDouble(), 95);
    ShowRuleError("Error Foramt", "提示");
    return false;
  });
}

}  // namespace office
