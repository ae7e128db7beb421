// The item checks of the Word marker: each walks the item's name=value
// arguments and returns the share that hold (1.0 without arguments). An
// argument whose application call fails does not hold; the check goes on.
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>

#include "graders/office/base/value_conversions.h"
#include "graders/wordproc/grivel/text_range_locator.h"
#include "graders/wordproc/grivel/word_marker.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"

namespace wordproc {

using platform::automation::DispId;
using platform::automation::Variant;

namespace {

// How Holds converts the rule's text and compares it with the value read. In the length and number
// kinds the suffix is the closeness passed to IsNearDouble; in the kName kinds it selects the
// constant table.
enum class Compare {
  kLength98, kLength90, kNumber98, kInteger, kNearLong, kBool, kName2001, kName2002, kName2003, kName2005,
  kColour, kColourValue, kFontSize, kText,
};

// One attribute: up to three names, the member (by name, or by dispatch id
// when id is not 0) and how the value compares.
struct Attribute {
  // Names left out of a table row are null pointers, and FindAttribute passes them on to
  // IsNameOneOf as they are.
  const char* names[3];
  // Null in rows that have a dispatch id; Read must then not use it.
  const char* member;
  DispId id;
  Compare compare;
};

const office::CNamedConstTable& Bools() { return office::g_MsoConstTableSet.m_Bool; }

// Compares one value read from Word with the text written in the rule. The kind decides both
// conversions: for kInteger the value becomes a 32-bit integer and "3" becomes 3, while for
// kLength98 the rule's text is first turned into points. A conversion that throws leaves through
// here and is caught in WalkArguments, so only that argument is lost.
bool Holds(Compare compare, const Variant& actual, const char* value) {
  // Built once, on the first call, and shared by later calls.
  static const CWordConstTable g2001(2001), g2002(2002), g2003(2003), g2005(2005);
  switch (compare) {
    case Compare::kLength98: return office::IsNearDouble(actual.ToDouble(), office::ParseLengthToPoints(value), 98);
    case Compare::kLength90: return office::IsNearDouble(actual.ToDouble(), office::ParseLengthToPoints(value), 90);
    case Compare::kNumber98: return office::IsNearDouble(actual.ToDouble(), std::atof(value), 98);
    // The match is exact here, unlike kNearLong, which allows a difference through IsNearLong.
    case Compare::kInteger: return actual.ToInt32() == std::atol(value);
    case Compare::kNearLong: return office::IsNearLong(actual.ToInt32(), static_cast<int32_t>(std::atol(value)), 100);
    // The text is looked up in the table of boolean names, so the rule may use the spellings that
    // table knows.
    case Compare::kBool: return Bools().EqualsBool(value, actual.ToInt32());
    case Compare::kName2001: return g2001.EqualsNear(value, actual.ToInt32(), 100);
    case Compare::kName2002: return g2002.EqualsNear(value, actual.ToInt32(), 100);
    case Compare::kName2003: return g2003.EqualsNear(value, actual.ToInt32(), 100);
    case Compare::kName2005: return g2005.EqualsNear(value, actual.ToInt32(), 100);
    case Compare::kColour: return ColorMatches(actual.ToInt32(), value);
    // Needs the exact colour number that the 2003 table gives for the text, whereas kColour leaves
    // the decision to ColorMatches. CheckRange uses this kind in place of kColour.
    case Compare::kColourValue: return actual.ToInt32() == g2003.ColorValueOf(value);
    // Font sizes have their own parser, so they do not go through the length conversion used for
    // margins and indents.
    case Compare::kFontSize: return office::IsNearDouble(actual.ToDouble(), ParseFontSize(value), 98);
    case Compare::kText: return office::SameNormalizedText(actual.ToText().c_str(), value);
  }
  // Every enumerator returns in the switch; this covers a value outside the enumeration.
  return false;
}

// Searches in table order, so the first row that matches wins. Null means that the name is not in
// this table, and the caller then tries its special names or the next table. The pointer refers to
// the constant table and need not be released.
const Attribute* FindAttribute(const Attribute* table, size_t n, const CRuleScriptToken* arg) {
  for (size_t i = 0; i < n; ++i)
    if (arg->IsNameOneOf(table[i].names[0], table[i].names[1], table[i].names[2])) return &table[i];
  return nullptr;
}

// A non-zero id takes precedence over the name, which is why rows with an id can leave member
// null.
Variant Read(const ObjectPtr& object, const Attribute& a) {
  return a.id != 0 ? object->get(a.id) : object->get(a.member);
}

// The rule's name and Word's member can differ: "Width" reads PageWidth. Vertical alignment and
// orientation are not rows here, because their values are translated by m_ValueNames in
// CheckPageSetup.
const Attribute kPageSetup[] = {
    {{"TopMargin", "上页边距"}, "TopMargin", 0, Compare::kLength98},
    {{"BottomMargin", "下页边距"}, "BottomMargin", 0, Compare::kLength98},
    {{"LeftMargin", "左页边距"}, "LeftMargin", 0, Compare::kLength98},
    {{"RightMargin", "右页边距"}, "RightMargin", 0, Compare::kLength98},
    {{"HeaderDistance", "页眉距边界"}, "HeaderDistance", 0, Compare::kLength98},
    {{"FooterDistance", "页脚距边界"}, "FooterDistance", 0, Compare::kLength98},
    {{"Gutter"}, "Gutter", 0, Compare::kLength98},
    {{"Width", "宽度"}, "PageWidth", 0, Compare::kLength98},
    {{"Height", "高度"}, "PageHeight", 0, Compare::kLength98},
    {{"CharsLine"}, "CharsLine", 0, Compare::kNumber98},
    {{"DifferentFirstPageHeaderFooter"}, "DifferentFirstPageHeaderFooter", 0, Compare::kBool},
    {{"GutterPos"}, "GutterPos", 0, Compare::kName2001},
    {{"LayoutMode"}, "LayoutMode", 0, Compare::kName2002},
};

// Used both to score a shape and, through CheckShape, to find one in Designate. A change to a
// comparison here therefore also changes which shape a designator picks. Wrapping and text need
// more than one member read and are handled in CheckShape.
const Attribute kShapeAttributes[] = {
    {{"Left"}, "Left", 0, Compare::kLength98},
    {{"Top"}, "Top", 0, Compare::kLength98},
    {{"Width"}, "Width", 0, Compare::kLength98},
    {{"Height"}, "Height", 0, Compare::kLength98},
    {{"LockAspectRatio"}, "LockAspectRatio", 0, Compare::kBool},
    {{"HorizontalFlip"}, "HorizontalFlip", 0, Compare::kBool},
    {{"Type"}, "Type", 0, Compare::kInteger},
    {{"RelativeHorizontalPosition", "HPosi"}, "RelativeHorizontalPosition", 0, Compare::kName2005},
    {{"RelativeVerticalPosition", "VPosi"}, "RelativeVerticalPosition", 0, Compare::kName2005},
};

// Kept apart from the floating shapes' table, which also has position members such as Left and
// Top. Designate uses these rows too when it searches for an inline shape by its attributes.
const Attribute kInlineShapeAttributes[] = {
    {{"Height"}, "Height", 0, Compare::kLength98},
    {{"Width"}, "Width", 0, Compare::kLength98},
    {{"Type"}, "Type", 0, Compare::kInteger},
    {{"LockAspectRatio"}, "LockAspectRatio", 0, Compare::kBool},
};

// Shared by CheckFont and CheckRange, which differ for the two kColour rows: CheckRange replaces
// that kind by kColourValue.
const Attribute kFont[] = {
    {{"FontName", "字体名称"}, "Name", 0, Compare::kText},
    {{"FontNameAscii"}, "NameAscii", 0, Compare::kText},
    {{"FontSize", "字号"}, "Size", 0, Compare::kFontSize},
    {{"FontBold", "加粗"}, "Bold", 0, Compare::kBool},
    {{"FontITALIC", "倾斜"}, "Italic", 0, Compare::kBool},
    {{"FontColor", "颜色"}, "Color", 0, Compare::kColour},
    {{"FontUnderlineColor"}, "UnderlineColor", 0, Compare::kColour},
    {{"FontUnderline"}, "Underline", 0, Compare::kName2005},
    {{"FontAllCaps"}, "AllCaps", 0, Compare::kBool},
    {{"FontSmallCaps"}, "SmallCaps", 0, Compare::kBool},
    {{"FontEngrave"}, "Engrave", 0, Compare::kBool},
    {{"FontEmboss"}, "Emboss", 0, Compare::kBool},
    {{"FontOutLine"}, "Outline", 0, Compare::kBool},
    {{"FontHidden", "FontHide"}, "Hidden", 0, Compare::kBool},
    {{"FontShadow"}, "Shadow", 0, Compare::kBool},
    {{"FontStrikeThrough"}, "StrikeThrough", 0, Compare::kBool},
    {{"FontDoubleStrikeThrough"}, "DoubleStrikeThrough", 0, Compare::kBool},
    {{"FontSuperscript"}, "Superscript", 0, Compare::kBool},
    {{"FontSubscript"}, "Subscript", 0, Compare::kBool},
    {{"FontScaling"}, "Scaling", 0, Compare::kInteger},
    {{"FontPosition"}, "Position", 0, Compare::kNearLong},
    {{"FontSpacing"}, "Spacing", 0, Compare::kNumber98},
    {{"FontKerning"}, "Kerning", 0, Compare::kNumber98},
    {{"Animation", "FontAnimation"}, "Animation", 0, Compare::kName2005},
};

// Members the automation interface numbers are read by dispatch id.
const Attribute kParagraph[] = {
    {{"Alignment"}, "Alignment", 0, Compare::kName2005},
    {{"LineSpacingRule"}, "LineSpacingRule", 0, Compare::kName2005},
    {{"AutoAdjustRightIndent"}, nullptr, 124, Compare::kBool},
    {{"SpaceBeforeAuto"}, nullptr, 132, Compare::kBool},
    {{"SpaceAfterAuto"}, nullptr, 133, Compare::kBool},
    {{"CharacterUnitFirstLineIndent"}, nullptr, 128, Compare::kNumber98},
    {{"CharacterUnitLeftIndent"}, nullptr, 127, Compare::kNumber98},
    {{"CharacterUnitRightIndent"}, nullptr, 126, Compare::kNumber98},
    {{"FirstLineIndent"}, "FirstLineIndent", 0, Compare::kLength90},
    {{"LeftIndent"}, "LeftIndent", 0, Compare::kLength98},
    {{"RightIndent"}, "RightIndent", 0, Compare::kLength98},
    {{"LineSpacing"}, "LineSpacing", 0, Compare::kLength98},
    {{"SpaceBefore"}, "SpaceBefore", 0, Compare::kNumber98},
    {{"SpaceAfter"}, "SpaceAfter", 0, Compare::kNumber98},
    {{"LineUnitBefore"}, nullptr, 129, Compare::kNumber98},
    {{"LineUnitAfter"}, nullptr, 130, Compare::kNumber98},
};

// On ParagraphFormat.Shading.
const Attribute kShading[] = {
    {{"BackgroundPatternColor"}, "BackgroundPatternColor", 0, Compare::kName2003},
    {{"ForegroundPatternColor"}, "ForegroundPatternColor", 0, Compare::kName2003},
    {{"Texture"}, "Texture", 0, Compare::kName2005},
};

// Takes the row count from the array's type at compile time, so adding a row needs no other
// change. Passing a pointer in place of an array does not compile.
template <size_t N>
constexpr size_t TableSize(const Attribute (&)[N]) {
  return N;
}

// Normalizes the text and raises the letters a to z, so "Abc" becomes "ABC". Both sides of a
// comparison must pass through here; otherwise a lower-case letter in one of them could never
// match.
std::string ShapeTextPrepared(const std::string& text) {
  std::string s = office::NormalizeText(text.c_str(), true, true, true, true);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace

// Looks in the table first, then tries the two settings whose values need m_ValueNames. An unknown
// name is reported and counts as not held, so it lowers the share: one unknown name beside one
// that holds gives 0.5.
double CQbxMarkWord::CheckPageSetup(const ObjectPtr& pageSetup, const CRuleScriptToken* item) {
  return WalkArguments(m_pCurLine, item, [&](const CRuleScriptToken* arg) {
    const char* value = arg->GetValue().c_str();
    if (const Attribute* a = FindAttribute(kPageSetup, TableSize(kPageSetup), arg))
      return Holds(a->compare, Read(pageSetup, *a), value);
    if (arg->IsNameOneOf("VerticalAlignment", "垂直对齐"))
      return pageSetup->get("VerticalAlignment").ToInt32() == m_ValueNames.VerticalAlignmentOf(value);
    if (arg->IsNameOneOf("Orientation", "页面方向"))
      return pageSetup->get("Orientation").ToInt32() == m_ValueNames.OrientationOf(value);
    ShowRuleError(arg->GetName().c_str(), "不明属性");
    return false;
  });
}

// Text is asked for anew by each argument that needs it, untrimmed, through GetDocumentText. That
// method returns an empty string when Word fails, so such a failure shows up here as a text that
// differs and not as an exception.
double CQbxMarkWord::CheckDocument(const ObjectPtr& document, const CRuleScriptToken* item) {
  return WalkArguments(m_pCurLine, item, [&](const CRuleScriptToken* arg) {
    const char* value = arg->GetValue().c_str();
    if (arg->IsNameOneOf("Text"))
      return office::SameNormalizedText(GetDocumentText(document, false).c_str(), value);
    if (arg->IsNameOneOf("IncludeText")) {
      std::string text = office::NormalizeText(GetDocumentText(document, false).c_str(), true, true, true, true);
      return text.find(value) != std::string::npos;
    }
    // Floating and inline shapes are separate collections in Word, so a picture placed in the text
    // line is not counted here but in InlineShapes below.
    if (arg->IsNameOneOf("ShapesCount", "ShapeCount"))
      return document->get("Shapes").ToObject()->get("Count").ToInt32() == std::atol(value);
    if (arg->IsNameOneOf("InLineShapesCount", "InLineShapeCount"))
      return document->get("InlineShapes").ToObject()->get("Count").ToInt32() == std::atol(value);
    ShowRuleError("Error Key", "提示");
    return false;
  });
}

// A shape without a readable text frame gives an empty string, so the text arguments in CheckShape
// compare against empty text while the other arguments are still scored.
std::string CQbxMarkWord::GetShapeText(const ObjectPtr& shape) {
  try {
    return shape->get("TextFrame").ToObject()->get("TextRange").ToObject()->get("Text").ToText();
  } catch (const std::exception&) {
    return {};
  }
}

// The wrapping object is fetched once, before the walk and in its own try. If that fails, wrap
// stays null and only the Format argument is affected; size, position and text can still hold.
double CQbxMarkWord::CheckShape(const ObjectPtr& shape, const CRuleScriptToken* item) {
  ObjectPtr wrap;
  try {
    wrap = shape->get("WrapFormat").ToObject();
  } catch (const std::exception&) {
  }
  return WalkArguments(m_pCurLine, item, [&](const CRuleScriptToken* arg) {
    const char* value = arg->GetValue().c_str();
    if (const Attribute* a = FindAttribute(kShapeAttributes, TableSize(kShapeAttributes), arg)) return Holds(a->compare, Read(shape, *a), value);
    if (arg->IsNameOneOf("Format", "版式")) {
      // Without a wrapping object the type is -1, which equals neither number tested below, so
      // Format does not hold. In Word's numbering 1 is tight and 0 is square wrapping. Another
      // layout name gives false without a rule error.
      int32_t type = wrap ? wrap->get("Type").ToInt32() : -1;
      if (arg->GetValue() == "紧密型") return type == 1;
      if (arg->GetValue() == "四周型") return type == 0;
      return false;
    }
    // Both sides are prepared in the same way, so the search ignores the case of the letters a to
    // z.
    if (arg->IsNameOneOf("IncludeText"))
      return ShapeTextPrepared(GetShapeText(shape)).find(ShapeTextPrepared(value)) != std::string::npos;
    if (arg->IsNameOneOf("Text", "FontText")) return ShapeTextPrepared(GetShapeText(shape)) == ShapeTextPrepared(value);
    ShowRuleError(arg->GetRawText().c_str(), "错误的属性值");
    return false;
  });
}

double CQbxMarkWord::CheckInlineShape(const ObjectPtr& shape, const CRuleScriptToken* item) {
  return WalkArguments(m_pCurLine, item, [&](const CRuleScriptToken* arg) {
    if (const Attribute* a = FindAttribute(kInlineShapeAttributes, TableSize(kInlineShapeAttributes), arg))
      return Holds(a->compare, Read(shape, *a), arg->GetValue().c_str());
    // An inline shape sits in the text line by its nature, so the layout is decided by the rule's
    // word alone, without asking Word.
    if (arg->IsNameOneOf("Format", "版式")) return arg->GetValue() == "嵌入型";
    ShowRuleError(arg->GetRawText().c_str(), "错误的属性值");
    return false;
  });
}

// Here the argument's name is not an attribute but a cell address, and its value is the text
// expected in that cell. An address that does not parse, or a cell that Word cannot deliver, loses
// only its own argument: with four cells listed and one of them missing, the others can still give
// 0.75.
double CQbxMarkWord::CheckTableText(const ObjectPtr& table, const CRuleScriptToken* item) {
  return WalkArguments(m_pCurLine, item, [&](const CRuleScriptToken* arg) {
    office::CCellAddress address;
    if (!address.Parse(arg->GetName().c_str())) return false;
    ObjectPtr cell = table->call("Cell", {Variant(address.GetRow()), Variant(address.GetColumn())}).ToObject();
    std::string text = cell->get("Range").ToObject()->get("Text").ToText();
    return office::SameNormalizedText(text.c_str(), arg->GetValue().c_str());
  });
}

// The item's name selects the side and its arguments describe that border. The numbers are Word's
// own border types and go to Borders.Item unchanged. They are all negative, which leaves 0 free to
// mean that no name matched.
double CQbxMarkWord::CheckBorder(const ObjectPtr& borders, const CRuleScriptToken* item, const std::string& itemName) {
  static const std::pair<const char*, int32_t> kTypes[] = {
      {"BorderTop", -1}, {"BorderLeft", -2}, {"BorderBottom", -3}, {"BorderRight", -4},
      {"BorderHorizontal", -5}, {"BorderVertical", -6}, {"BorderDiagonalDown", -7}, {"BorderDiagonalUp", -8}};
  int32_t type = 0;
  for (const auto& [name, t] : kTypes)
    if (item->IsOneOf(name)) type = t;
  if (type == 0) {
    ShowRuleError(itemName.c_str(), "错误的边框命令");
    return 0.0;
  }
  try {
    // Fetched before the walk, so a border that Word cannot deliver gives 0 even for an item
    // without arguments, which WalkArguments alone would score 1.0.
    m_Border = borders->call("Item", {Variant(type)}).ToObject();
  } catch (const std::exception&) {
    return 0.0;
  }
  return WalkArguments(m_pCurLine, item, [&](const CRuleScriptToken* arg) {
    const std::string& value = arg->GetValue();
    if (arg->IsNameOneOf("HasBorder", "HasLine")) {
      auto is = [&](const char* a, const char* b) {
        return platform::text::EqualsNoCase(value, a) || platform::text::EqualsNoCase(value, b);
      };
      // Word reports a missing line as LineStyle 0, so any other style counts as a border. A value
      // other than these four spellings is reported and does not hold.
      if (is("TRUE", "T")) return m_Border->get("LineStyle").ToInt32() != 0;
      if (is("False", "F")) return m_Border->get("LineStyle").ToInt32() == 0;
      ShowRuleError(arg->GetRawText().c_str(), "错误的参数");
      return false;
    }
    if (arg->IsNameOneOf("Color", "颜色", "ColorIndex")) return ColorMatches(m_Border->get("Color").ToInt32(), value.c_str());
    // Both sides are reduced to a boolean before they are compared, so different non-zero numbers
    // for true still agree.
    if (arg->IsNameOneOf("Visible"))
      return (Bools().GetLong(value.c_str()) != 0) == m_Border->get("Visible").ToBool();
    ShowRuleError(arg->GetRawText().c_str(), "错误的属性值");
    return false;
  });
}

// Works on a Font object that the caller has already fetched, and compares colours through
// ColorMatches. Names outside the font table are reported and do not hold.
double CQbxMarkWord::CheckFont(const ObjectPtr& font, const CRuleScriptToken* item) {
  return WalkArguments(m_pCurLine, item, [&](const CRuleScriptToken* arg) {
    if (const Attribute* a = FindAttribute(kFont, TableSize(kFont), arg))
      return Holds(a->compare, Read(font, *a), arg->GetValue().c_str());
    ShowRuleError("Error Key", "提示");
    return false;
  });
}

// The shading object is fetched only when an argument names one of its members. A failure to get
// it therefore costs that argument and leaves the plain paragraph settings untouched.
double CQbxMarkWord::CheckParagraph(const ObjectPtr& format, const CRuleScriptToken* item) {
  return WalkArguments(m_pCurLine, item, [&](const CRuleScriptToken* arg) {
    if (const Attribute* a = FindAttribute(kParagraph, TableSize(kParagraph), arg))
      return Holds(a->compare, Read(format, *a), arg->GetValue().c_str());
    if (const Attribute* a = FindAttribute(kShading, TableSize(kShading), arg))
      return Holds(a->compare, Read(format->get("Shading").ToObject(), *a), arg->GetValue().c_str());
    ShowRuleError("Error Key", "提示");
    return false;
  });
}

// Accepts font, paragraph and shading names in one item, trying the tables in that order. The
// object behind each table is fetched inside the argument's own test, so a range whose Font fails
// can still score on its paragraph settings.
double CQbxMarkWord::CheckRange(const ObjectPtr& range, const CRuleScriptToken* item) {
  return WalkArguments(m_pCurLine, item, [&](const CRuleScriptToken* arg) {
    const char* value = arg->GetValue().c_str();
    // Shows the text for the rule's author but counts as an argument that does not hold: one Dump
    // among four arguments limits the share to 0.75.
    if (arg->IsNameOneOf("Dump")) {
      ShowRuleError(range->get("Text").ToText().c_str(), "提示");
      return false;
    }
    if (arg->IsNameOneOf("Text")) return office::SameNormalizedText(range->get("Text").ToText().c_str(), value);
    if (const Attribute* a = FindAttribute(kFont, TableSize(kFont), arg)) {
      // Colours of a range compare as colour values only.
      Compare compare = a->compare == Compare::kColour ? Compare::kColourValue : a->compare;
      return Holds(compare, Read(range->get("Font").ToObject(), *a), value);
    }
    if (const Attribute* a = FindAttribute(kParagraph, TableSize(kParagraph), arg))
      return Holds(a->compare, Read(range->get("ParagraphFormat").ToObject(), *a), value);
    if (const Attribute* a = FindAttribute(kShading, TableSize(kShading), arg))
      return Holds(a->compare, Read(range->get("ParagraphFormat").ToObject()->get("Shading").ToObject(), *a), value);
    ShowRuleError(arg->GetRawText().c_str(), "错误的属性值");
    return false;
  });
}

double CQbxMarkWord::CheckWriteToFile(const ObjectPtr& range, const CRuleScriptToken* item) {
  const CRuleScriptToken* file = m_pCurLine->GetArgument(item, 1);
  if (!file) return 0.0;
  std::string path = MakeAnswerPath(file->GetRawText());
  if (!platform::fs::Exists(path)) return 0.0;
  // The credit for the file's existence is set before Word is asked for anything, so a failure
  // while reading keeps it.
  double result = 0.25;
  try {
    std::string a = range->get("Text").ToText();
    std::string b = ReadFileText(path);
    // The limit is strict: a similarity of exactly 0.8 stays at 0.25. ReadFileText can return
    // empty text after a failure, and that is compared like other text.
    if (TextSimilarity(a.c_str(), b.c_str()) > 0.8) result = 1.0;
  } catch (const std::exception&) {
  }
  return result;
}

}  // namespace wordproc
