// Table, text frame, text range, master text and word-art items.
#include <cstdlib>
#include <optional>

#include "graders/office/base/cell_address.h"
#include "graders/office/base/value_conversions.h"
#include "graders/office/pravell/item_values.h"
#include "graders/office/pravell/powerpoint_marker.h"
#include "graders/office/pravell/ppt_const_table.h"
#include "platform/automation/error.h"

namespace office {
namespace {

using foundation::CRuleScriptToken;
using platform::automation::Variant;

// Member numbers by the object they belong to, which the prefix of each name tells. Numbers repeat
// between objects: 2003 is a table's columns, a cell's shape, a font's colour and a paragraph's
// alignment. A constant is therefore valid only on its own kind of object.
enum : int32_t {
  kCount = 11, kTableColumns = 2003, kTableRows = 2004, kTableCell = 2005, kCellShape = 2003,
  kShapeTextFrame = 121, kFrameTextRange = 2004, kRangeFont = 2022, kRangeParagraphFormat = 2023,
  kFontColor = 2003, kFontBold = 2004, kFontItalic = 2005, kFontSize = 2014, kFontName = 2015, kFontNameAscii = 2017,
  kParagraphAlignment = 2003,
};


}  // namespace

// Marks m_Table, which must be set before the call. An attribute is either a size, compared with
// the count of the columns or rows collection, or a cell address whose value is the text expected
// in that cell.
double CQbxMarkPowerPoint::CheckTableText(const CRuleScriptToken* item) {
  return WalkAttributes(
      m_pCurLine, item, 1.0,
      [&](const CRuleScriptToken& a) {
        const std::string& v = a.GetValue();
        if (a.IsNameOneOf("Columns", "Cols")) return ExactInteger(v, MemberInt(m_Table->get(kTableColumns).ToObject(), kCount));
        if (a.IsNameOneOf("Rows")) return ExactInteger(v, MemberInt(m_Table->get(kTableRows).ToObject(), kCount));
        CCellAddress cell;
        // Any name other than the size keywords must be a cell address. The keywords are tested
        // first, so they never reach the address parser; a name that does not parse is shown to
        // the user and counts as not met.
        if (!cell.Parse(a.GetName().c_str()) || cell.IsInvalid()) {
          ShowRuleError(a.GetName().c_str(), "错误的KEY");
          return false;
        }
        // The table's cell call takes the row first and the column second, the reverse of the
        // letter-then-number order of an address such as B3. The text does not hang on the cell
        // itself but on the shape inside it, hence the extra step before GetShapeText.
        Dispatch shape = m_Table
                             ->call(kTableCell, {Variant(int32_t{cell.GetRow()}), Variant(int32_t{cell.GetColumn()})})
                             .ToObject()
                             ->get(kCellShape)
                             .ToObject();
        return SameNormalizedText(GetShapeText(shape).c_str(), v.c_str());
      },
      true);
}

// Marks the text frame already held in m_TextFrame. Unlike the other checks here, an unknown
// attribute name is not reported; it simply counts as not met.
double CQbxMarkPowerPoint::CheckTextFrame(const CRuleScriptToken* item) {
  const Dispatch& frame = m_TextFrame;
  return WalkAttributes(
      m_pCurLine, item, 1.0,
      [&](const CRuleScriptToken& a) {
        const std::string& v = a.GetValue();
        if (a.IsNameOneOf("AutoSize")) return NamedValue(4017, v, MemberInt(frame, 2008));
        if (a.IsNameOneOf("HorizontalAnchor")) return NamedValue(1018, v, MemberInt(frame, 2006));
        // The margins take the rule's number as it stands, without the length conversion that a
        // shape's height and width go through, so it has to be in the unit the frame reports,
        // which is points.
        if (a.IsNameOneOf("MarginBottom")) return IsNearDouble(std::atof(v.c_str()), MemberReal(frame, 100), 98);
        if (a.IsNameOneOf("MarginLeft")) return IsNearDouble(std::atof(v.c_str()), MemberReal(frame, 101), 98);
        if (a.IsNameOneOf("MarginRight")) return IsNearDouble(std::atof(v.c_str()), MemberReal(frame, 102), 98);
        if (a.IsNameOneOf("MarginTop")) return IsNearDouble(std::atof(v.c_str()), MemberReal(frame, 103), 98);
        if (a.IsNameOneOf("Orientation")) return NamedValue(1019, v, MemberInt(frame, 104));
        if (a.IsNameOneOf("VerticalAnchor")) return NamedValue(1017, v, MemberInt(frame, 2007));
        if (a.IsNameOneOf("WordWrap")) return TruthValue(v, MemberInt(frame, 2009));
        return false;
      },
      true);
}

namespace {

// The text-range attributes shared by TextRange and MasterSlideText;
// nullopt for a name outside them.
std::optional<bool> RangeAttribute(CQbxMarkPowerPoint& marker, const Dispatch& range, const Dispatch& font,
                                   const CRuleScriptToken& a) {
  // The result has three states that callers must keep apart: no value means the name is not
  // handled here and may be tried elsewhere, while a contained false means the name is known and
  // the attribute is not met.
  const std::string& v = a.GetValue();
  if (a.IsNameOneOf("FontBold")) return TruthValue(v, MemberInt(font, kFontBold));
  if (a.IsNameOneOf("FontItalic")) return TruthValue(v, MemberInt(font, kFontItalic));
  if (a.IsNameOneOf("FontName")) return SameNormalizedText(MemberText(font, kFontName).c_str(), v.c_str());
  if (a.IsNameOneOf("FontColor")) {
    // The font may be empty, because CheckTextRange carries on without one. The colour is read
    // directly through the handle, so an empty one is turned into an automation error here before
    // it is dereferenced.
    if (!font) throw platform::automation::Error(platform::automation::kErrorException, "no font");
    return marker.MatchColor(font->get(kFontColor).ToObject(), v.c_str());
  }
  // The rule's size is converted to points first, since the font reports its size in points.
  if (a.IsNameOneOf("FontSize")) return IsNearDouble(ChineseFontSizeToPoints(v.c_str()), MemberReal(font, kFontSize), 98);
  if (a.IsNameOneOf("Alignment"))
    return NamedValue(4019, v, MemberInt(range->get(kRangeParagraphFormat).ToObject(), kParagraphAlignment));
  return std::nullopt;
}

}  // namespace

double CQbxMarkPowerPoint::CheckTextRange(const CRuleScriptToken* item) {
  // An item without attributes gets the full share before any automation object is touched.
  if (ArgumentCount(m_pCurLine, item) <= 0) return 1.0;
  const Dispatch range = m_TextRange;
  Dispatch font;
  try {
    // A failure here is swallowed and leaves the font empty, so that the attributes which do not
    // need it can still earn their marks.
    font = range->get(kRangeFont).ToObject();
  } catch (const platform::automation::Error&) {
  }
  return WalkAttributes(
      m_pCurLine, item, 1.0,
      [&](const CRuleScriptToken& a) {
        if (std::optional<bool> met = RangeAttribute(*this, range, font, a)) return *met;
        ShowRuleError("Error TextRange  Rule", "提示");
        return false;
      },
      true);
}

// Does for a shape of the master what CheckTextRange does for m_TextRange, but fetches the range
// from the shape itself, through its text frame. It accepts the shared attributes and, in
// addition, NameAscii.
double CQbxMarkPowerPoint::CheckMasterSlideText(const Dispatch& shape, const CRuleScriptToken* item) {
  if (ArgumentCount(m_pCurLine, item) <= 0) return 1.0;
  Dispatch range, font;
  try {
    range = shape->get(kShapeTextFrame).ToObject()->get(kFrameTextRange).ToObject();
    font = range->get(kRangeFont).ToObject();
  } catch (const platform::automation::Error&) {
    // Here an unreadable frame, range or font costs the whole item, whereas CheckTextRange goes on
    // without a font.
    return 0.0;
  }
  return WalkAttributes(m_pCurLine, item, 1.0, [&](const CRuleScriptToken& a) {
    // The test is for the presence of an answer, not for its truth: a shared attribute that is not
    // met returns false at once and does not fall through to the error message.
    if (std::optional<bool> met = RangeAttribute(*this, range, font, a)) return *met;
    if (a.IsNameOneOf("NameAscii")) {
      const std::string name = MemberText(font, kFontNameAscii);
      // The raw attribute text is passed on, not just the value, so the rule's own operator
      // decides the comparison. FontName, by contrast, is a plain text match.
      return MakePptRuleItem(PptValueNames::kPlain, a.GetRawText().c_str()).Compare(name.c_str());
    }
    ShowRuleError("Error TextRange  Rule", "提示");
    return false;
  });
}

// Marks the word-art settings of the effect object passed in. Its member numbers are separate from
// those of a font: bold is 101 here and 2004 there, so RangeAttribute cannot be reused although
// several attribute names are the same.
double CQbxMarkPowerPoint::CheckTextEffect(const Dispatch& effect, const CRuleScriptToken* item) {
  return WalkAttributes(m_pCurLine, item, 0.0, [&](const CRuleScriptToken& a) {
    const std::string& v = a.GetValue();
    if (a.IsNameOneOf("FontBold")) return TruthValue(v, MemberInt(effect, 101));
    if (a.IsNameOneOf("FontItalic")) return TruthValue(v, MemberInt(effect, 102));
    if (a.IsNameOneOf("NormalizedHeight")) return TruthValue(v, MemberInt(effect, 106));
    if (a.IsNameOneOf("Text")) return SameNormalizedText(MemberText(effect, 110).c_str(), v.c_str());
    if (a.IsNameOneOf("FontName")) return SameNormalizedText(MemberText(effect, 103).c_str(), v.c_str());
    if (a.IsNameOneOf("FontSize")) return IsNearDouble(ChineseFontSizeToPoints(v.c_str()), MemberReal(effect, 104), 98);
    // The preset is compared as an integer, so a rule gives its number; no name table is
    // consulted.
    if (a.IsNameOneOf("PresetTextEffect")) return ExactInteger(v, MemberInt(effect, 108));
    ShowRuleError("Error TextEffectFormat Attr", "提示");
    return false;
  });
}

}  // namespace office
