// Fuzz target: the expression check as a rule line drives it. The input is
// two parts, the rule line (its last token with arguments is the check, as
// in "Expression(ExParameter=A,B, Front=X=, Behind=;, Expression=A+B)") and
// the scope text the line selected. The check cuts the scope, then asks the
// expression evaluator whether the two are equivalent. The allocator is
// bounded as in the interpreter's target, so growth shows as a crash.
#include <cstdint>
#include <string>

#include "foundation/rules/rule_script_line.h"
#include "graders/programs/calvone/vb_checks.h"
#include "tests/fuzz/fuzz_kit.h"

extern "C" const char* __asan_default_options() {
  return "hard_rss_limit_mb=1536:max_allocation_size_mb=256:allocator_may_return_null=0";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace calvone;
  const auto parts = velmora::fuzz::SplitParts(data, size, 2);
  const std::string rule(parts[0]);
  const std::string scope(parts[1]);
  CRuleScriptLine line;
  if (!line.Parse(rule.c_str(), 1)) return 0;
  for (int i = 0; i < line.GetCount(); ++i) {
    const CRuleScriptToken* token = line.GetItem(i);
    if (line.GetArgumentCount(token) <= 0) continue;
    const double r = CheckExpression(line, *token, scope);
    if (r != 0.0 && r != 1.0) __builtin_trap();
  }
  return 0;
}
