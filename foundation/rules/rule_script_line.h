// One rule line: an optional weight "&" number, then tokens.
//
// Parse(text, mode): blanks and "," separate tokens and are dropped; "("
// and ")" are tokens of their own, and so is "->" in modes 1 to 4; a double
// quote starts text taken unchanged up to the next double quote (the
// quotes are not taken); "//" outside quotes ends the line. A line is
// rejected when its weight text is not a number or longer than 1000
// characters, when nothing follows the weight (so "&5" and "&5//x" are
// rejected while "&5 " is accepted with no tokens), when a token is longer
// than 1000 characters, or when it reaches 248 tokens.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/rules/rule_script_delimiters.h"
#include "foundation/rules/rule_script_token.h"

namespace foundation {

class CRuleScriptLine {
 public:
  static constexpr int kMaxTokens = 247;  // a line that reaches 248 is rejected
  static constexpr size_t kMaxTokenLength = 1000;

  CRuleScriptLine() = default;
  virtual ~CRuleScriptLine() = default;
  CRuleScriptLine(const CRuleScriptLine&) = delete;
  CRuleScriptLine& operator=(const CRuleScriptLine&) = delete;

  bool Parse(const char* text, int mode, RuleTokenSplit split = RuleTokenSplit::kOperator);
  void Clear();

  // The token at the cursor, or null outside the tokens.
  CRuleScriptToken* Current() const;
  // Moves the cursor on by one and returns the token there (null at the
  // end); at or past the end it returns null and the cursor stays.
  CRuleScriptToken* Next();
  bool AtEnd() const { return m_Cursor >= GetCount(); }
  int GetCursor() const { return m_Cursor; }
  void SetCursor(int cursor) { m_Cursor = cursor; }
  int GetCount() const { return static_cast<int>(m_Tokens.size()); }
  CRuleScriptToken* GetItem(int i) const;
  // The token's index (by identity), -1 when it is not in this line.
  int IndexOf(const CRuleScriptToken* token) const;

  // Argument lists: the tokens between the "(" right after the token and
  // the first ")" after it (lists do not nest; without ")" up to the end).
  // -2 when the token is not in the line, 0 when no "(" follows it.
  int GetArgumentCount(const CRuleScriptToken* token) const;
  // Argument n, counted from 1; null when out of range.
  CRuleScriptToken* GetArgument(const CRuleScriptToken* token, int n) const;
  // Puts the cursor behind the token's argument list (on the token after
  // it when no "(" follows); false when the token is not in the line or the
  // line ends first.
  bool SkipArguments(const CRuleScriptToken* token);

  // "Mark=%g " with the weight, then a blank and the raw text per token.
  std::string Dump() const;

  double m_Weight = 0;

 private:
  void AddToken(const std::string& text, RuleTokenSplit split);

  CRuleScriptDelimiters m_Delimiters;
  int m_Cursor = 0;
  std::vector<std::unique_ptr<CRuleScriptToken>> m_Tokens;
};

}  // namespace foundation
