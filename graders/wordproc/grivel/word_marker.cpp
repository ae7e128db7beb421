/*
 * Marks one rule line at a time against the open Word document. GetLineMark starts from the whole
 * document, lets Designate narrow the range scope by scope, and hands the remaining token to
 * MarkItem, whose completion is multiplied by the line's weight. The steps communicate through
 * m_RangeKind and the object member that belongs to it, so a kind may be set only together with
 * its object. Saved text is also kept in the marker, which lets a later line compare with an
 * earlier one. A failure in Word ends at most the line that met it.
 */
#include "graders/wordproc/grivel/word_marker.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "foundation/rules/scope_walk.h"
#include "graders/wordproc/grivel/text_range_locator.h"
#include "platform/text/blank_text.h"
#include "platform/text/text.h"

namespace wordproc {

using platform::automation::Variant;
using foundation::CRuleScriptLine;

namespace {

// The length is tested first, so a text shorter than the prefix is refused at once. "BorderTop"
// starts with "border", since case is ignored.
bool StartsWithNoCase(const std::string& text, const char* prefix) {
  std::string_view p(prefix);
  return text.size() >= p.size() && platform::text::EqualsNoCase(std::string_view(text).substr(0, p.size()), p);
}

std::string TrimBoth(const std::string& s) {
  return std::string(platform::text::TrimRightBlanks(platform::text::TrimLeftBlanks(s)));
}

// Documents.Open's positional options before Encoding and Visible.
std::vector<Variant> WordOpenArguments(const std::string& path, int32_t readOnly) {
  // Documents.Open takes these by position: the path is first, read-only third, and encoding and
  // visibility last. Inserting or dropping one would shift the meaning of those after it.
  return {Variant(path), Variant(0), Variant(readOnly), Variant(0), Variant(""), Variant(""), Variant(1),
          Variant(""), Variant(""), Variant(1), Variant(50001), Variant(1)};
}

}  // namespace

CQbxMarkWord::CQbxMarkWord() : CQbxMarkWordProcessor(office::MarkEnginePolicy::Word(), "Word.Application", 1) {}

CQbxMarkWord::~CQbxMarkWord() = default;

std::vector<Variant> CQbxMarkWord::OpenArguments(const std::string& path) const { return WordOpenArguments(path, 1); }

// Reads the text from position 0 to the character count. A null document or a failing call gives
// an empty string, so callers cannot tell a failed read from an empty document. Trimming removes
// leading blanks and thereby shifts positions, so text used to compute offsets must be read with
// trim false.
std::string CQbxMarkWord::GetDocumentText(const ObjectPtr& document, bool trim) {
  if (!document) return {};
  try {
    document->call("Activate");
    int32_t count = document->get("Characters").ToObject()->get("Count").ToInt32();
    std::string text = document->call("Range", {Variant(0), Variant(count)}).ToObject()->get("Text").ToText();
    return trim ? TrimBoth(text) : text;
  } catch (const std::exception&) {
    return {};
  }
}

// Opens a second document through the same Documents collection, takes its untrimmed text and
// closes it again. Empty text stands for a collection that is not there, a failed open and a file
// without text alike.
std::string CQbxMarkWord::ReadFileText(const std::string& path) {
  StartMark(false);
  if (!m_Documents) return {};
  try {
    std::vector<Variant> args = WordOpenArguments(path, -1);
    ObjectPtr doc = m_Documents->call("Open", args).ToObject();
    std::string text = GetDocumentText(doc, false);
    // Reached even when the text could not be read, because GetDocumentText handles that failure
    // itself. The first argument tells Word not to save changes.
    doc->call("Close", {Variant(0), Variant(0), Variant(0)});
    return text;
  } catch (const std::exception&) {
    return {};
  }
}

// The offsets only make sense for the whole document, so a range already narrowed is refused. The
// text is read untrimmed to keep its offsets in step with Document.Range, which Designate calls
// with them.
std::pair<int, int> CQbxMarkWord::LocateTextRange(const CRuleScriptToken* designator) {
  if (m_RangeKind != kDocument) {
    ShowRuleError("Must Is Document", "提示");
    return {-1, -1};
  }
  HeadingFlags flags{m_Document.m_bHasTitle, m_Document.m_bHasSubTitle, m_Document.m_bHasAuthor};
  return LocateTextRangeIn(*this, GetDocumentText(m_Document.m_pDispatch, false), flags, designator);
}

// Shows the text of the current range. A kind without a case here, or a read that fails, shows an
// empty text.
void CQbxMarkWord::DumpRange() {
  std::string text;
  try {
    switch (m_RangeKind) {
      case kDocument: text = GetDocumentText(m_Document.m_pDispatch, false); break;
      case kTextRange: text = m_Range->get("Text").ToText(); break;
      case kTable: text = m_Table->get("Range").ToObject()->get("Text").ToText(); break;
      case kCell: text = m_Cell->get("Range").ToObject()->get("Text").ToText(); break;
      default: break;
    }
  } catch (const std::exception&) {
  }
  ShowRuleError(text.c_str(), "DUMP");
}

// Applies one scope to the range left by the one before it: RANGE::Table needs the document, and
// RANGE::TableCell needs that table. Returning true with kNothing is a valid outcome, since the
// line must still reach an Exist or NotExist item. False is returned when no document is open or
// the starting range is unsuitable.
bool CQbxMarkWord::Designate(CRuleScriptToken* d) {
  CRuleScriptLine* line = m_pCurLine;
  const CRuleScriptToken* first = line->GetArgument(d, 1);
  auto firstValue = [&]() { return first ? first->GetValue() : std::string(); };
  if (d->IsOneOf("RANGE::Document")) {
    if (!m_bDocOpen) return false;
    m_RangeKind = kDocument;
  } else if (d->IsOneOf("RANGE::TextRange")) {
    if (m_RangeKind == kDocument) {
      // Text that is not there designates nothing, so that Exist fails and
      // NotExist holds for it.
      auto [s, e] = LocateTextRange(d);
      m_RangeKind = kNothing;
      if (s != -1) {
        m_Range = m_Document.m_pDispatch->call("Range", {Variant(s), Variant(e)}).ToObject();
        m_RangeKind = kTextRange;
      }
    } else if (m_RangeKind == kShape) {
      m_Range = m_Shape->get("TextFrame").ToObject()->get("TextRange").ToObject();
      m_RangeKind = kTextRange;
    } else if (m_RangeKind == kInlineShape) {
      m_Range = m_InlineShape->get("Range").ToObject();
      m_RangeKind = kTextRange;
    } else {
      ShowRuleError("没有定位文档", "提示");
      return false;
    }
  } else if (d->IsOneOf("RANGE::Table")) {
    if (m_RangeKind != kDocument) {
      m_RangeKind = kNothing;
    } else if (first && first->IsNameOneOf("Index")) {
      m_Tables = m_Document.m_pDispatch->get("Tables").ToObject();
      // Word numbers its collections from 1, so Index=1 is the first table.
      m_Table = m_Tables->call("Item", {Variant(std::atoi(firstValue().c_str()))}).ToObject();
      m_RangeKind = kTable;
    } else {
      ShowRuleError("表格的定位参数是index=??", "错误的属性值");
      m_RangeKind = kNothing;
    }
  } else if (d->IsOneOf("RANGE::TableCell")) {
    if (m_RangeKind != kTable) {
      m_RangeKind = kNothing;
    } else if (first && first->IsNameOneOf("Addr", "Cell", "Address")) {
      // An address that does not parse leaves (-1, -1), which no table
      // has: the call fails and the line scores nothing.
      m_RangeKind = kNothing;
      m_CellAddress.Parse(firstValue().c_str());
      m_Cell = m_Table->call("Cell", {Variant(m_CellAddress.GetRow()), Variant(m_CellAddress.GetColumn())}).ToObject();
      m_RangeKind = kCell;
    } else {
      ShowRuleError("表格单元格的定位参数是Addr=??", "错误的属性值");
      m_RangeKind = kNothing;
    }
  } else if (d->IsOneOf("RANGE::Borders")) {
    if (m_RangeKind == kTable || m_RangeKind == kCell) {
      m_Borders = (m_RangeKind == kTable ? m_Table : m_Cell)->get("Borders").ToObject();
      m_RangeKind = kBorders;
    } else {
      ShowRuleError("", "不能进行Borders定位");
    }
  } else if (d->IsOneOf("RANGE::Shape", "RANGE::InlineShape")) {
    const bool isInline = d->IsOneOf("RANGE::InlineShape");
    if (!m_bDocOpen) return false;
    if (!isInline && m_RangeKind != kDocument) {
      ShowRuleError("没有定位文档", "提示");
      return false;
    }
    // References to the members let one piece of code serve both kinds of shape, and the
    // collection and the chosen shape stay in the marker for the item that follows.
    ObjectPtr& list = isInline ? m_InlineShapes : m_Shapes;
    ObjectPtr& chosen = isInline ? m_InlineShape : m_Shape;
    list = m_Document.m_pDispatch->get(isInline ? "InlineShapes" : "Shapes").ToObject();
    // Cleared before the search, so that finding no match designates nothing.
    m_RangeKind = kNothing;
    if (first && first->IsNameOneOf("Index")) {
      chosen = list->call("Item", {Variant(std::atoi(firstValue().c_str()))}).ToObject();
      if (chosen) m_RangeKind = isInline ? kInlineShape : kShape;
    } else {
      int32_t count = list->get("Count").ToInt32();
      for (int32_t i = 1; i <= count; ++i) {
        try {
          ObjectPtr shape = list->call("Item", {Variant(i)}).ToObject();
          double c = isInline ? CheckInlineShape(shape, d) : CheckShape(shape, d);
          // In effect every argument must hold: with three arguments, two held give 0.67 and the
          // shape is passed over. Without arguments the share is 1.0, so the first shape is taken.
          if (c > 0.99) {
            chosen = shape;
            m_RangeKind = isInline ? kInlineShape : kShape;
            break;
          }
        } catch (const std::exception&) {
          // a shape the application cannot read is skipped
        }
      }
    }
  } else if (d->IsOneOf("RANGE::Picture")) {
    if (!m_bDocOpen) return false;
    // Inline shapes are searched first, and the second loop runs only while nothing has been
    // found. The two collections number their types differently: a picture is 3 among inline
    // shapes and 13 among floating ones.
    m_RangeKind = kNothing;
    ObjectPtr inlines = m_Document.m_pDispatch->get("InlineShapes").ToObject();
    for (int32_t i = 1, n = inlines->get("Count").ToInt32(); i <= n && m_RangeKind == kNothing; ++i) {
      ObjectPtr s = inlines->call("Item", {Variant(i)}).ToObject();
      if (s->get("Type").ToInt32() == 3) m_InlineShape = s, m_RangeKind = kInlineShape;
    }
    ObjectPtr shapes = m_Document.m_pDispatch->get("Shapes").ToObject();
    for (int32_t i = 1, n = shapes->get("Count").ToInt32(); i <= n && m_RangeKind == kNothing; ++i) {
      ObjectPtr s = shapes->call("Item", {Variant(i)}).ToObject();
      if (s->get("Type").ToInt32() == 13) m_Shape = s, m_RangeKind = kShape;
    }
  } else {
    ShowRuleError("", "错误的范围关键字");
  }
  return true;
}

// Replaces a shape by the text inside it, so that font and range items also work on a text box.
// Other kinds pass unchanged with true, and the caller must still check for kTextRange. After
// success the marker stays on the text range. plainBox only selects how a failure is shown.
bool CQbxMarkWord::ShapeToTextRange(bool plainBox) {
  if (m_RangeKind != kShape) return true;
  try {
    m_Range = m_Shape->get("TextFrame").ToObject()->get("TextRange").ToObject();
    m_RangeKind = kTextRange;
    return true;
  } catch (const std::exception&) {
    if (plainBox)
      platform::ui::MessageBox("WordShape");
    else
      ShowRuleError("WordShape", "提示");
    return false;
  }
}

// Returns the item's completion, from 0 to 1. Each item checks the range kind before it touches
// the object, because the member of another kind may be unset or left from an earlier line.
double CQbxMarkWord::MarkItem(CRuleScriptToken* item, bool* endLine) {
  auto wrongKind = [&](const char* message, const char* caption) {
    ShowRuleError(message, caption);
    *endLine = true;
    return 0.0;
  };
  const std::string& name = item->GetRawText();
  if (item->IsOneOf("PageSetup", "页面设置")) {
    if (m_RangeKind != kDocument) return wrongKind("页面设置只用在文档中", "提示");
    m_PageSetup = m_Document.m_pDispatch->get("PageSetup").ToObject();
    return CheckPageSetup(m_PageSetup, item);
  }
  if (item->IsOneOf("Document", "DOC")) {
    if (m_RangeKind != kDocument) return wrongKind("只用在文档中", "提示");
    return CheckDocument(m_Document.m_pDispatch, item);
  }
  if (item->IsOneOf("Shape", "WordShape", "TextBox")) {
    if (m_RangeKind != kShape) return wrongKind("只用在WordShape中", "提示");
    // A quarter is given for the shape being there and the rest for its attributes: half of them
    // held gives 0.25 + 0.75 * 0.5 = 0.625.
    return 0.25 + 0.75 * CheckShape(m_Shape, item);
  }
  if (item->IsOneOf("TextBoxFont")) {
    if (m_RangeKind != kShape) return wrongKind("只用在WordShape中", "提示");
    try {
      m_Range = m_Shape->get("TextFrame").ToObject()->get("TextRange").ToObject();
    } catch (const std::exception&) {
      // A shape whose text cannot be reached still keeps the quarter for being there.
      return 0.25;
    }
    return 0.25 + 0.75 * CheckRange(m_Range, item);
  }
  if (item->IsOneOf("Picture")) {
    if (m_RangeKind == kInlineShape) return 0.25 + 0.75 * CheckInlineShape(m_InlineShape, item);
    if (m_RangeKind == kShape) return 0.25 + 0.75 * CheckShape(m_Shape, item);
    return wrongKind("只用在InlineShape中", "提示");
  }
  if (item->IsOneOf("TableText", "表格内容")) {
    if (m_RangeKind != kTable) return wrongKind("", "不是表格");
    return CheckTableText(m_Table, item);
  }
  if (item->IsOneOf("WriteToFile")) {
    if (m_RangeKind != kTextRange) return wrongKind("", "没有RANGE");
    return CheckWriteToFile(m_Range, item);
  }
  if (item->IsOneOf("SaveText")) {
    if (m_RangeKind != kTextRange) return wrongKind("", "不是RANGE");
    // Kept for a CompareText item on a later line, so the saving line must come first. Saving
    // itself earns nothing.
    m_SavedText = m_Range->get("Text").ToText();
    return 0.0;
  }
  if (item->IsOneOf("CompareText", "IsText")) {
    if (m_RangeKind != kTextRange) return wrongKind("", "不是Range");
    std::string text = m_Range->get("Text").ToText();
    return TextSimilarity(m_SavedText.c_str(), text.c_str()) > 0.9 ? 1.0 : 0.0;
  }
  // Matches by prefix, so the name of any side arrives here; CheckBorder then decides which one it
  // is, or reports an unknown name.
  if (StartsWithNoCase(name, "Border")) {
    if (m_RangeKind != kBorders) return wrongKind("", "不是边框");
    return CheckBorder(m_Borders, item, name);
  }
  // Asks only what the scopes have left: a designated text that was not found is kNothing, which
  // gives 1.0 here and 0.0 for Exist.
  if (item->IsOneOf("DELETE", "删除", "NotExist")) return m_RangeKind == kNothing ? 1.0 : 0.0;
  if (item->IsOneOf("Exist")) return m_RangeKind != kNothing ? 1.0 : 0.0;
  if (item->IsOneOf("TextFormat", "正文格式")) {
    SetTextFormat(item);
    return 0.0;
  }
  if (item->IsOneOf("SetFont", "设置字体", "Font")) {
    if (!ShapeToTextRange(true)) {
      *endLine = true;
      return 0.0;
    }
    if (m_RangeKind != kTextRange) return wrongKind("设置字体不适用于非Range范围", "提示");
    return CheckFont(m_Range->get("Font").ToObject(), item);
  }
  if (item->IsOneOf("RangeSetting", "MarkRange")) {
    if (!ShapeToTextRange(false)) {
      *endLine = true;
      return 0.0;
    }
    if (m_RangeKind != kTextRange) return wrongKind("设置字体不适用于非Range范围", "提示");
    return CheckRange(m_Range, item);
  }
  if (item->IsOneOf("SETPARAGRAPH", "设置段落", "Paragraph")) {
    // A shape is not converted here as it is for fonts, so the line has to designate the text
    // range itself.
    if (m_RangeKind != kTextRange) return wrongKind("设置段落不适用于非Range范围", "提示");
    return CheckParagraph(m_Range->get("ParagraphFormat").ToObject(), item);
  }
  if (item->IsOneOf("OPENFILE")) return OpenFileItem(m_pCurLine);
  if (item->IsOneOf("Dump")) {
    // A look at the range for the rule's author: the line is always met,
    // so papers that keep a Dump line score as they were written to.
    DumpRange();
    return 1.0;
  }
  return wrongKind("", "错误的阅卷行");
}

// A line that ends during the scopes, or has no item after them, keeps completion 0. The weight is
// applied at the end: completion 0.625 with weight 4 gives 2.5, and the message shows 62.50%.
double CQbxMarkWord::GetLineMark() {
  CRuleScriptLine* line = m_pCurLine;
  double completion = 0.0;
  const double weight = line->m_Weight;
  // Each line starts again from the whole document, so a range designated by the line before has
  // no effect on this one.
  m_RangeKind = m_bDocOpen ? kDocument : kNothing;
  try {
    const bool ended = !foundation::WalkScopes(*line, [this](CRuleScriptToken* t) { return Designate(t); });
    CRuleScriptToken* token = line->Current();
    if (!ended && token) {
      bool endLine = false;
      completion = MarkItem(token, &endLine);
    }
  } catch (const std::exception&) {
    // the application failed: the line keeps the completion reached
  }
  if (office::g_bShowMessages) {
    char text[64];
    std::snprintf(text, sizeof text, "完成%5.2f%%", completion * 100);
    ShowRuleError(text, "本行成绩");
  }
  return completion * weight;
}

}  // namespace wordproc
