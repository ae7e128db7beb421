// The mail grader: the log graders' rule loop with MarkMailRule as line
// dispatcher. A line is an optional selector "EMAIL(<field>=<value>, ...)"
// (exactly "EMAIL"; every known argument must find some letter of any block
// whose field equals the value, else the line scores 0), then an operation
// keyword with its arguments (mail_rules.h), which scores the line. The
// operation is always the token behind the first token's argument list.
#pragma once

#include "graders/programs/posvelt/mailbox_letters.h"
#include "graders/programs/ruleloop/log_rule_loop.h"

namespace posvelt {

class CMailGrader : public ruleloop::CLogRuleGrader {
 public:
  CMailGrader() : m_Letters(m_AnswerFolder) {}

 protected:
  double EvaluateLine() override;

 private:
  CMailLetters m_Letters;  // the letter list over m_AnswerFolder
};

}  // namespace posvelt
