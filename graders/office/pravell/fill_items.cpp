// Fill, background and colour items: the colour rule shared by every colour
// attribute, shape fills and the slide and master backgrounds (with the
// web export that FileCheck measures).
#include <cmath>
#include <cstdlib>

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

constexpr char kExportName[] = "PPTSAVE";
// FileCheck skips this text with a literal 6, its length, when it reads the size, so a separator
// of another length needs that number changed too.
constexpr char kFileCheckSeparator[] = "HALDEN";
constexpr int32_t kFormatHtml = 12;


std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

}  // namespace

// A colour of scheme type (2) is first compared by its scheme name. If that fails, or for other
// types, a name known to group 4013 is replaced by its text; text beginning with "RGB:" then goes
// to ParseRgbText and other text is read as a decimal number, so "255" matches a colour whose
// value is 255. A null argument or a failed call is no match.
bool CQbxMarkPowerPoint::MatchColor(const Dispatch& color, const char* value) {
  if (!color || !value) return false;
  try {
    if (MemberInt(color, 101) == 2 && NamedValue(4000, value, MemberInt(color, 2003))) return true;
    std::string text = value;
    if (const char* rgb = CPptConstTable(4013).GetValueText(value)) text = rgb;
    int32_t number = text.size() >= 4 && platform::text::EqualsNoCase(std::string_view(text).substr(0, 4), "RGB:")
                         ? ParseRgbText(text.c_str())
                         : static_cast<int32_t>(std::atol(text.c_str()));
    return number == MemberInt(color, 0);
  } catch (const platform::automation::Error&) {
    return false;
  }
}

double CQbxMarkPowerPoint::CheckFill(const Dispatch& fill, const CRuleScriptToken* item, bool master) {
  return WalkAttributes(m_pCurLine, item, 1.0,
                        [&](const CRuleScriptToken& a) { return FillAttribute(fill, a, master); });
}

// Shape fills and the slide and master backgrounds share these rules; master changes just the way
// TextureName is compared. A null fill meets no attribute.
bool CQbxMarkPowerPoint::FillAttribute(const Dispatch& fill, const CRuleScriptToken& a, bool master) {
    const std::string& v = a.GetValue();
    if (!fill) return false;
    if (a.IsNameOneOf("BackColor")) return MatchColor(fill->get(100).ToObject(), v.c_str());
    if (a.IsNameOneOf("ForeColor")) return MatchColor(fill->get(101).ToObject(), v.c_str());
    if (a.IsNameOneOf("GradientColorType")) return NamedValue(1002, v, MemberInt(fill, 102));
    if (a.IsNameOneOf("GradientDegree")) return IsNearDouble(std::atof(v.c_str()), fill->get(103).ToDouble(), 80);
    if (a.IsNameOneOf("GradientStyle")) return NamedValue(1003, v, MemberInt(fill, 104));
    if (a.IsNameOneOf("GradientVariant")) return ExactInteger(v, MemberInt(fill, 105));
    if (a.IsNameOneOf("Pattern")) return NamedValue(1005, v, MemberInt(fill, 106));
    if (a.IsNameOneOf("PresetGradientType")) return NamedValue(1011, v, MemberInt(fill, 107));
    if (a.IsNameOneOf("PresetTexture")) return NamedValue(1004, v, MemberInt(fill, 108));
    if (a.IsNameOneOf("TextureName")) {
      // With master the whole text is compared. Otherwise a folder in the actual name is cut off,
      // so "C:\Pic\oak.jpg" matches "OAK.JPG". The rule's value is not cut and has to be a bare
      // name.
      std::string actual = Stripped(fill->get(109).ToText());
      if (master) return SameNormalizedText(actual.c_str(), v.c_str());
      size_t slash = actual.rfind('\\');
      if (slash != std::string::npos) actual = actual.substr(slash + 1);
      return Upper(actual) == Upper(Stripped(v));
    }
    if (a.IsNameOneOf("TextureType")) return NamedValue(1006, v, MemberInt(fill, 110));
    // For a written 0.5, an actual 0.65 passes and 0.75 does not.
    if (a.IsNameOneOf("Transparency")) return std::fabs(fill->get(111).ToDouble() - std::atof(v.c_str())) < 0.2;
    if (a.IsNameOneOf("Type")) return NamedValue(1007, v, MemberInt(fill, 112));
    if (a.IsNameOneOf("Visible")) return TruthValue(v, MemberInt(fill, 113));
    ShowRuleError("Error Foramt", "提示");
    return false;
}

// Handles the attributes that belong to the slide itself and passes other names on to
// FillAttribute, which also reports unknown ones. The fill is read before the walk, so a failure
// there ends the line instead of giving a share.
double CQbxMarkPowerPoint::CheckSlideBackground(const Dispatch& slide, const CRuleScriptToken* item) {
  Dispatch fill = slide->get(2007).ToObject()->get(107).ToObject();
  return WalkAttributes(m_pCurLine, item, 1.0, [&](const CRuleScriptToken& a) {
    const std::string& v = a.GetValue();
    if (a.IsNameOneOf("FollowMasterBackground")) return TruthValue(v, MemberInt(slide, 2021));
    if (a.IsNameOneOf("DisplayMasterShapes")) return NamedValue(4004, v, MemberInt(slide, 2020));
    if (a.IsNameOneOf("Layout")) return NamedValue(4004, v, MemberInt(slide, 2014));
    if (a.IsNameOneOf("FileCheck")) {
      std::string folder = m_AnswerFolder;
      if (folder.empty() || folder.back() != '\\') folder += '\\';
      // The export has to come before the read below, since it writes the files that are measured.
      // It runs again for each FileCheck attribute.
      m_Presentation->call(2036, {Variant(folder + kExportName), Variant(kFormatHtml), Variant(int32_t{0})});
      // With "a.gif", the separator and "1500", the name is "a.gif" and the size 1500, so 1301 to
      // 1699 bytes pass. Without the separator the whole value is the name and the size is 0.
      size_t cut = v.find(kFileCheckSeparator);
      std::string name = v.substr(0, cut);
      long size = cut == std::string::npos ? 0 : std::atol(v.c_str() + cut + 6);
      std::string bytes;
      if (!platform::fs::ReadWholeFile(folder + kExportName + ".files\\" + name, bytes)) return false;
      return std::labs(static_cast<long>(bytes.size()) - size) < 200;
    }
    return FillAttribute(fill, a, false);
  });
}

// A failed read leaves fill null instead of ending the line: written attributes then count as
// unmet, while an item without attributes still scores 1.0.
double CQbxMarkPowerPoint::CheckMasterBackground(const Dispatch& master, const CRuleScriptToken* item) {
  Dispatch fill;
  try {
    fill = master->get(2006).ToObject()->get(107).ToObject();
  } catch (const platform::automation::Error&) {
  }
  return CheckFill(fill, item, true);
}

}  // namespace office
