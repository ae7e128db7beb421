/*
 * Compares values written in rules with values read from PowerPoint objects, and turns a list of
 * attributes into a score. The member readers throw the automation Error for a null object, so one
 * handler covers a missing object and a failed call. The comparisons return true or false to a
 * callback, which WalkAttributes runs on the arguments of an item and counts. No state is kept
 * between calls.
 */
#include "graders/office/pravell/item_values.h"

#include <cstdio>
#include <cstdlib>

#include "graders/office/base/named_const_table.h"
#include "graders/office/base/value_conversions.h"
#include "graders/office/pravell/ppt_const_table.h"
#include "platform/automation/error.h"
#include "platform/text/text.h"
#include "platform/ui/ui.h"

namespace office {

namespace {
const platform::automation::ObjectPtr& Present(const platform::automation::ObjectPtr& object) {
  if (!object) throw platform::automation::Error(platform::automation::kErrorException, "no object");
  return object;
}
}  // namespace

int32_t MemberInt(const platform::automation::ObjectPtr& object, int32_t id) {
  return Present(object)->get(id).ToInt32();
}
double MemberReal(const platform::automation::ObjectPtr& object, int32_t id) {
  return Present(object)->get(id).ToDouble();
}
std::string MemberText(const platform::automation::ObjectPtr& object, int32_t id) {
  return Present(object)->get(id).ToText();
}

void ShowEntryEffect(int32_t effect) {
  char box[48];
  std::snprintf(box, sizeof box, "EntryEffectID=%d", static_cast<int>(effect));
  platform::ui::MessageBox(box);
}

// atol reads the leading digits and gives 0 for text without a number, so "3 pt" equals 3 and an
// empty value equals 0.
bool ExactInteger(const std::string& value, int32_t actual) { return std::atol(value.c_str()) == actual; }

bool NamedValue(int32_t group, const std::string& value, int32_t actual) {
  if (group >= 4000) return CPptConstTable(group).EqualsNear(value.c_str(), actual, 100);
  return CMsoConstGroup(group).EqualsNear(value.c_str(), actual, 100);
}

bool TruthValue(const std::string& value, int32_t actual) {
  return CMsoConstGroup(1000).EqualsBool(value.c_str(), actual);
}

std::string Stripped(const std::string& text) { return NormalizeText(text.c_str(), true, true, true, true); }

bool MetOrLost(const std::function<bool()>& met) {
  try {
    return met();
  } catch (const platform::automation::Error&) {
    return false;
  }
}

namespace {
std::string UpperStripped(const std::string& text) { return platform::text::UpperAscii(Stripped(text)); }
}  // namespace

bool SameUpperText(const std::string& value, const std::string& actual) {
  return UpperStripped(value) == UpperStripped(actual);
}

// The rule's value is the part searched for; an empty value is found in any text.
bool ContainsUpperText(const std::string& value, const std::string& actual) {
  return UpperStripped(actual).find(UpperStripped(value)) != std::string::npos;
}

// With four attributes, three met give 0.75. If the third throws after two were met, the result is
// 2/4 = 0.5; with skipFailures the fourth still runs and can raise it to 0.75. A null line or an
// item without arguments returns emptyResult before the division, so n is at least 1 there.
double WalkAttributes(const foundation::CRuleScriptLine* line, const foundation::CRuleScriptToken* item,
                      double emptyResult, const std::function<bool(const foundation::CRuleScriptToken&)>& met,
                      bool skipFailures) {
  const int n = line ? line->GetArgumentCount(item) : 0;
  if (n <= 0) return emptyResult;
  int count = 0;
  try {
    for (int i = 1; i <= n; ++i) {
      const foundation::CRuleScriptToken* arg = line->GetArgument(item, i);
      if (arg && (skipFailures ? MetOrLost([&] { return met(*arg); }) : met(*arg))) ++count;
    }
  } catch (const platform::automation::Error&) {
    // the walk ends; the rest count as not met
  }
  return static_cast<double>(count) / n;
}

}  // namespace office
