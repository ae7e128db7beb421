// One token of a rule line: its raw text and, for a token of the form name,
// comparison operator, value, the name and the value (the split of the
// client's rule item, CQbxMarkRuleItemValue).
#pragma once

#include <string>

namespace foundation {

// How a token's text is split into name and value.
enum class RuleTokenSplit {
  kOperator,    // at the first comparison operator (the rule item's split)
  kFirstEqual,  // at the first "=" only, when it is not the first character
};

// A text that begins with a double quote loses it and ends at the next
// double quote (or the end); inside, a backslash before a double quote or a
// backslash stands for that character, before anything else it is dropped.
// Other texts come back unchanged.
std::string UnquoteRuleText(const char* text);

class CRuleScriptToken {
 public:
  CRuleScriptToken() = default;
  virtual ~CRuleScriptToken() = default;

  // Raw text := UnquoteRuleText(text); name and value := the split of text
  // itself. Always true (the flag is not used).
  bool SetText(const char* text, int flag, RuleTokenSplit split = RuleTokenSplit::kOperator);

  const std::string& GetRawText() const { return m_RawText; }
  const std::string& GetName() const { return m_Name; }
  const std::string& GetValue() const { return m_Value; }

  // Whether text (the raw text when null) is a decimal number: blanks
  // around it, one optional sign, digits with at most one ".", and not
  // empty ("." alone counts; "1e5", "-" and a leading tab do not).
  bool IsNumber(const char* text = nullptr) const;
  // The raw text equals one of the names without regard to case; null
  // names are skipped.
  bool IsOneOf(const char* n1, const char* n2 = nullptr, const char* n3 = nullptr, const char* n4 = nullptr,
               const char* n5 = nullptr, const char* n6 = nullptr, const char* n7 = nullptr,
               const char* n8 = nullptr) const;
  // The same test on the name part.
  bool IsNameOneOf(const char* n1, const char* n2 = nullptr, const char* n3 = nullptr, const char* n4 = nullptr,
                   const char* n5 = nullptr, const char* n6 = nullptr, const char* n7 = nullptr,
                   const char* n8 = nullptr) const;
  // The name is "Exist" or "NotExist" (without regard to case).
  bool IsExistName() const;
  // Whether the token asks for presence: "Exist" with a true value ("T",
  // "True", ".T."), or any other name with a value that is none of these.
  bool WantsExistence() const;

 private:
  std::string m_Value;
  std::string m_Name;
  std::string m_RawText;
};

}  // namespace foundation
