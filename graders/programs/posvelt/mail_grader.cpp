/*
 * Scores a line in two stages that share m_Letters: the selector's arguments must each leave
 * letters in the list, then the operation token is looked up and marked. The resulting share, 0 to
 * 1, is scaled by the line's weight, and a missing operation or unknown keyword gives 0.
 */
#include "graders/programs/posvelt/mail_grader.h"

#include "graders/programs/posvelt/mail_rules.h"

namespace posvelt {
namespace {

struct Selector {
  const char* name;
  const char* field;
};
constexpr Selector kSelectors[] = {
    {"主题", "item"},   {"发件人", "sender"},   {"收件人", "collector"},    {"抄送人", "CC"},
    {"密送", "MCC"},    {"邮件正文", "content"}, {"附件1", "attachment1"},
};

}  // namespace

double CMailGrader::EvaluateLine() {
  foundation::CRuleScriptLine& line = *m_CurrentLine;
  line.SetCursor(0);
  const foundation::CRuleScriptToken* first = line.Current();
  if (!first) return 0.0;
  if (first->GetRawText() == "EMAIL") {
    const int n = line.GetArgumentCount(first);
    for (int i = 1; i <= n; ++i) {
      const foundation::CRuleScriptToken* arg = line.GetArgument(first, i);
      if (!arg) continue;
      // An argument whose name is in no row falls through this loop and is ignored, so it cannot
      // fail the line.
      for (const Selector& s : kSelectors) {
        if (!arg->IsNameOneOf(s.name)) continue;
        m_Letters.SelectLetters(s.field, arg->GetValue());
        if (m_Letters.Letters().empty()) return 0.0;
        break;
      }
    }
  }
  if (!line.SkipArguments(first)) return 0.0;
  const foundation::CRuleScriptToken* operation = line.Current();
  if (!operation) return 0.0;
  const MailRule* rule = FindMailRule(*operation);
  if (!rule) return 0.0;
  return MarkMailOperation(*rule, line, *operation, m_Letters) * line.m_Weight;
}

}  // namespace posvelt
