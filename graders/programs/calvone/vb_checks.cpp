// The scope and file checks.
#include "graders/programs/calvone/vb_checks.h"

#include "foundation/text/path_text.h"
#include "graders/programs/expression/expression.h"
#include "grading/support/grader_text.h"
#include "platform/fs/fs.h"
#include "platform/text/blank_text.h"
#include "platform/text/text.h"

namespace calvone {

namespace {

using grading::FindText;
using platform::text::UpperAscii;

// Scores what a rule line asks for against the text its scope words selected, or against files in
// the answer folder. The checks that take arguments walk the token's arguments in written order
// and fold each rule value to upper case, while the scope must arrive folded already. CheckKeyWord
// and CheckExpression work on their own copy of the scope, which Front and Behind narrow through
// Cut before a later answer is tested, so argument order matters. They give 0 or 1, whereas
// CheckSetAttribute and CheckFileExist give the share of arguments that hit.
std::string Trimmed(std::string_view text) {
  return std::string(platform::text::TrimRightBlanks(platform::text::TrimLeftBlanks(text)));
}

// Front / Behind: the scope after (before) the first occurrence of the
// upper-cased value; false when it is not there. An empty value cuts nothing.
bool Cut(std::string& scope, const CRuleScriptToken& argument, bool after) {
  const std::string marker = UpperAscii(argument.GetValue());
  if (marker.empty()) return true;
  const size_t p = FindText(scope, marker);
  if (p == std::string::npos) return false;
  scope = after ? scope.substr(p + marker.size()) : scope.substr(0, p);
  return true;
}

bool IsFront(const CRuleScriptToken& a) { return a.IsNameOneOf("Front", "空前内容"); }
bool IsBehind(const CRuleScriptToken& a) { return a.IsNameOneOf("Behind", "空后内容"); }

// The property text occurs with a line break or a comment right after it.
bool PropertySet(const std::string& scope, const std::string& property) {
  // The text must be followed by a character that ends the value, so CAPTION=O does not match
  // inside CAPTION=OK. A property that runs to the very end of the scope has no such character and
  // does not count.
  const size_t p = FindText(scope, property);
  if (p == std::string::npos) return false;
  const size_t after = p + property.size();
  return after < scope.size() && (scope[after] == '\r' || scope[after] == '\'');
}

}  // namespace

// The divisor is the full argument count, so a missing argument lowers the share: two hits out of
// three arguments give 2/3.
double CheckSetAttribute(const CRuleScriptLine& line, const CRuleScriptToken& token, const std::string& scope) {
  const int n = line.GetArgumentCount(&token);
  if (n < 1) return 1.0;
  int hits = 0;
  for (int i = 1; i <= n; ++i) {
    const CRuleScriptToken* argument = line.GetArgument(&token, i);
    // With an empty scope the loop scores nothing and the result is 0, unlike a token without
    // arguments, which has already returned 1.0.
    if (!argument || scope.empty()) continue;
    // A type needs just to occur somewhere in the scope; the line-end test of PropertySet is not
    // applied to it.
    if (argument->IsNameOneOf("Type")) {
      const std::string type = UpperAscii(argument->GetValue());
      if (FindText(scope, type) != std::string::npos) ++hits;
      continue;
    }
    const std::string name = UpperAscii(argument->GetName());
    const std::string value = UpperAscii(argument->GetValue());
    // The value may stand bare or in double quotes. Form text made by MakeFormText has lost its
    // quotes, so there the first form is the one that matches.
    if (PropertySet(scope, name + "=" + value) || PropertySet(scope, name + "=\"" + value + "\"")) ++hits;
  }
  return static_cast<double>(hits) / n;
}

double CheckKeyWord(const CRuleScriptLine& line, const CRuleScriptToken& token, std::string scope,
                    VbScopeKind kind) {
  const int n = line.GetArgumentCount(&token);
  if (n < 1) return 1.0;
  for (int i = 1; i <= n; ++i) {
    const CRuleScriptToken* argument = line.GetArgument(&token, i);
    if (!argument) continue;
    const bool front = IsFront(*argument), behind = IsBehind(*argument);
    const bool answer = argument->IsNameOneOf("Answer", "答案");
    if (!front && !behind && !answer) continue;
    // Tested after unknown names are skipped, so a rule with just unknown names reaches the final
    // 0.0 by itself.
    if (scope.empty()) return 0.0;
    if (front || behind) {
      if (!Cut(scope, *argument, front)) return 0.0;
      continue;
    }
    scope = Trimmed(scope);
    const std::string expected = UpperAscii(argument->GetValue());
    // In a procedure the answer may be part of the text. In other scopes the equal length turns
    // "contains" into "equals", so FORI=1TO3 does not pass in a field holding more than that. A
    // miss goes on to the next argument, which lets several Answers act as alternatives.
    if (FindText(scope, expected) != std::string::npos &&
        (kind == VbScopeKind::kSub || scope.size() == expected.size()))
      return 1.0;
  }
  return 0.0;
}

double CheckExist(VbScopeKind kind) {
  return kind == VbScopeKind::kSub || kind == VbScopeKind::kControl ? 1.0 : 0.0;
}

double CheckExpression(const CRuleScriptLine& line, const CRuleScriptToken& token, std::string scope) {
  const int n = line.GetArgumentCount(&token);
  if (n < 1) return 1.0;
  std::string variables;
  for (int i = 1; i <= n; ++i) {
    const CRuleScriptToken* argument = line.GetArgument(&token, i);
    if (!argument) continue;
    const bool front = IsFront(*argument), behind = IsBehind(*argument);
    const bool list = argument->IsNameOneOf("ExParameter", "表达式参数");
    const bool expression = argument->IsNameOneOf("Expression", "表达式");
    if (!front && !behind && !list && !expression) continue;
    if (scope.empty()) return 0.0;
    if (front || behind) {
      if (!Cut(scope, *argument, front)) return 0.0;
    } else if (list) {
      // Kept for the expressions that follow; a list written after its Expression comes too late
      // for it.
      variables = UpperAscii(argument->GetValue());
    } else {
      scope = Trimmed(scope);
      const std::string expected = UpperAscii(argument->GetValue());
      // Equal length is required before equivalence is asked: B+A passes for A+B, but (A+B) has
      // five characters against three and fails.
      if (scope.size() == expected.size() &&
          grading::expression::CExpressionCompare().IsEquivalent(expected.c_str(), scope.c_str(), variables.c_str()))
        return 1.0;
    }
  }
  return 0.0;
}

double CheckFileExist(const CRuleScriptLine& line, const CRuleScriptToken& token, std::string answerFolder) {
  const int n = line.GetArgumentCount(&token);
  if (n < 1) return 1.0;
  if (!foundation::EndsWithBackslash(answerFolder)) answerFolder += '\\';
  int hits = 0;
  for (int i = 1; i <= n; ++i) {
    const CRuleScriptToken* argument = line.GetArgument(&token, i);
    if (!argument || !argument->IsNameOneOf("FileName1", "文件名1", "FileName2", "文件名2", "FileName3", "文件名3"))
      continue;
    // One matching file is enough for a hit, however many a wildcard finds.
    if (!platform::fs::FindFiles(answerFolder + Trimmed(argument->GetValue())).empty()) ++hits;
  }
  // Arguments with other names still count in n, so one found file beside an unknown argument
  // gives 0.5.
  return static_cast<double>(hits) / n;
}

}  // namespace calvone
