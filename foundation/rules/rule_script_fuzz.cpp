// Fuzz target: the rule script toolkit and the client's rule item. The
// input is a rule text; it is loaded in both modes and both token splits,
// every token is walked with its arguments, and every token's text is split
// as a rule item.
#include <cstdint>
#include <string>

#include "foundation/rules/rule_item_value.h"
#include "foundation/rules/rule_script.h"
#include "tests/fuzz/fuzz_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace foundation;
  const std::string text(velmora::fuzz::AsText(data, size));
  for (int mode : {0, 1}) {
    for (RuleTokenSplit split : {RuleTokenSplit::kOperator, RuleTokenSplit::kFirstEqual}) {
      CRuleScript script;
      script.Load(text.c_str(), mode, split);
      for (int i = 0; i < script.GetLineCount(); ++i) {
        CRuleScriptLine* line = script.GetLine(i);
        if (!line) __builtin_trap();  // every counted line exists
        line->Dump();
        for (int t = 0; t < line->GetCount(); ++t) {
          CRuleScriptToken* token = line->GetItem(t);
          if (!token) __builtin_trap();
          for (int a = 1; a <= line->GetArgumentCount(token); ++a) line->GetArgument(token, a);
          token->IsNumber();
          token->IsExistName();
          token->WantsExistence();
          if (mode == 0 && split == RuleTokenSplit::kOperator) {
            CQbxMarkRuleItemValue item;
            item.SetItem(token->GetRawText().c_str());
            // The client's item splits only: its parts must come from the text.
            if (std::string(item.GetNameString()).size() + std::string(item.GetValueString()).size() >
                token->GetRawText().size())
              __builtin_trap();
          }
        }
        while (!line->AtEnd()) {
          CRuleScriptToken* token = line->Current();
          if (!line->SkipArguments(token)) line->Next();
        }
      }
    }
  }
  return 0;
}
