// A rule script: the text of a question's rule section, one rule per line.
//
// Load takes at most 10240 bytes of the text (the rest is ignored), cuts it
// into lines at CR and LF (a NUL ends the text), turns the other control
// bytes into blanks and parses every line whose part before "//" is not
// empty; rejected lines are skipped silently. At most 298 lines are kept.
// With a null text the user picks a "*.TXT" file; a file larger than 10240
// bytes, or one holding a NUL byte, is refused rather than cut, so that a
// rule file is never graded in part.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/rules/rule_script_line.h"

namespace foundation {

class CRuleScript {
 public:
  static constexpr size_t kMaxBytes = 10240;
  static constexpr int kMaxLines = 298;

  CRuleScript() = default;
  virtual ~CRuleScript() = default;
  CRuleScript(const CRuleScript&) = delete;
  CRuleScript& operator=(const CRuleScript&) = delete;

  // True when at least one line was accepted.
  bool Load(const char* text, int mode, RuleTokenSplit split = RuleTokenSplit::kOperator);
  void Clear();
  int GetLineCount() const { return m_LineCount; }
  // Line i, or null outside 0 .. count - 1.
  CRuleScriptLine* GetLine(int i) const;
  // The texts of the lines the last Load looked at and rejected (for
  // readers that report a bad line instead of skipping it silently).
  const std::vector<std::string>& GetRejectedLines() const { return m_Rejected; }

 private:
  bool LoadBuffer(const char* buffer, size_t size, int mode, RuleTokenSplit split);

  std::vector<std::unique_ptr<CRuleScriptLine>> m_Lines;
  std::vector<std::string> m_Rejected;
  int m_LineCount = 0;
};

}  // namespace foundation
