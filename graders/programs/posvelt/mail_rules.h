// The eight operation rules of the mail grader. Each reads the letters of
// one block and compares the rule's arguments ("name=value") with their
// fields: exactly (byte for byte), or for the body in most rules by
// containment. A name a rule does not accept matches nothing but counts.
//  - "all" rules give 1.0 at the first letter that matches every argument
//    (the download rule also needs the file <folder>\<attachment1>);
//  - "best share" rules (save, send, reply) give the best matched / n.
// A rule without arguments gives 1.0 without reading the mailbox.
#pragma once

#include "foundation/rules/rule_script_line.h"
#include "graders/programs/posvelt/mailbox_letters.h"

namespace posvelt {

// The rule named by the operation keyword (Chinese or English, any case);
// null when none.
struct MailRule;
const MailRule* FindMailRule(const foundation::CRuleScriptToken& keyword);

// The rule's fraction for the operation token of the line.
double MarkMailOperation(const MailRule& rule, const foundation::CRuleScriptLine& line,
                         const foundation::CRuleScriptToken& token, CMailLetters& letters);

}  // namespace posvelt
