// The presentation grader's named constants (groups 4000..4019: scheme
// colours, slide sizes, entry effects, layouts, sound kinds, transition
// speeds, colour names as "RGB:" texts, show kinds, alignments ...) and the
// value names that the slide-transition attributes attach to their rule
// items.
#pragma once

#include <cstdint>

#include "graders/office/base/named_const_table.h"
#include "grading/support/grader_rule_item.h"

namespace office {

extern const SNamedConstRow g_PptConstRows[];

// The presentation table restricted to one group (none: finds no name).
class CPptConstTable : public CNamedConstTable {
 public:
  CPptConstTable();
  explicit CPptConstTable(int32_t group);
};

// A rule item of the presentation grader: real comparisons round both
// sides to whole numbers; a missing operator shows "unknow operater".
class CPptRuleItem : public grading::CQbxMarkRuleItemValue {
 protected:
  void OnMissingOperator() override;
};

enum class PptValueNames { kPlain, kSpeed, kSound, kBool, kEffect };
// A rule item carrying the value names of one kind, split from text.
CPptRuleItem MakePptRuleItem(PptValueNames names, const char* text);

}  // namespace office
