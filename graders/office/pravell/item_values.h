// The comparisons that the presentation items share: exact integers, named
// values of a constant group (the shared Office groups 1000..1019 or the
// presentation groups 4000..4019), truth values, stripped texts, and the
// walk over an item's attribute tokens (met over written).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/rules/rule_script_line.h"

namespace office {

bool ExactInteger(const std::string& value, int32_t actual);
// The value's number in the group (the row's value, or the text read as an
// integer) equals actual.
bool NamedValue(int32_t group, const std::string& value, int32_t actual);
// The truth of the value (group 1000 names or a number) equals actual's.
bool TruthValue(const std::string& value, int32_t actual);
// Blanks, line breaks, tabs and double quotes removed.
std::string Stripped(const std::string& text);

// Calls met(argument) for each argument of item in line and returns met
// over written; empty gives emptyResult. An automation failure ends the
// walk with what was met so far.
double WalkAttributes(const foundation::CRuleScriptLine* line, const foundation::CRuleScriptToken* item,
                      double emptyResult, const std::function<bool(const foundation::CRuleScriptToken&)>& met);

}  // namespace office
