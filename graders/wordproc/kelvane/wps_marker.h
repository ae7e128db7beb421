// CQbxMarkWps: the WPS grader's marker, the counterpart of the Word
// marker on "Wps.Application": designators Document, Picture (always the
// first shape), Table (always the first table), TableCell, TextRange and
// Paragraph (by number), then one item (wps_checks.cpp). Every line that
// reaches its end appends "本行完成xx.xx%" to m_Log (not OPENFILE and
// TextFormat; not lines ended early by a box).
#pragma once

#include <string>

#include "graders/office/base/cell_address.h"
#include "graders/office/base/mark_base.h"
#include "graders/wordproc/grivel/word_marker.h"
#include "graders/wordproc/kelvane/wps_vocab.h"

namespace kelvane {

using foundation::CRuleScriptToken;
using platform::automation::ObjectPtr;

class CQbxMarkWps : public wordproc::CQbxMarkWordProcessor {
 public:
  enum RangeKind { kNothing = 0, kDocument, kTextRange, kParagraph, kPicture, kTable, kCell };
  static constexpr const char* kLogHeader = "Wps操作题-----------------------------\r\n";

  CQbxMarkWps();
  ~CQbxMarkWps() override;

  double GetLineMark() override;

  std::string GetDocumentText(const ObjectPtr& document, bool trim);
  int GetParagraphIndex(const CRuleScriptToken* designator);

  double CheckPageSetup(const ObjectPtr& pageSetup, const CRuleScriptToken* item);
  double CheckRange(const ObjectPtr& range, const CRuleScriptToken* item);
  double CheckFontName(const ObjectPtr& font, const CRuleScriptToken* item);
  double CheckParagraph(const ObjectPtr& paragraph, const CRuleScriptToken* item);
  double CheckPicture(const ObjectPtr& shape, const CRuleScriptToken* item, int pictureCount);
  double CheckTable(const ObjectPtr& table, const CRuleScriptToken* item, int tableCount);
  double CheckCell(const ObjectPtr& cell, const CRuleScriptToken* item);
  double CheckReplace(const ObjectPtr& range, const CRuleScriptToken* item);

  office::CCellAddress m_CellAddress;
  ObjectPtr m_Cell, m_Table, m_Tables;
  int32_t m_TableCount = 0;
  int32_t m_PictureCount = 0;
  std::string m_Log = kLogHeader;
  int32_t m_RangeKind = kNothing;
  ObjectPtr m_PageSetup;
  std::string m_SavedText;
  ObjectPtr m_Paragraph, m_Range;
  ObjectPtr m_Shapes, m_Picture;

 protected:
  std::vector<platform::automation::Variant> OpenArguments(const std::string& path) const override;

 private:
  // false: the line ends with 0 at once, without a log line.
  bool Designate(CRuleScriptToken* designator);
  // *logged false: the line ends without a log line.
  double MarkItem(CRuleScriptToken* item, bool* endLine, bool* logged);
};

}  // namespace kelvane
