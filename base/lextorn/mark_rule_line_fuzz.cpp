// Fuzz target: Lextorn's rule lines, macro heads and rule items. The input
// is rule text; each line is parsed as a rule line and as a macro head, and
// every argument of its items is split and taken as a rule item, compared
// with numbers and texts, and formatted both ways.
#include <cstdint>
#include <string>

#include "base/lextorn/mark_macro_key.h"
#include "base/lextorn/mark_rule_item_value.h"
#include "base/lextorn/mark_rule_text_line.h"
#include "base/tirrel/qbx_string_compare.h"
#include "base/tirrel/qbx_string_link_queue.h"
#include "tests/fuzz/fuzz_kit.h"

namespace {

void Item(const char* text) {
  CQbxMarkRuleItemValue item;
  item.SetItem(text);
  item.GetRealValueString();
  item.GetCompareCode();
  item.Compare(1.5);
  item.Compare(7);
  item.Compare(static_cast<uint32_t>(7));
  item.Compare("text");
  item.Compare(item.GetNameString());
  item.StringFormat(item.GetValueString());
  item.RealFormat(item.GetValueString());
  item.Dump(false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CQbxStringCompare::SetDeliChars(";");
  for (const std::string& line : velmora::fuzz::Lines(velmora::fuzz::AsText(data, size), 64)) {
    CQbxMarkRuleTextLine rule;
    rule.SetValue(line.c_str());
    rule.GetLineMarkPtr();
    for (int k = 0; k < rule.GetRangeCount() + rule.GetFunctionCount(); ++k) {
      const SRangeFuncItem* it = k < rule.GetRangeCount() ? rule.GetRangeItem(k)
                                                          : rule.GetFunctionItem(k - rule.GetRangeCount());
      if (!it) __builtin_trap();  // every counted item exists
      CQbxStringLinkQueue arguments;
      CQbxMarkRuleTextLine::SpliteArgument(arguments, it->arguments);
      Item(it->arguments);
    }
    rule.Dump(false);
    CQbxMarkMacroKey macro;
    int position = 0;
    CQbxMarkMacroKey::EqlMacroKey(line.c_str(), &position);
    if (macro.SetValuesString(line.c_str())) {
      for (int a = 0; a < macro.GetArgumentsCount(); ++a) Item(macro.GetArgumentsItem(a));
      macro.GetArgumentValue("Index");
    }
    Item(line.c_str());
  }
  return 0;
}
