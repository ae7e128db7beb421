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
#include "graders/wordproc/grivel/word_processor_marker.h"
#include "graders/wordproc/grivel/word_vocab.h"

namespace wordproc {

using platform::automation::ObjectPtr;
using foundation::CRuleScriptToken;

class CQbxMarkWord : public CQbxMarkWordProcessor {
 public:
  enum RangeKind { kNothing = 0, kDocument, kTextRange, kTable, kCell, kBorders, kShape, kInlineShape };

  CQbxMarkWord();
  ~CQbxMarkWord() override;

  double GetLineMark() override;

  std::string GetDocumentText(const ObjectPtr& document, bool trim);
  std::string ReadFileText(const std::string& path);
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
  std::string GetShapeText(const ObjectPtr& shape);

  CWordConstTable m_WordConsts{2005};
  std::string m_SavedText;
  ObjectPtr m_InlineShapes, m_Shapes, m_InlineShape, m_Shape;
  office::CCellAddress m_CellAddress;
  CWordValueNames m_ValueNames;
  ObjectPtr m_Range;
  ObjectPtr m_Tables, m_Table, m_Cell, m_Borders, m_Border;
  ObjectPtr m_PageSetup;
  int32_t m_RangeKind = kNothing;

 protected:
  std::vector<platform::automation::Variant> OpenArguments(const std::string& path) const override;

 private:
  // false: the line ends with 0 at once.
  bool Designate(CRuleScriptToken* designator);
  double MarkItem(CRuleScriptToken* item, bool* endLine);
  // Text range of a floating shape for the font and range items.
  bool ShapeToTextRange(bool plainBox);
};

}  // namespace wordproc
