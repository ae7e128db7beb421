// The scope words that open a rule line:
//   RANGE::Word(arguments) -> RANGE::Other(arguments) -> command(arguments)
// A grader narrows what the command looks at with each scope word in turn.
#pragma once

#include <string_view>

#include "foundation/rules/rule_script_line.h"

namespace foundation {

// True for a token text that starts with "RANGE::" (any case).
bool IsScopeWord(std::string_view text);

// From the line's start, hands each leading scope word to apply
// (bool(CRuleScriptToken*)) and moves past its arguments and the "->" after
// it. False as soon as apply refuses a word; true otherwise, with the cursor
// on the token after the scopes (the command; none for a line of scopes).
// An exception from apply leaves the cursor where it was.
template <class Apply>
bool WalkScopes(CRuleScriptLine& line, Apply&& apply) {
  line.SetCursor(0);
  for (CRuleScriptToken* token = line.Current(); token && IsScopeWord(token->GetRawText());
       token = line.Current()) {
    if (!apply(token)) return false;
    line.SkipArguments(token);
    const CRuleScriptToken* after = line.Current();
    if (!after || after->GetRawText() != "->") break;
    line.Next();
  }
  return true;
}

}  // namespace foundation
