// Calvone, the Visual Basic grader: the rule loop over the question's rule
// lines and the marking of one line (its chain of scope words, then its
// check).
//
// The loop is the plug-in frame's with the And/Or/Not groups (a Begin
// inside its own open And group is an error, Or and Not restart), the
// HLLimitStart/HLLimitOver cap, a message box on every group error, no
// knowledge points, no report file and no upper bound on the result.
//
// A line: "RANGE::" scope words joined by "->" cut the scope out of the form
// text that the last "OpenFile" line read (Program, SubSection(Name=...),
// ControlSection(Name=...), Field(begin, end), ValidRow(Index=n)); a failing
// scope word scores the line 0. Then the check word runs on the scope.
#pragma once

#include <string>

#include "graders/programs/calvone/vb_checks.h"
#include "grading/support/grader_frame.h"

namespace calvone {

class CVbGrader : public grading::CGraderFrame {
 public:
  CVbGrader();

  // Marks m_CurrentLine: the check result × the line's weight.
  double DispatchVbRule();

  std::string m_ProjectFile;  // the last "OpenFile" token, trimmed
  std::string m_FormText;     // the searchable text of the last opened file
  std::string m_CodeText;     // the first event procedure's code, unaltered

 protected:
  double EvaluateLine() override { return DispatchVbRule(); }

 private:
  // Runs the scope chain from the cursor; false when a scope word fails.
  bool RunScopes(std::string& scope, VbScopeKind& kind);
  double OpenFile();
};

}  // namespace calvone
