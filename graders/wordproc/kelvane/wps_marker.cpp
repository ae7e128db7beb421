/*
 * Marks one rule line at a time against a document held open in WPS. GetLineMark starts from the
 * whole document, lets WalkScopes feed the designators to Designate, and hands the item that
 * follows to MarkItem. Designate stores the object it finds in a member and its kind in
 * m_RangeKind; MarkItem tests that kind before it passes the object to a check. Designators build
 * on each other within a line, so their order matters. The range kind starts anew with each line,
 * while the saved text lasts for the life of the marker.
 */
#include "graders/wordproc/kelvane/wps_marker.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "foundation/rules/scope_walk.h"
#include "graders/wordproc/grivel/text_range_locator.h"
#include "graders/wordproc/grivel/word_vocab.h"
#include "platform/text/blank_text.h"
#include "platform/text/text.h"

namespace kelvane {

using foundation::CRuleScriptLine;
using platform::automation::Variant;

CQbxMarkWps::CQbxMarkWps() : CQbxMarkWordProcessor(office::MarkEnginePolicy::Wps(), "Wps.Application", 4) {}

CQbxMarkWps::~CQbxMarkWps() = default;

// The values are positional, so inserting or dropping one shifts all that follow it.
std::vector<Variant> CQbxMarkWps::OpenArguments(const std::string& path) const {
  return {Variant(path), Variant(0), Variant(1), Variant(0), Variant(""), Variant(""), Variant(1), Variant(""),
          Variant(""), Variant(1), Variant(0), Variant(1), Variant(0), Variant(""), Variant(0)};
}

// The paragraph texts are joined only to learn where the range has to end; the text returned is
// then read in one call from 0 to that length. A null document or a failed call gives an empty
// string.
std::string CQbxMarkWps::GetDocumentText(const ObjectPtr& document, bool trim) {
  if (!document) return {};
  try {
    ObjectPtr paragraphs = document->get("Paragraphs").ToObject();
    std::string joined;
    for (int32_t i = 1, n = paragraphs->get("Count").ToInt32(); i <= n; ++i)
      joined += paragraphs->call("Item", {Variant(i)}).ToObject()->get("Range").ToObject()->get("Text").ToText();
    std::string text =
        document->call("Range", {Variant(0), Variant(static_cast<int32_t>(joined.size()))}).ToObject()->get("Text").ToText();
    if (!trim) return text;
    return std::string(platform::text::TrimRightBlanks(platform::text::TrimLeftBlanks(text)));
  } catch (const std::exception&) {
    return {};
  }
}

// Reads the raw text of the first argument, so the number is written without a name: "2" gives 2,
// and "2.7" is cut to 2. Only a missing argument gives -1.
int CQbxMarkWps::GetParagraphIndex(const CRuleScriptToken* designator) {
  const CRuleScriptToken* first = m_pCurLine->GetArgument(designator, 1);
  if (!first) {
    ShowRuleError("", "定位范围格式错误");
    return -1;
  }
  return static_cast<int>(std::atof(first->GetRawText().c_str()));
}

// Narrows the current range by one designator. Finding nothing is not an error: the kind becomes
// kNothing and the walk goes on, which lets an Exist or NotExist item judge the outcome.
bool CQbxMarkWps::Designate(CRuleScriptToken* d) {
  const CRuleScriptToken* first = m_pCurLine->GetArgument(d, 1);
  if (d->IsOneOf("RANGE::Document")) {
    if (!m_bDocOpen) return false;
    m_RangeKind = kDocument;
  } else if (d->IsOneOf("RANGE::Picture")) {
    if (!m_bDocOpen) return false;
    // Cleared before the lookup, so a document without shapes is left at kNothing and not at the
    // previous kind.
    m_RangeKind = kNothing;
    m_Shapes = m_Document.m_pDispatch->get("Shapes").ToObject();
    m_PictureCount = m_Shapes->get("Count").ToInt32();
    if (m_PictureCount > 0) {
      m_Picture = m_Shapes->call("Item", {Variant(1)}).ToObject();
      m_RangeKind = kPicture;
    }
  } else if (d->IsOneOf("RANGE::Table")) {
    if (!m_bDocOpen) return false;
    m_RangeKind = kNothing;
    m_Tables = m_Document.m_pDispatch->get("Tables").ToObject();
    m_TableCount = m_Tables->get("Count").ToInt32();
    if (m_TableCount > 0) {
      m_Table = m_Tables->call("Item", {Variant(1)}).ToObject();
      m_RangeKind = kTable;
    }
  } else if (d->IsOneOf("RANGE::TableCell")) {
    // The cell is looked up in m_Table, so RANGE::Table has to come earlier in the same line, as
    // in RANGE::Table->RANGE::TableCell(Addr=C2).
    if (m_RangeKind != kTable) {
      m_RangeKind = kNothing;
    } else if (first && first->IsNameOneOf("Addr", "Cell", "Address")) {
      // An address that does not parse leaves (-1, -1), which no table
      // has: the call fails and the line scores nothing.
      m_RangeKind = kNothing;
      m_CellAddress.Parse(first->GetValue().c_str());
      m_Cell = m_Table->call("Cell", {Variant(m_CellAddress.GetRow()), Variant(m_CellAddress.GetColumn())}).ToObject();
      m_RangeKind = kCell;
    } else {
      ShowRuleError("表格单元格的定位参数是Addr=??", "错误的属性值");
      m_RangeKind = kNothing;
    }
  } else if (d->IsOneOf("RANGE::TextRange", "RANGE::Paragraph")) {
    // GetLineMark sets kDocument when a document is open, so RANGE::Document need not be written
    // first. After a picture or table designator the kind no longer fits and the line ends.
    if (m_RangeKind != kDocument) {
      ShowRuleError("没有定位文档", "提示");
      return false;
    }
    m_RangeKind = kNothing;
    if (d->IsOneOf("RANGE::TextRange")) {
      wordproc::HeadingFlags flags{m_Document.m_bHasTitle, m_Document.m_bHasSubTitle, m_Document.m_bHasAuthor};
      // The text is taken untrimmed because the offsets found in it go back into the document's
      // Range call; cutting leading blanks would shift them.
      auto [s, e] = wordproc::LocateTextRangeIn(*this, GetDocumentText(m_Document.m_pDispatch, false), flags, d);
      if (s != -1) {
        m_Range = m_Document.m_pDispatch->call("Range", {Variant(s), Variant(e)}).ToObject();
        m_RangeKind = kTextRange;
      }
    } else {
      int n = GetParagraphIndex(d);
      if (n >= 0) {
        m_Paragraph = m_Document.m_pDispatch->get("Paragraphs").ToObject()->call("Item", {Variant(n)}).ToObject();
        m_RangeKind = kParagraph;
      }
    }
  } else {
    ShowRuleError("", "错误的范围关键字");
  }
  return true;
}

// Returns the completion of one item, from 0.0 to 1.0, still without the line's weight. An item
// that needs a certain kind of range is checked against m_RangeKind first, so the object handed to
// its check is the one Designate fetched for this line.
double CQbxMarkWps::MarkItem(CRuleScriptToken* item, bool* endLine, bool* logged) {
  auto wrongKind = [&](const char* message, const char* caption) {
    ShowRuleError(message, caption);
    *endLine = true;
    return 0.0;
  };
  if (item->IsOneOf("PageSetup", "页面设置")) {
    if (m_RangeKind != kDocument) return wrongKind("页面设置只用在文档中", "提示");
    m_PageSetup = m_Document.m_pDispatch->get("PageSetup").ToObject();
    return CheckPageSetup(m_PageSetup, item);
  }
  if (item->IsOneOf("InsertPicture", "插入图片")) {
    if (m_RangeKind != kPicture) return wrongKind("插入图片只用在对象中", "提示");
    return CheckPicture(m_Picture, item, m_PictureCount);
  }
  if (item->IsOneOf("InsertTable", "插入表格")) {
    if (m_RangeKind != kTable) return wrongKind("插入表格只用在表格对象中", "提示");
    return CheckTable(m_Table, item, m_TableCount);
  }
  if (item->IsOneOf("TableCell", "单元格")) {
    if (m_RangeKind != kCell) return wrongKind("只用在单元格对象中", "提示");
    return CheckCell(m_Cell, item);
  }
  // Keeps the text for a CompareText item on a later line and earns nothing itself, so any weight
  // given to this line is lost to the total.
  if (item->IsOneOf("SaveText")) {
    if (m_RangeKind != kTextRange) return wrongKind("", "不是RANGE");
    m_SavedText = m_Range->get("Text").ToText();
    return 0.0;
  }
  if (item->IsOneOf("CompareText", "IsText")) {
    if (m_RangeKind != kTextRange) return wrongKind("", "不是Range");
    std::string text = m_Range->get("Text").ToText();
    // The similarity has to be above 0.9, so exactly 0.9 earns nothing, and there is no partial
    // credit.
    return wordproc::TextSimilarity(m_SavedText.c_str(), text.c_str()) > 0.9 ? 1.0 : 0.0;
  }
  // Without an open document and without a designator the kind is kNothing as well, so this item
  // then gives 1.0.
  if (item->IsOneOf("DELETE", "删除", "NotExist")) return m_RangeKind == kNothing ? 1.0 : 0.0;
  if (item->IsOneOf("Exist")) return m_RangeKind != kNothing ? 1.0 : 0.0;
  if (item->IsOneOf("Replace", "替换")) {
    if (m_RangeKind != kTextRange) return wrongKind("", "不是Range");
    return CheckReplace(m_Range, item);
  }
  if (item->IsOneOf("TextFormat", "正文格式")) {
    *logged = false;
    SetTextFormat(item);
    return 0.0;
  }
  if (item->IsOneOf("OPENFILE")) {
    *logged = false;
    return OpenFileItem(m_pCurLine);
  }
  if (item->IsOneOf("RangeSetting", "MarkRange")) {
    if (m_RangeKind != kTextRange) return wrongKind("设置字体不适用于非Range范围", "提示");
    return CheckRange(m_Range, item);
  }
  if (item->IsOneOf("ParagraphSet", "段落设置")) {
    if (m_RangeKind != kParagraph) return wrongKind("段落设置定位不正确", "提示");
    return CheckParagraph(m_Paragraph, item);
  }
  if (item->IsOneOf("SetFont", "设置字体", "Font")) {
    if (m_RangeKind != kTextRange) return wrongKind("设置字体不适用于非Range范围", "提示");
    return CheckFontName(m_Range->get("Font").ToObject(), item);
  }
  ShowRuleError("", "错误的阅卷行");
  return 0.0;
}

// Returns completion times weight. If one of two arguments holds, completion is 0.5: a line of
// weight 4 returns 2.0 and logs 50.00%.
double CQbxMarkWps::GetLineMark() {
  CRuleScriptLine* line = m_pCurLine;
  double completion = 0.0;
  const double weight = line->m_Weight;
  m_PictureCount = 0;
  m_RangeKind = m_bDocOpen ? kDocument : kNothing;
  bool logged = true;
  try {
    if (!foundation::WalkScopes(*line, [this](CRuleScriptToken* t) { return Designate(t); })) return 0.0;
    CRuleScriptToken* token = line->Current();
    if (!token) return 0.0;
    bool endLine = false;
    // If this throws, completion is still 0.0, so the line returns 0 and, unless logged was
    // already cleared, appends a 0.00% entry.
    completion = MarkItem(token, &endLine, &logged);
    if (endLine) return 0.0;
  } catch (const std::exception&) {
    // the application failed: the line keeps the completion reached
  }
  char text[64];
  if (office::g_bShowMessages) {
    std::snprintf(text, sizeof text, "完成%5.2f%%", completion * 100);
    ShowRuleError(text, "本行成绩");
  }
  if (logged) {
    std::snprintf(text, sizeof text, "本行完成%5.2f%%\r\n", completion * 100);
    m_Log += text;
  }
  return completion * weight;
}

}  // namespace kelvane
