// The comparisons that the presentation items share: exact integers, named
// values of a constant group (the shared Office groups 1000..1019 or the
// presentation groups 4000..4019), truth values, stripped texts, and the
// walk over an item's attribute tokens (met over written).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/rules/rule_script_line.h"
#include "platform/automation/object.h"

namespace office {

// A member of an automation object; a null object fails as a failing call.
int32_t MemberInt(const platform::automation::ObjectPtr& object, int32_t id);
double MemberReal(const platform::automation::ObjectPtr& object, int32_t id);
std::string MemberText(const platform::automation::ObjectPtr& object, int32_t id);
// The box "EntryEffectID=<effect>", shown in every mode.
void ShowEntryEffect(int32_t effect);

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
// walk with what was met so far, or with skipFailures only loses that
// attribute.
double WalkAttributes(const foundation::CRuleScriptLine* line, const foundation::CRuleScriptToken* item,
                      double emptyResult, const std::function<bool(const foundation::CRuleScriptToken&)>& met,
                      bool skipFailures = false);
// met(), with an automation failure counted as not met.
bool MetOrLost(const std::function<bool()>& met);
// Both normalized and upper-cased: equal, or (contains) actual holds value.
bool SameUpperText(const std::string& value, const std::string& actual);
bool ContainsUpperText(const std::string& value, const std::string& actual);

}  // namespace office
