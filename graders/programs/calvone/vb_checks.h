// Calvone's checks of the scope text and the answer folder. Each takes the
// check token of the current line (its arguments are the tokens between
// its "(" and ")", names compared ignoring case, English or Chinese) and
// returns a result from 0 to 1, which the dispatcher multiplies by the
// line's weight. A token without arguments gives 1.0 in every check that
// takes arguments; an empty scope gives 0 where the scope is needed.
#pragma once

#include <string>

#include "foundation/rules/rule_script_line.h"

namespace calvone {

// What the line's last scope word selected.
enum class VbScopeKind { kNone, kProgram, kSub, kControl, kField, kRow };

using foundation::CRuleScriptLine;
using foundation::CRuleScriptToken;

// Properties written in a control block: Type=class, or Name=Value lines
// followed by a line break or a comment; hits / arguments.
double CheckSetAttribute(const CRuleScriptLine& line, const CRuleScriptToken& token, const std::string& scope);
// A statement in the scope (Front / Behind cut it, Answer tests it): 0 or 1.
double CheckKeyWord(const CRuleScriptLine& line, const CRuleScriptToken& token, std::string scope,
                    VbScopeKind kind);
// The last scope word found its procedure or control by name.
double CheckExist(VbScopeKind kind);
// An expression of the scope equivalent to the expected one: 0 or 1.
double CheckExpression(const CRuleScriptLine& line, const CRuleScriptToken& token, std::string scope);
// FileName1..3 (wildcards allowed) found in the answer folder; hits / arguments.
double CheckFileExist(const CRuleScriptLine& line, const CRuleScriptToken& token, std::string answerFolder);

}  // namespace calvone
