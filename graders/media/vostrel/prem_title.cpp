/*
 * Loads a title file as an XML tree and scores rule arguments against it; a separate function
 * scores a caption clip's timing against a source clip. LoadTitleFile has to run first, because
 * the readers walk down from m_Root. CheckTitle sends each argument to the text, number or colour
 * reader and returns hits divided by the argument count. m_SmallCaps carries state from one
 * argument to a later one, so argument order matters.
 */
#include "graders/media/vostrel/prem_title.h"

#include <cmath>

#include "graders/media/vostrel/prem_item_values.h"
#include "platform/fs/fs.h"

namespace vostrel {

using P = CPremProject;

bool CPremTitle::LoadTitleFile(const std::string& path) {
  // Cleared before the checks, so that no failing return leaves a node of the earlier title
  // behind.
  m_Root = CXmlNode();
  if (!platform::fs::Exists(path) || !m_Document.Load(path.c_str())) return false;
  m_Root = CXmlNode(m_Document.GetRootElement());
  return m_Root.IsValid();
}

CXmlNode CPremTitle::Layout() const { return P::Path(m_Root, {"InscriberLayouts", "Layout"}); }

CXmlNode CPremTitle::TextLine() const {
  return P::Path(Layout(), {"Layers", "Layer", "TextPage", "TextChain", "TextLine"});
}

// Joins two parts of the layout by style: the text at attribute index 2 of the character
// attributes must equal the text at index 0 of a description. The first match wins; without one
// the node is empty.
CXmlNode CPremTitle::TypeSpec() const {
  const CXmlNode attributes =
      P::Path(TextLine(), {"RunLengthEncodedCharacterAttributes", "CharacterAttributes"});
  const std::string style = attributes.GetAttributeText(2);
  const CXmlNode descriptions = P::Path(Layout(), {"TextDescriptions"});
  for (XmlNodeRef d : descriptions.GetChildren())
    if (CXmlNode(d).GetAttributeText(0) == style) return P::Path(CXmlNode(d), {"TypeSpec"});
  return CXmlNode();
}

// Ignores the text line's style, so in a title with several descriptions this may be a different
// one from TypeSpec's.
CXmlNode CPremTitle::FirstTypeSpec() const {
  const CXmlNode descriptions = P::Path(Layout(), {"TextDescriptions"});
  return P::Path(CXmlNode(descriptions.GetChild(0)), {"TypeSpec"});
}

std::string CPremTitle::TitleText(const std::string& n) {
  if (n == "字符串") return P::PathText(TextLine(), {"TRString"});
  if (n == "文字对齐方式") return P::PathText(TextLine(), {"Alignment"});
  if (n == "垂直文字") return P::PathText(TextLine(), {"BaseProperties", "verticalText"});
  if (n == "大写字母") {
    // Set whatever the file says, even "false": it records that the rule asked. TitleNumber gives
    // 0.0 for 大写字母尺寸 until then, so a rule must name 大写字母 first.
    m_SmallCaps = true;
    return P::PathText(TypeSpec(), {"txSCapsOn"});
  }
  if (n == "下划线") return P::PathText(TypeSpec(), {"txUnderline"});
  if (n == "字体") return P::PathText(TypeSpec(), {"fifullName"});
  return {};
}

double CPremTitle::TitleNumber(const std::string& n) const {
  if (n == "字幕类型") return TextNumber(P::PathText(Layout(), {"LayoutEffectInfo", "EffectType"}));
  if (n == "倾斜") return TextNumber(P::PathText(FirstTypeSpec(), {"txSlant"}));
  if (n == "字体大小") return TextNumber(P::PathText(FirstTypeSpec(), {"txHeight"}));
  if (n == "大写字母尺寸") return m_SmallCaps ? TextNumber(P::PathText(FirstTypeSpec(), {"txSCaps"})) : 0.0;
  // The file holds a fraction and rules use percent: 0.5 becomes 50, which meets 透明==50.
  if (n == "透明") return TextNumber(P::PathText(Layout(), {"Layers", "Layer", "MergeGroups", "Group", "opacity"})) * 100;
  return 0.0;
}

// Follows a reference in two steps: the shader list entry marked "15" names a shader, and the
// shader with that cReference holds the colour. Red, green and blue are joined as "255,0,0" and
// looked up as 鲜红色. Neither loop stops at a match, so the last one counts.
std::string CPremTitle::TitleFillColour() const {
  std::string shader;
  const CXmlNode shaderList = P::Path(Layout(), {"Styles", "Style", "ShaderList"});
  for (XmlNodeRef e : shaderList.GetChildren()) {
    const CXmlNode entry(e);
    if (entry.GetAttributeText(0) == "15") shader = P::PathText(entry, {"shaderRef"});
  }
  std::string name;
  const CXmlNode shaders = P::Path(Layout(), {"Shaders"});
  for (XmlNodeRef e : shaders.GetChildren()) {
    const CXmlNode entry(e);
    if (P::PathText(entry, {"cReference"}) != shader) continue;
    const CXmlNode colour(entry.GetChild(13));
    const std::string rgb = P::PathText(colour, {"red"}) + "," + P::PathText(colour, {"green"}) + "," +
                            P::PathText(colour, {"blue"});
    const char* found = PremColourName(rgb.c_str());
    // A colour outside the table does not erase a name found earlier; if none is known, the result
    // stays empty.
    if (*found) name = found;
  }
  return name;
}

double CPremTitle::CheckTitle(const CheckContext& c) {
  int n = 0;
  if (double early; !CountArguments(c, &n, &early)) return early;
  int hits = 0;
  for (int k = 1; k <= n; ++k) {
    const CRuleScriptToken* arg = c.line.GetArgument(c.command, k);
    // A missing argument scores nothing but still counts in n.
    if (!arg) continue;
    CQbxMarkRuleItemValue plain;
    CTitleTypeItemValue titleType;
    plain.SetItem(arg->GetRawText().c_str());
    titleType.SetItem(arg->GetRawText().c_str());
    const std::string name = arg->GetName();
    bool hit = false;
    if (arg->IsNameOneOf("字符串")) {
      // A wrong text forfeits the whole check, including hits already counted; other mismatches
      // cost only their own share.
      if (!plain.Compare(TitleText("字符串").c_str())) return 0.0;
      hit = true;
    } else if (arg->IsNameOneOf("字幕类型")) {
      hit = titleType.Compare(TitleNumber("字幕类型"));
    } else if (arg->IsNameOneOf("文字对齐方式", "垂直文字", "大写字母", "下划线", "字体")) {
      hit = plain.Compare(TitleText(name).c_str());
    } else if (arg->IsNameOneOf("倾斜")) {
      // Compares the values directly with a small tolerance, since decimal fractions such as 0.2
      // are not exact in binary.
      hit = std::fabs(TextNumber(arg->GetValue()) - TitleNumber("倾斜")) < 0.00001;
    } else if (arg->IsNameOneOf("字体大小", "大写字母尺寸", "透明")) {
      hit = plain.Compare(TitleNumber(name));
    } else if (arg->IsNameOneOf("填充颜色")) {
      hit = plain.Compare(TitleFillColour().c_str());
    }
    hits += hit;
  }
  return static_cast<double>(hits) / n;
}

double CheckCaptionPlacement(const CheckContext& c, const VideoClipRecord& cc, const VideoClipRecord& cs, int p) {
  int n = 0;
  if (double early; !CountArguments(c, &n, &early)) return early;
  // Arguments that have no meaning for p are taken out of the divisor: with p 2, a rule giving
  // both times is scored on StartRelativeTime alone. Arguments with other names stay in and count
  // as misses.
  int divisor = n;
  int hits = 0;
  for (int k = 1; k <= n; ++k) {
    const CRuleScriptToken* arg = c.line.GetArgument(c.command, k);
    if (!arg) continue;
    CQbxMarkRuleItemValue item;
    item.SetItem(arg->GetRawText().c_str());
    auto frames = [](double ticks) { return ticks * kTickToFrame; };
    if (arg->IsNameOneOf("StartRelativeTime")) {
      // For a source ending at frame 200 and a caption starting at frame 205 this compares 5.
      if (p == 2) hits += item.Compare(frames(cc.start - cs.end));
      else if (p == 3) hits += cs.track < cc.track && item.Compare(frames(cc.start - cs.start));
      else --divisor;
    } else if (arg->IsNameOneOf("EndRelativeTime")) {
      if (p == 1) hits += item.Compare(frames(cc.end - cs.start));
      else if (p == 3) hits += cs.track < cc.track && item.Compare(frames(cc.end - cs.end));
      else --divisor;
    }
  }
  return divisor > 0 ? static_cast<double>(hits) / divisor : 0.0;
}

}  // namespace vostrel
