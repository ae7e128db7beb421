// Shape items: finding a shape by its index or attributes and the shape
// attributes themselves.
#include <cmath>
#include <cstdlib>

#include "graders/office/base/value_conversions.h"
#include "graders/office/pravell/item_values.h"
#include "graders/office/pravell/powerpoint_marker.h"
#include "graders/office/pravell/ppt_const_table.h"
#include "platform/automation/error.h"

namespace office {
namespace {

using foundation::CRuleScriptToken;
using platform::automation::Variant;

int32_t Int(const Dispatch& object, int32_t id) { return object->get(id).ToInt32(); }

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

}  // namespace

int CQbxMarkPowerPoint::FindShape(const CRuleScriptToken* designator) {
  int i = GetIndexArgument(designator);
  try {
    if (i != -1) {
      if (i == 0) return -1;
      if (m_RangeType == 8 || m_Shapes->get(2).ToInt32() >= i) return i;
      ShowRuleError("the shape not exist!", "提示");
      return -1;
    }
    const Dispatch& shapes = m_RangeType == 8 ? m_GroupItems : m_Shapes;
    const int n = shapes->get(2).ToInt32();
    for (int k = 1; k <= n; ++k)
      if (CheckShape(shapes->get(0, {Variant(int32_t{k})}).ToObject(), designator) > 0.99) return k;
  } catch (const platform::automation::Error&) {
  }
  return -1;
}

double CQbxMarkPowerPoint::CheckShape(const Dispatch& shape, const CRuleScriptToken* item) {
  return WalkAttributes(m_pCurLine, item, 1.0, [&](const CRuleScriptToken& a) {
    const std::string& v = a.GetValue();
    if (a.IsNameOneOf("AlternativeText")) return SameNormalizedText(shape->get(131).ToText().c_str(), v.c_str());
    if (a.IsNameOneOf("AutoShapeType")) return NamedValue(1010, v, Int(shape, 101));
    if (a.IsNameOneOf("BlackWhiteMode")) return NamedValue(1009, v, Int(shape, 102));
    if (a.IsNameOneOf("ConnectionSiteCount")) return ExactInteger(v, Int(shape, 104));
    if (a.IsNameOneOf("Connector")) return TruthValue(v, Int(shape, 105));
    if (a.IsNameOneOf("HasTable")) return TruthValue(v, Int(shape, 2016));
    if (a.IsNameOneOf("HasTextFrame")) return TruthValue(v, Int(shape, 2014));
    if (a.IsNameOneOf("HorizontalFlip")) return TruthValue(v, Int(shape, 110));
    if (a.IsNameOneOf("IncludeText")) {
      m_IncludeText = v;
      m_bIncludeText = 1;
      return Stripped(GetShapeText(shape)).find(Stripped(v)) != std::string::npos;
    }
    if (a.IsNameOneOf("Text")) return Upper(Stripped(GetShapeText(shape))) == Upper(Stripped(v));
    if (a.IsNameOneOf("Rotation")) return IsNearDouble(std::atof(v.c_str()), shape->get(117).ToDouble(), 98);
    if (a.IsNameOneOf("Type")) return NamedValue(1010, v, Int(shape, 124));
    if (a.IsNameOneOf("LockAspectRatio")) return TruthValue(v, Int(shape, 113));
    if (a.IsNameOneOf("MediaType")) return NamedValue(4016, v, Int(shape, 2013));
    if (a.IsNameOneOf("Name")) return SameNormalizedText(shape->get(115).ToText().c_str(), v.c_str());
    ShowRuleError("Error Key in  Mark Shape ", "提示");
    return false;
  });
}

double CQbxMarkPowerPoint::CheckLineFormat(const Dispatch& line, const CRuleScriptToken* item) {
  return WalkAttributes(m_pCurLine, item, 1.0, [&](const CRuleScriptToken& a) {
    const std::string& v = a.GetValue();
    if (a.IsNameOneOf("BackColor")) return MatchColor(line->get(100).ToObject(), v.c_str());
    if (a.IsNameOneOf("ForeColor")) return MatchColor(line->get(108).ToObject(), v.c_str());
    if (a.IsNameOneOf("BeginArrowheadLength")) return NamedValue(1016, v, Int(line, 101));
    if (a.IsNameOneOf("EndArrowheadLength")) return NamedValue(1016, v, Int(line, 105));
    if (a.IsNameOneOf("BeginArrowheadStyle")) return NamedValue(1015, v, Int(line, 102));
    if (a.IsNameOneOf("EndArrowheadStyle")) return NamedValue(1015, v, Int(line, 106));
    if (a.IsNameOneOf("BeginArrowheadWidth")) return NamedValue(1014, v, Int(line, 103));
    if (a.IsNameOneOf("EndArrowheadWidth")) return NamedValue(1014, v, Int(line, 107));
    if (a.IsNameOneOf("DashStyle")) return NamedValue(1013, v, Int(line, 104));
    if (a.IsNameOneOf("Pattern")) return NamedValue(1005, v, Int(line, 109));
    if (a.IsNameOneOf("Style")) return NamedValue(1012, v, Int(line, 110));
    if (a.IsNameOneOf("Transparency")) return std::fabs(line->get(111).ToDouble() - std::atof(v.c_str())) < 0.2;
    if (a.IsNameOneOf("Visible")) return TruthValue(v, Int(line, 112));
    if (a.IsNameOneOf("Weight")) return IsNearDouble(std::atof(v.c_str()), line->get(113).ToDouble(), 95);
    ShowRuleError("Error Foramt", "提示");
    return false;
  });
}

}  // namespace office
