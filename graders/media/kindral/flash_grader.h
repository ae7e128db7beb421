// The Flash grader: fl2004.xml (the Flash document as the export script
// describes it) against the rule lines, on the plug-in frame with the group
// keywords (a Begin inside its own open group restarts it; a misplaced one
// ends the question with 0.0, silently), no knowledge points and no cap.
//
// Each line: the weight; the document cursor's level restarted; a chain of
// "RANGE::" scope words joined by "->" that move the cursor and set the
// scope state (a word whose state, arguments or search fail ends the line
// with 0, leaving the state; an unknown "RANGE::" word is passed over);
// then one check word, run when the state accepts it. The scope state and
// the cursor carry over from line to line. With the debug flag's low byte
// set, a message box shows "MarkValue:%f=>Linemark:%f" per line.
#pragma once

#include <string>

#include "foundation/xml/markup.h"
#include "grading/support/grader_frame.h"

namespace kindral {

enum class FlashScope {
  kNone = 0,
  kDocument = 1,
  kLayer = 2,
  kElement = 3,
  kElementType = 4,
  kLibrary = 5,
  kItem = 6,
  kTween = 7,
  kSound = 8,
  kTextAttr = 10,
  kFill = 11,
  kStroke = 12,
  kSymbol = 13,
  kGuidedPoint = 15,
  kShapePoint = 16,
  kKeyFrame = 17,
  kCodeAction = 18,
  kCell = 19,
};

class CFlashGrader : public grading::CGraderFrame {
 public:
  CFlashGrader();

  // Flash2004Score: 0.0 when the description cannot be read or is not
  // well-formed, or the rule text is empty; the caller key is not examined.
  double Score(const char* ruleText, const char* xmlPath, int debugFlag);

  FlashScope Scope() const { return m_Scope; }
  foundation::CMarkup& Document() { return m_Doc; }

 protected:
  double EvaluateLine() override;

 private:
  bool ApplyScope(const foundation::CRuleScriptToken* word);
  double RunCheck(const foundation::CRuleScriptToken* word);

  foundation::CMarkup m_Doc{0};
  FlashScope m_Scope = FlashScope::kNone;
  std::string m_Code, m_Object;  // of the current line's "RANGE::codeaction"
  bool m_Debug = false;
};

}  // namespace kindral
