// The searches of the Flash grader's scope words, shared with the checks
// that look for a second element. Each moves the document cursor as the
// scope word does and returns false where its search fails (leaving the
// cursor where the search stopped). Attribute values are compared exactly.
#pragma once

#include "foundation/rules/rule_script_token.h"
#include "foundation/xml/markup.h"

namespace kindral {

// The next child named tag of the current element (after the child
// position) whose attribute a.name is a.value and, when b is given,
// whose attribute b.name is b.value.
bool FindChildWith(foundation::CMarkup& doc, const char* tag, const foundation::CRuleScriptToken* a,
                   const foundation::CRuleScriptToken* b = nullptr);
// Reset, then the "Document" child of the root.
bool FindDocument(foundation::CMarkup& doc);
// Into the element in scope, into its child named group, then the first
// child named tag matching the attributes (a may be null: the first one).
bool FindInGroup(foundation::CMarkup& doc, const char* group, const char* tag, const foundation::CRuleScriptToken* a,
                 const foundation::CRuleScriptToken* b = nullptr);

}  // namespace kindral
