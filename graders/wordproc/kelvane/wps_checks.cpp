// The item checks of the WPS marker: the share of the item's arguments
// that hold (1.0 without arguments); members WPS numbers itself are read
// by dispatch id.
#include <cstdlib>
#include <cstring>
#include <exception>

#include "graders/office/base/value_conversions.h"
#include "graders/wordproc/grivel/text_range_locator.h"
#include "graders/wordproc/grivel/word_vocab.h"
#include "graders/wordproc/kelvane/wps_marker.h"
#include "platform/text/blank_text.h"

namespace kelvane {

using platform::automation::DispId;
using platform::automation::Variant;

namespace {

// Selects how Holds converts the rule's text and matches it; the 98 or 90 in a name is the last
// argument it passes to IsNearDouble.
enum class Compare { kLength98, kNumber98, kNumber90, kInteger, kBool, kColour, kFontSize, kText, kAnyMark };

// One accepted attribute: up to two spellings, where to read the actual value, and how to compare
// it. A row with a single spelling leaves names[1] null, and Find passes that null on to
// IsNameOneOf.
struct Attribute {
  const char* names[2];
  const char* member;  // by name when id is 0
  DispId id;
  Compare compare;
};

// Converts the rule's text according to the kind of comparison and tests it against the value read
// from WPS. The two tables are static, so they are built on the first call and reused after that.
bool Holds(Compare compare, const Variant& actual, const char* value) {
  static const CWpsBoolTable bools(1000);
  static const CWpsConstTable colours(2001);
  switch (compare) {
    case Compare::kLength98: return office::IsNearDouble(actual.ToDouble(), office::ParseLengthToPoints(value), 98);
    case Compare::kNumber98: return office::IsNearDouble(actual.ToDouble(), std::atof(value), 98);
    case Compare::kNumber90: return office::IsNearDouble(actual.ToDouble(), std::atof(value), 90);
    // The rule has to give the number itself: atol turns text without leading digits into 0.
    case Compare::kInteger: return actual.ToInt32() == std::atol(value);
    case Compare::kBool: return bools.EqualsBool(value, actual.ToInt32());
    // Folds every nonzero mark into -1, the number of the "True" rows, so a mark value of 3 is
    // compared as -1 and the rule need only say whether a mark is present.
    case Compare::kAnyMark: return bools.EqualsBool(value, actual.ToInt32() != 0 ? -1 : 0);
    // The rule may name a colour or spell it out: "红色" stands for 255 in the table, and "RGB:"
    // text is parsed by ColorValueOf.
    case Compare::kColour: return actual.ToInt32() == colours.ColorValueOf(value);
    case Compare::kFontSize: return office::IsNearDouble(actual.ToDouble(), wordproc::ParseFontSize(value), 98);
    case Compare::kText: return office::SameNormalizedText(actual.ToText().c_str(), value);
  }
  // Each enumerator returns above, so this is reached only by a value outside the enum.
  return false;
}

// Returns the first row with a matching spelling, or null when the table has none. Callers use the
// null to move on to names that need special handling before they report an unknown one.
template <size_t N>
const Attribute* Find(const Attribute (&table)[N], const CRuleScriptToken* arg) {
  for (const Attribute& a : table)
    if (arg->IsNameOneOf(a.names[0], a.names[1])) return &a;
  return nullptr;
}

// A row with id 0 must have a member name, since the null member of the other rows would otherwise
// be passed to get.
Variant Read(const ObjectPtr& object, const Attribute& a) { return a.id ? object->get(a.id) : object->get(a.member); }

// The number of text columns has no row because it lies one object deeper than Read can reach;
// CheckPageSetup handles it separately.
const Attribute kPageSetup[] = {
    {{"TopMargin", "上页边距"}, nullptr, 100, Compare::kLength98},
    {{"BottomMargin", "下页边距"}, nullptr, 101, Compare::kLength98},
    {{"LeftMargin", "左页边距"}, nullptr, 102, Compare::kLength98},
    {{"RightMargin", "右页边距"}, nullptr, 103, Compare::kLength98},
    {{"PageHeight", "高度"}, nullptr, 106, Compare::kLength98},
    {{"PageWidth", "宽度"}, nullptr, 105, Compare::kLength98},
    {{"HeaderDistance", "页眉距顶边"}, nullptr, 112, Compare::kLength98},
    {{"FooterDistance", "页脚距底边"}, nullptr, 113, Compare::kLength98},
    {{"HeaderHeight", "页眉高"}, nullptr, 263, Compare::kLength98},
    {{"FooterHeight", "页脚高"}, nullptr, 264, Compare::kLength98},
    {{"PageStart", "起始页码"}, nullptr, 257, Compare::kLength98},
    {{"左右页边距对称"}, nullptr, 111, Compare::kBool},
    {{"左页为首页"}, nullptr, 269, Compare::kBool},
    {{"OddAndEvenPagesHeader", "页眉左右页内容"}, nullptr, 265, Compare::kBool},
    {{"OddAndEvenPagesFooter", "页脚左右页内容"}, nullptr, 266, Compare::kBool},
    {{"HeaderAtStart", "首页显示页眉"}, nullptr, 267, Compare::kBool},
    {{"首页显示页脚"}, nullptr, 268, Compare::kBool},
    {{"纸张方向"}, nullptr, 107, Compare::kInteger},
    {{"PaperSize", "纸张规格"}, nullptr, 120, Compare::kInteger},
    {{"ScriptSheetMode", "稿纸规格"}, nullptr, 261, Compare::kInteger},
    {{"ScriptSheetColor", "稿纸颜色"}, nullptr, 262, Compare::kColour},
};

// On the range's Font, except "Text".
const Attribute kRange[] = {
    {{"FontName", "字体"}, "Name", 0, Compare::kText},
    {{"FontSize", "字号"}, "Size", 0, Compare::kFontSize},
    {{"FontBold", "加粗"}, "Bold", 0, Compare::kBool},
    {{"FontITALIC", "斜体"}, "Italic", 0, Compare::kBool},
    {{"StrikeThrough", "删除线"}, "StrikeThrough", 0, Compare::kBool},
    {{"Subscript", "下标"}, "Subscript", 0, Compare::kBool},
    {{"Superscript", "上标"}, "Superscript", 0, Compare::kBool},
    {{"Shadow", "阴影"}, "Shadow", 0, Compare::kBool},
    {{"Outline", "空心"}, "Outline", 0, Compare::kBool},
    {{"Emboss", "阳文"}, "Emboss", 0, Compare::kBool},
    {{"Engrave", "阴文"}, "Engrave", 0, Compare::kBool},
    {{"EmphasisMark", "着重号"}, "EmphasisMark", 0, Compare::kAnyMark},
    {{"Underline", "下划线"}, "Underline", 0, Compare::kInteger},
    {{"FontColor", "颜色"}, "Color", 0, Compare::kColour},
};

// Rule values are taken as plain numbers by atof, without the conversion from length units that
// the page setup rows get.
const Attribute kPictureAttributes[] = {
    {{"Height", "高度"}, "Height", 0, Compare::kNumber90},
    {{"Width", "宽度"}, "Width", 0, Compare::kNumber90},
    {{"Left", "左边界"}, "Left", 0, Compare::kNumber90},
    {{"Top", "上边界"}, "Top", 0, Compare::kNumber90},
};

// Read from the cell object itself. Both alignments are compared as integers, so a rule must give
// the numeric value and not a name such as "Center".
const Attribute kCellAttributes[] = {
    {{"Alignment", "水平对齐"}, nullptr, 1024, Compare::kInteger},
    {{"VerticalAlignment", "垂直对齐"}, nullptr, 1104, Compare::kInteger},
    {{"Height", "高度"}, nullptr, 7, Compare::kNumber98},
    {{"Width", "宽度"}, nullptr, 6, Compare::kNumber98},
};

// On the cell's Range.Font, except "Text".
const Attribute kCellText[] = {
    {{"FontName", "字体"}, "Name", 0, Compare::kText},
    {{"FontSize", "字号"}, "Size", 0, Compare::kFontSize},
    {{"Bold", "是否加粗"}, "Bold", 0, Compare::kBool},
    {{"Italic", "是否倾斜"}, "Italic", 0, Compare::kBool},
};

}  // namespace

// Each argument gives one yes or no, and the share of yes answers is the result: three out of four
// make 0.75. An unknown name is reported and counts as a no, so it lowers the share.
double CQbxMarkWps::CheckPageSetup(const ObjectPtr& pageSetup, const CRuleScriptToken* item) {
  return wordproc::WalkArguments(m_pCurLine, item, [&](const CRuleScriptToken* arg) {
    if (const Attribute* a = Find(kPageSetup, arg)) return Holds(a->compare, Read(pageSetup, *a), arg->GetValue().c_str());
    // Member 119 of the page setup is a collection, so the number compared is its Count.
    if (arg->IsNameOneOf("TextColumns", "栏数"))
      return pageSetup->get(119).ToObject()->get("Count").ToInt32() == std::atol(arg->GetValue().c_str());
    ShowRuleError(arg->GetName().c_str(), "不明属性");
    return false;
  });
}

// The font is fetched once, before the walk. Names that need the range and not its font are
// handled before the table lookup.
double CQbxMarkWps::CheckRange(const ObjectPtr& range, const CRuleScriptToken* item) {
  ObjectPtr font = range->get("Font").ToObject();
  return wordproc::WalkArguments(m_pCurLine, item, [&](const CRuleScriptToken* arg) {
    // Shows the range's text to whoever writes the rules and never holds, so Dump beside one
    // argument that holds brings the result down to 0.5.
    if (arg->IsNameOneOf("Dump")) {
      ShowRuleError(range->get("Text").ToText().c_str(), "提示");
      return false;
    }
    if (arg->IsNameOneOf("Text")) return office::SameNormalizedText(range->get("Text").ToText().c_str(), arg->GetValue().c_str());
    if (const Attribute* a = Find(kRange, arg)) return Holds(a->compare, Read(font, *a), arg->GetValue().c_str());
    ShowRuleError(arg->GetRawText().c_str(), "错误的属性值");
    return false;
  });
}

// Accepts the font name only; a size or bold argument is reported and does not hold. MarkItem
// sends SetFont here and RangeSetting to CheckRange, which knows the other font attributes.
double CQbxMarkWps::CheckFontName(const ObjectPtr& font, const CRuleScriptToken* item) {
  return wordproc::WalkArguments(m_pCurLine, item, [&](const CRuleScriptToken* arg) {
    if (arg->IsNameOneOf("FontName", "字体名称"))
      return office::SameNormalizedText(font->get("Name").ToText().c_str(), arg->GetValue().c_str());
    ShowRuleError("Error Key", "提示");
    return false;
  });
}

double CQbxMarkWps::CheckParagraph(const ObjectPtr& paragraph, const CRuleScriptToken* item) {
  double r = wordproc::WalkArguments(m_pCurLine, item, [&](const CRuleScriptToken* arg) {
    if (arg->IsNameOneOf("水平对齐方式")) return paragraph->get("Alignment").ToInt32() == std::atol(arg->GetValue().c_str());
    if (arg->IsNameOneOf("行间距"))
      return office::IsNearDouble(paragraph->get("LineSpacing").ToDouble(), std::atof(arg->GetValue().c_str()), 98);
    ShowRuleError(arg->GetRawText().c_str(), "错误的属性值");
    return false;
  });
  // MarkItem passes m_Paragraph itself by reference, so it can be released only after the walk has
  // finished reading through the parameter. Designate fetches a new one for the next line that
  // needs it.
  m_Paragraph.reset();
  return r;
}

// Attributes are read from the one shape that Designate picked, while Number is compared with the
// count of the whole Shapes collection. MarkItem calls this only with a shape in hand, so the
// count it passes is at least 1.
double CQbxMarkWps::CheckPicture(const ObjectPtr& shape, const CRuleScriptToken* item, int pictureCount) {
  double r = wordproc::WalkArguments(m_pCurLine, item, [&](const CRuleScriptToken* arg) {
    if (const Attribute* a = Find(kPictureAttributes, arg)) return Holds(a->compare, Read(shape, *a), arg->GetValue().c_str());
    if (arg->IsNameOneOf("Number", "图片个数")) return pictureCount == std::atol(arg->GetValue().c_str());
    ShowRuleError(arg->GetRawText().c_str(), "错误的属性值");
    return false;
  });
  // Released after the walk, because the shape parameter refers to this same member.
  m_Picture.reset();
  return r;
}

// Number is compared with the count of tables in the document, while the row and column counts
// come from the first table. With one table of two rows, Number=1 and RowsCount=3 give 0.5.
double CQbxMarkWps::CheckTable(const ObjectPtr& table, const CRuleScriptToken* item, int tableCount) {
  double r = wordproc::WalkArguments(m_pCurLine, item, [&](const CRuleScriptToken* arg) {
    const long want = std::atol(arg->GetValue().c_str());
    if (arg->IsNameOneOf("Number", "表格个数")) return tableCount == want;
    if (arg->IsNameOneOf("RowsCount", "总行数")) return table->get(118).ToObject()->get("Count").ToInt32() == want;
    // Id 119 yields columns on a table but text columns on a page setup: a dispatch id has meaning
    // only for the object it is used on.
    if (arg->IsNameOneOf("ColumnsCount", "总列数")) return table->get(119).ToObject()->get("Count").ToInt32() == want;
    ShowRuleError(arg->GetRawText().c_str(), "错误的属性值");
    return false;
  });
  m_Table.reset();
  return r;
}

// Draws on three objects: alignment and size from the cell, the text from its range, and the
// character format from that range's font. The spellings differ from those of CheckRange, which
// takes "FontBold" where a cell takes "Bold".
double CQbxMarkWps::CheckCell(const ObjectPtr& cell, const CRuleScriptToken* item) {
  ObjectPtr range = cell->get("Range").ToObject();
  ObjectPtr font = range->get("Font").ToObject();
  return wordproc::WalkArguments(m_pCurLine, item, [&](const CRuleScriptToken* arg) {
    const char* value = arg->GetValue().c_str();
    if (const Attribute* a = Find(kCellAttributes, arg)) return Holds(a->compare, Read(cell, *a), value);
    if (arg->IsNameOneOf("Text", "内容")) return office::SameNormalizedText(range->get("Text").ToText().c_str(), value);
    if (const Attribute* a = Find(kCellText, arg)) return Holds(a->compare, Read(font, *a), value);
    ShowRuleError(arg->GetRawText().c_str(), "错误的属性值");
    return false;
  });
}

// All or nothing: the old text must be gone and the new text present. With arguments 旧 and 新, a
// range reading 新文 gives 1.0, while 旧新 gives 0.0 because the old text is still there.
double CQbxMarkWps::CheckReplace(const ObjectPtr& range, const CRuleScriptToken* item) {
  // Arguments are taken by position, the old text first; another count gives 0.0 without a
  // message.
  if (m_pCurLine->GetArgumentCount(item) != 2) return 0.0;
  const std::string& from = m_pCurLine->GetArgument(item, 1)->GetValue();
  const std::string& to = m_pCurLine->GetArgument(item, 2)->GetValue();
  std::string text = range->get("Text").ToText();
  text = std::string(platform::text::TrimRightBlanks(platform::text::TrimLeftBlanks(text)));
  return text.find(from) == std::string::npos && text.find(to) != std::string::npos ? 1.0 : 0.0;
}

}  // namespace kelvane
