/*
 * Grades the arguments of an effect command against one effect component of a clip in the project.
 * FindEffectComponent turns an effect's display name into an object number; CheckEffect is given
 * that number and looks up each argument's row in kEffectRows. The row names the project parameter
 * and how to read and compare it. The Param readers share ParamField, which cuts the value out of
 * the start keyframe; a missing parameter reads as 0 or empty text, not as an error.
 */
#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "graders/media/vostrel/prem_checks.h"
#include "graders/media/vostrel/prem_item_values.h"

namespace vostrel {
namespace {

// kInteger, kNumberByItem and kText leave the comparison to a rule item holding the argument's raw
// text; kNumber and kAngle compare the bare value in CheckEffect, within 0.0001.
enum class Kind { kInteger, kNumber, kNumberByItem, kText, kAngle };
// Positions in the items array of CheckEffect, which has to keep this order; kItemCount gives its
// size and stays last.
enum ItemIndex { kPlain, kNoneLowHigh, kBlurDimension, kBlurMethod, kQuality, kChannel, kColour, kLensType,
                 kCompositeMode, kNoneGreenBlue, kItemCount };

// argument is the rule's spelling, parameter the project's, matched exactly; BlurMethod, for one,
// reads the parameter Type. item matters only for kInteger and kNumberByItem.
struct EffectRow {
  const char* argument;
  const char* parameter;
  Kind kind;
  ItemIndex item;
};

constexpr EffectRow kEffectRows[] = {
    {"Count", "Count", Kind::kInteger, kPlain},
    {"Relief", "Relief", Kind::kNumber, kPlain},
    {"Contrast", "Contrast", Kind::kInteger, kPlain},
    {"BlendWithOriginal", "Blend With Original", Kind::kNumber, kPlain},
    {"Direction", "Direction", Kind::kAngle, kPlain},
    {"Gamma", "Gamma", Kind::kNumber, kPlain},
    {"开端", "开端", Kind::kNumber, kPlain},
    {"切掉", "切掉", Kind::kNumber, kPlain},
    {"不透明性", "不透明性", Kind::kNumber, kPlain},
    {"开始", "开始", Kind::kNumber, kPlain},
    {"滤波", "滤波", Kind::kInteger, kNoneLowHigh},
    {"仅遮罩", "仅遮罩", Kind::kText, kPlain},
    {"Lightness", "Lightness", Kind::kNumber, kPlain},
    {"Saturation", "Saturation", Kind::kNumber, kPlain},
    {"Hue", "Hue", Kind::kAngle, kPlain},
    {"PercentBlur", "Percent Blur", Kind::kInteger, kPlain},
    {"SharpenAmount", "Sharpen Amount", Kind::kInteger, kPlain},
    {"GreenBlurriness", "Green Blurriness", Kind::kNumber, kPlain},
    {"BlueBlurriness", "Blue Blurriness", Kind::kNumber, kPlain},
    {"AlphaBlurriness", "Alpha Blurriness", Kind::kNumber, kPlain},
    {"EdgeBehavior", "Edge Behavior", Kind::kText, kPlain},
    {"BlurDimensions", "Blur Dimensions", Kind::kNumberByItem, kBlurDimension},
    {"RedBlurriness", "Red Blurriness", Kind::kNumber, kPlain},
    {"Amount", "Amount", Kind::kInteger, kPlain},
    {"BlurMethod", "Type", Kind::kNumberByItem, kBlurMethod},
    {"Quality", "Quality", Kind::kInteger, kQuality},
    {"CenterX", "Center X", Kind::kNumber, kPlain},
    {"CenterY", "Center Y", Kind::kNumber, kPlain},
    {"Channel", "Channel", Kind::kInteger, kChannel},
    {"EdgeThickness", "Edge Thickness", Kind::kNumber, kPlain},
    {"LightIntensity", "Light Intensity", Kind::kNumber, kPlain},
    {"LightColor", "Light Color", Kind::kInteger, kColour},
    {"LightAngle", "Light Angle", Kind::kAngle, kPlain},
    {"去边", "去边", Kind::kInteger, kNoneGreenBlue},
    {"颜色", "颜色", Kind::kInteger, kColour},
    {"类似", "类似", Kind::kNumber, kPlain},
    {"混合", "混合", Kind::kNumber, kPlain},
    {"LensType", "Lens Type", Kind::kInteger, kLensType},
    {"Brightness", "Brightness", Kind::kInteger, kLensType},
    {"VerticalBlocks", "Vertical Blocks", Kind::kInteger, kPlain},
    {"HorizontalBlocks", "Horizontal Blocks", Kind::kInteger, kPlain},
    {"FillColor", "Fill Color", Kind::kInteger, kColour},
    {"ClipTop", "Clip Top", Kind::kInteger, kPlain},
    {"ClipLeft", "Clip Left", Kind::kInteger, kPlain},
    {"ClipRight", "Clip Right", Kind::kInteger, kPlain},
    {"ClipBottom", "Clip Bottom", Kind::kInteger, kPlain},
    {"EchoTime", "Echo Time (seconds)", Kind::kNumber, kPlain},
    {"NumberOfEchoes", "Number Of Echoes", Kind::kInteger, kPlain},
    {"StartingIntensity", "Starting Intensity", Kind::kNumber, kPlain},
    {"Decay", "Decay", Kind::kNumber, kPlain},
    {"EchoOperator", "Echo Operator", Kind::kInteger, kCompositeMode},
    {"Level", "Level", Kind::kInteger, kPlain},
};

// The second comma-separated field of the parameter's StartKeyframe; false
// when the parameter is missing or its first field is empty.
bool ParamField(const CPremProject& project, const std::string& name, int component, std::string* field) {
  if (project.ChildCount() < component) return false;
  CXmlNode params;
  if (!CPremProject::SelectGrandchild(project.Object(component), "Component", "Params", &params)) return false;
  for (XmlNodeRef entry : params.GetChildren()) {
    // Params holds only references; the object each one leads to carries Name and StartKeyframe.
    const CXmlNode p = project.Object(CPremProject::RefAt(CXmlNode(entry), 1));
    if (CPremProject::PathText(p, {"Name"}) != name) continue;
    const std::string keyframe = CPremProject::PathText(p, {"StartKeyframe"});
    const size_t first = keyframe.find(',');
    if (first == std::string::npos || first == 0) return false;
    // In "0,5.5,0" the commas are at 1 and 5, which gives "5.5"; without a second comma the field
    // runs to the end.
    const size_t second = keyframe.find(',', first + 1);
    *field = keyframe.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    return true;
  }
  return false;
}

// Leading decimal digits (after an optional sign) as a 64-bit integer.
long long LeadingInteger(const std::string& text) {
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  return v;
}

// A value's number as the long form of the rule item reads both sides when
// they fit 32 bits; wider numbers (the colours) compare as exact doubles.
bool CompareInteger(CQbxMarkRuleItemValue& item, long long actual) {
  // A colour such as 966859414961920 does not survive a cast to int32_t, so it goes to the double
  // comparison. The wanted number is tested too: a wide one sends even a small actual value there.
  if (actual >= INT32_MIN && actual <= INT32_MAX) {
    const double wanted = item.TextToDouble(item.GetRealValueString().c_str());
    if (std::fabs(wanted) <= INT32_MAX) return item.Compare(static_cast<int32_t>(actual));
  }
  return item.Compare(static_cast<double>(actual));
}

}  // namespace

// Follows two references: the clip's ComponentOwner leads to a chain object, and the chain lists
// the components. The first one with the name wins. *component is written only when 1 is returned,
// so the caller must test the result first.
int FindEffectComponent(const CPremProject& project, int clipObject, const std::string& mode, int* component) {
  CXmlNode owner, list;
  if (!CPremProject::SelectGrandchild(project.Object(clipObject), "ClipTrackItem", "ComponentOwner", &owner))
    return -1;
  const CXmlNode chainRef(owner.SelectSingleNode("Components"));
  if (!CPremProject::SelectGrandchild(project.Object(CPremProject::RefAt(chainRef, 0)), "ComponentChain",
                                      "Components", &list))
    return -1;
  for (XmlNodeRef entry : list.GetChildren()) {
    const int k = CPremProject::RefAt(CXmlNode(entry), 1);
    // Only the project's name loses its blanks, so mode must be written without them; letter case
    // counts.
    if (WithoutFullWidthBlanks(CPremProject::PathText(project.Object(k), {"Component", "DisplayName"})) == mode) {
      *component = k;
      return 1;
    }
  }
  return 0;
}

// Reads the digits that follow the first five bytes of the field: "abcde 12.5" starts at the
// blank, skips it, takes the run "12.5" and gives 12. A field of five bytes or fewer, or a run
// that starts with a sign or letter, gives 0, the same as a missing parameter.
long long ParamInteger(const CPremProject& project, const std::string& name, int component) {
  std::string field;
  if (!ParamField(project, name, component, &field)) return 0;
  size_t i = std::min<size_t>(5, field.size());
  while (i < field.size() && std::isspace(static_cast<unsigned char>(field[i]))) ++i;
  size_t end = i;
  while (end < field.size() && !std::isspace(static_cast<unsigned char>(field[end]))) ++end;
  const std::string run = field.substr(i, end - i);
  size_t digits = 0;
  while (digits < run.size() && std::isdigit(static_cast<unsigned char>(run[digits]))) ++digits;
  // Eighteen digits fit a 64-bit integer, so the conversion cannot overflow; further digits are
  // cut off.
  return digits ? LeadingInteger(run.substr(0, std::min<size_t>(digits, 18))) : 0;
}

std::string ParamText(const CPremProject& project, const std::string& name, int component) {
  std::string field;
  return ParamField(project, name, component, &field) ? field : std::string();
}

double ParamDouble(const CPremProject& project, const std::string& name, int component) {
  std::string field;
  return ParamField(project, name, component, &field) ? TextNumber(field) : 0.0;
}

double CheckEffect(const CheckContext& c, int component) {
  int n = 0;
  // Beyond this line n is at least 1, so the division at the end cannot be by zero.
  if (double early; !CountArguments(c, &n, &early)) return early;
  int hits = 0;
  for (int k = 1; k <= n; ++k) {
    const CRuleScriptToken* arg = c.line.GetArgument(c.command, k);
    // An empty value is a miss, not an error: it still counts in n.
    if (!arg || arg->GetValue().empty()) continue;
    const EffectRow* row = nullptr;
    for (const EffectRow& r : kEffectRows)
      if (arg->IsNameOneOf(r.argument)) {
        row = &r;
        break;
      }
    if (!row) continue;
    CQbxMarkRuleItemValue plain;
    CPremNoneLowHighItemValue noneLowHigh;
    CBlurDimensionItemValue blurDimension;
    CBlurMethodItemValue blurMethod;
    CPremQualityItemValue quality;
    CPremChannelItemValue channel;
    CPremColourItemValue colour;
    CLensTypeItemValue lensType;
    CCompositeModeItemValue compositeMode;
    CNoneGreenBlueItemValue noneGreenBlue;
    CQbxMarkRuleItemValue* items[kItemCount] = {&plain,   &noneLowHigh, &blurDimension, &blurMethod,    &quality,
                                                &channel, &colour,      &lensType,      &compositeMode, &noneGreenBlue};
    // The raw text keeps the name and the operator, so Count>=2 is compared as a bound. All items
    // are filled because the row picks its one by index afterwards.
    for (CQbxMarkRuleItemValue* item : items) item->SetItem(arg->GetRawText().c_str());
    CQbxMarkRuleItemValue& item = *items[row->item];
    const std::string value = arg->GetValue();
    bool hit = false;
    switch (row->kind) {
      case Kind::kInteger:
        hit = CompareInteger(item, ParamInteger(c.project, row->parameter, component));
        break;
      case Kind::kNumber:
        // The operator plays no part here, only the distance: 5.001 against 5 differs by 0.001 and
        // misses.
        hit = std::fabs(TextNumber(value) - ParamDouble(c.project, row->parameter, component)) < 0.0001;
        break;
      case Kind::kNumberByItem:
        hit = item.Compare(ParamDouble(c.project, row->parameter, component));
        break;
      case Kind::kText:
        hit = plain.Compare(ParamText(c.project, row->parameter, component).c_str());
        break;
      case Kind::kAngle: {
        // Whole turns, "×", degrees; without the sign the whole value is turns.
        const size_t times = value.find("×");
        // "1×30" gives 360 + 30 = 390 degrees, while "390" means 390 turns, or 140400 degrees.
        const double turns = TextNumber(value.substr(0, times));
        const double degrees = times == std::string::npos ? 0.0 : TextNumber(value.substr(times + std::string("×").size()));
        hit = std::fabs(turns * 360 + degrees - ParamDouble(c.project, row->parameter, component)) < 0.0001;
        break;
      }
    }
    hits += hit;
  }
  // Three hits among eight arguments give 0.375.
  return static_cast<double>(hits) / n;
}

}  // namespace vostrel
