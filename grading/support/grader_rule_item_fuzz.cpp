// Fuzz target: the graders' rule item and rule groups. The input is rule
// text. Each line is taken as a rule item (with the value and unit names the
// graders set), compared with numbers and texts and read as numbers; its
// first word then runs through the rule groups as a line's keyword, whose
// fraction must stay within 0 and 1.
#include <cstdint>
#include <string>
#include <vector>

#include "grading/support/grader_rule_item.h"
#include "grading/support/rule_groups.h"
#include "tests/fuzz/fuzz_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace grading;
  const std::vector<std::string> lines = velmora::fuzz::Lines(velmora::fuzz::AsText(data, size), 64);
  CRuleGroups groups;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    CQbxMarkRuleItemValue item;
    item.SetValueName("红色", "255");
    item.SetUnitName("磅", "20");
    item.SetUnitName("cm", "567");
    item.SetItem(line.c_str());
    item.GetCompareCode();
    item.GetRealValueString();
    item.Compare(1.5);
    item.Compare(7);
    item.Compare(static_cast<uint32_t>(7));
    item.Compare("text");
    item.Compare(item.GetNameString());
    item.TextToLong(item.GetValueString());
    item.TextToDouble(item.GetValueString());
    const std::string keyword = line.substr(0, line.find(' '));
    groups.BeforeLine(keyword);
    groups.AddLine(keyword, static_cast<double>(i % 3) / 2.0, 1.0 + static_cast<double>(i % 4));
  }
  const double fraction = groups.Fraction();
  if (!(fraction >= 0.0 && fraction <= 1.0)) __builtin_trap();
  return 0;
}
