// CQbxMarkWord: the Word grader's marker. Starts "Word.Application", opens
// the candidate's document on an OPENFILE line and marks each rule line: a
// chain of "RANGE::" designators joined by "->" picks a part of the
// document (m_RangeKind), then one item token is checked there (the checks
// are in word_checks.cpp). A line's marks are the item's completion times
// the line's weight; every failure of the application ends the line with
// the completion reached.
#pragma once

#include <string>
#include <utility>

#include "graders/office/base/cell_address.h"
#include "graders/office/base/mark_base.h"
#include "graders/wordproc/grivel/word_vocab.h"

namespace wordproc {

using platform::automation::ObjectPtr;
using foundation::CRuleScriptToken;

struct CWordDocument {
  ObjectPtr m_pDispatch;
  int32_t m_bHasTitle = 0, m_bHasSubTitle = 0, m_bHasAuthor = 0;
  void ClearFlags() { m_bHasTitle = m_bHasSubTitle = m_bHasAuthor = 0; }
};

class CQbxMarkWord : public office::CQbxMarkBase {
 public:
  enum RangeKind { kNothing = 0, kDocument, kTextRange, kTable, kCell, kBorders, kShape, kInlineShape };

  CQbxMarkWord();
  ~CQbxMarkWord() override;

  bool StartMark(bool force) override;
  double GetLineMark() override;
  void EndMark() override;

  bool OpenDocument(const std::string& path);
  void CloseDocuments();
  std::string GetDocumentText(const ObjectPtr& document, bool trim);
  std::string ReadFileText(const std::string& path);
  std::string MakeAnswerPath(const std::string& name) const;
  std::pair<int, int> LocateTextRange(const CRuleScriptToken* designator);
  void DumpRange();

  // Item checks: completion 0.0 .. 1.0 (1.0 for an item without arguments).
  double CheckPageSetup(const ObjectPtr& pageSetup, const CRuleScriptToken* item);
  double CheckDocument(const ObjectPtr& document, const CRuleScriptToken* item);
  double CheckShape(const ObjectPtr& shape, const CRuleScriptToken* item);
  double CheckInlineShape(const ObjectPtr& shape, const CRuleScriptToken* item);
  double CheckTableText(const ObjectPtr& table, const CRuleScriptToken* item);
  double CheckBorder(const ObjectPtr& borders, const CRuleScriptToken* item, const std::string& itemName);
  double CheckFont(const ObjectPtr& font, const CRuleScriptToken* item);
  double CheckParagraph(const ObjectPtr& format, const CRuleScriptToken* item);
  double CheckRange(const ObjectPtr& range, const CRuleScriptToken* item);
  double CheckWriteToFile(const ObjectPtr& range, const CRuleScriptToken* item);
  void SetTextFormat(const CRuleScriptToken* item);
  std::string GetShapeText(const ObjectPtr& shape);

  ObjectPtr m_Application;
  CWordConstTable m_WordConsts{2005};
  std::string m_SavedText;
  ObjectPtr m_InlineShapes, m_Shapes, m_InlineShape, m_Shape;
  office::CCellAddress m_CellAddress;
  CWordValueNames m_ValueNames;
  ObjectPtr m_Documents;
  CWordDocument m_Document;
  ObjectPtr m_Range;
  ObjectPtr m_Tables, m_Table, m_Cell, m_Borders, m_Border;
  ObjectPtr m_PageSetup;
  int32_t m_RangeKind = kNothing;

 private:
  // false: the line ends with 0 at once.
  bool Designate(CRuleScriptToken* designator);
  double MarkItem(CRuleScriptToken* item, bool* endLine);
  // Text range of a floating shape for the font and range items.
  bool ShapeToTextRange(bool plainBox);
};

}  // namespace wordproc
