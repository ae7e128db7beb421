// CQbxMarkPowerPoint: the rule marker of presentation questions.
//
// It drives "PowerPoint.Application" by dispatch ids, opens the candidate's
// presentation on an OPENFILE line and scores every further line: a chain
// of "RANGE::" designators (document, slide master, slide, shape group,
// shape, table, text frame, text range) selects an object, then one item
// compares its attributes with the presentation and yields a completion
// (0..1), which GetLineMark multiplies by the line's weight. A presentation
// that exists but cannot be opened (or has no slide, or more than 100)
// makes the line, and so the question, 10000.0.
//
// Automation failures raise platform::automation::Error; each handler
// catches them as its item says and GetLineMark catches the rest. Texts are
// GBK. The waits after starting the application and opening the answer go
// through the injectable clock.
#pragma once

#include <string>

#include "foundation/rules/rule_script_line.h"
#include "graders/office/base/mark_base.h"
#include "graders/office/base/named_const_table.h"
#include "platform/automation/object.h"

namespace office {

using Dispatch = platform::automation::ObjectPtr;

class CQbxMarkMsoBase : public CQbxMarkBase {
 public:
  explicit CQbxMarkMsoBase(const MarkEnginePolicy& policy) : CQbxMarkBase(policy) {}
  const CMsoConstTableSet* m_pConstTables = &g_MsoConstTableSet;
};

class CQbxMarkPowerPoint : public CQbxMarkMsoBase {
 public:
  static constexpr const char* kLogHeader = "POWERPOINT操作题-----------------------------\r\n";

  CQbxMarkPowerPoint();
  ~CQbxMarkPowerPoint() override;

  bool StartMark(bool force) override;
  double GetLineMark() override;
  void EndMark() override;
  void CollectLog() override;
  virtual void DumpSlide(const Dispatch& slide);
  virtual void DumpDocument(const Dispatch&) {}
  virtual void DumpRange();
  virtual bool OpenAnswer(const char* path, bool, bool untitled, bool, Dispatch* target = nullptr);
  virtual void SetAppVisible(bool visible);

  // Text of a shape's frame ("" without one or on a failure) and of all the
  // shapes of a slide joined without separator.
  std::string GetShapeText(const Dispatch& shape);
  std::string GetSlideText(const Dispatch& slide);

  // Document and slide items.
  double CheckPageSetup(const foundation::CRuleScriptToken* item);
  double CheckSlideItem(const foundation::CRuleScriptToken* item);
  int FindSlide(const foundation::CRuleScriptToken* designator);
  double MatchSlide(const Dispatch& slide, const foundation::CRuleScriptToken* designator);
  double CheckHeadersFooters(const Dispatch& headersFooters, const foundation::CRuleScriptToken* item, size_t prefix);
  double CheckHeaderFooter(const Dispatch& element, const foundation::CRuleScriptToken* item);
  double CheckSlideShowSettings(const foundation::CRuleScriptToken* item);
  double CheckSlideShowTransition(const foundation::CRuleScriptToken* item);
  double CheckTemplate(const foundation::CRuleScriptToken* item);
  double CheckPack(const foundation::CRuleScriptToken* item);
  double CheckUnPack(const foundation::CRuleScriptToken* item);

  // Fill, background and colour items.
  bool MatchColor(const Dispatch& color, const char* value);
  double CheckFill(const Dispatch& fill, const foundation::CRuleScriptToken* item, bool master = false);
  bool FillAttribute(const Dispatch& fill, const foundation::CRuleScriptToken& attribute, bool master);
  double CheckSlideBackground(const Dispatch& slide, const foundation::CRuleScriptToken* item);
  double CheckMasterBackground(const Dispatch& master, const foundation::CRuleScriptToken* item);

  // Shape items.
  int FindShape(const foundation::CRuleScriptToken* designator);
  double CheckShape(const Dispatch& shape, const foundation::CRuleScriptToken* item);
  double CheckLineFormat(const Dispatch& line, const foundation::CRuleScriptToken* item);
  bool ShapeContainsText(const Dispatch& shape, const std::string& text);

  // Table, text and word-art items.
  double CheckTableText(const foundation::CRuleScriptToken* item);
  double CheckTextFrame(const foundation::CRuleScriptToken* item);
  double CheckTextRange(const foundation::CRuleScriptToken* item);
  double CheckMasterSlideText(const Dispatch& shape, const foundation::CRuleScriptToken* item);
  double CheckTextEffect(const Dispatch& effect, const foundation::CRuleScriptToken* item);

  // Animation and action items.
  double CheckAnimationSettings(const Dispatch& settings, const foundation::CRuleScriptToken* item);
  double CheckActionSetting(const Dispatch& action, const foundation::CRuleScriptToken* item);

  // Index argument of a designator: -1 for several arguments or another
  // name, 0 without one, else the "index" value.
  int GetIndexArgument(const foundation::CRuleScriptToken* designator);

  std::string m_ScratchText;
  int m_bNotExist = 0;
  Dispatch m_Shape, m_Presentation, m_Presentations, m_Application, m_LineFormat, m_Fill;
  Dispatch m_Shapes, m_GroupItems, m_Slide, m_Slides;
  int m_RangeType = 0;
  Dispatch m_TextRange, m_TextFrame, m_Table, m_SubRange, m_SlideMaster;
  int m_bIncludeText = 0;
  std::string m_IncludeText;
  std::string m_Log = kLogHeader;

 private:
  enum class Step { kGoOn, kLineZero };
  Step HandleDesignator(foundation::CRuleScriptToken* designator);
  // The item's completion; kLineZero through *zero.
  double DispatchItem(foundation::CRuleScriptToken* item, bool* zero, bool* openFile, bool* cannotGrade);
  double OpenFileLine(foundation::CRuleScriptToken* item, bool* cannotGrade);
  double ShapeItem(foundation::CRuleScriptToken* item);
  double AverageOverSlides(foundation::CRuleScriptToken* item, bool transition, bool* zero);
  bool SelectIncludeText();
};

// Argument i (from 1) of a token in the current line; the walk helpers of
// the item files.
int ArgumentCount(const foundation::CRuleScriptLine* line, const foundation::CRuleScriptToken* token);

}  // namespace office
