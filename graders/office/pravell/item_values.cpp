#include "graders/office/pravell/item_values.h"

#include <cstdlib>

#include "graders/office/base/named_const_table.h"
#include "graders/office/base/value_conversions.h"
#include "graders/office/pravell/ppt_const_table.h"
#include "platform/automation/error.h"

namespace office {

bool ExactInteger(const std::string& value, int32_t actual) { return std::atol(value.c_str()) == actual; }

bool NamedValue(int32_t group, const std::string& value, int32_t actual) {
  if (group >= 4000) return CPptConstTable(group).EqualsNear(value.c_str(), actual, 100);
  return CMsoConstGroup(group).EqualsNear(value.c_str(), actual, 100);
}

bool TruthValue(const std::string& value, int32_t actual) {
  return CMsoConstGroup(1000).EqualsBool(value.c_str(), actual);
}

std::string Stripped(const std::string& text) { return NormalizeText(text.c_str(), true, true, true, true); }

double WalkAttributes(const foundation::CRuleScriptLine* line, const foundation::CRuleScriptToken* item,
                      double emptyResult, const std::function<bool(const foundation::CRuleScriptToken&)>& met) {
  const int n = line ? line->GetArgumentCount(item) : 0;
  if (n <= 0) return emptyResult;
  int count = 0;
  try {
    for (int i = 1; i <= n; ++i) {
      const foundation::CRuleScriptToken* arg = line->GetArgument(item, i);
      if (arg && met(*arg)) ++count;
    }
  } catch (const platform::automation::Error&) {
    // the walk ends; the rest count as not met
  }
  return static_cast<double>(count) / n;
}

}  // namespace office
