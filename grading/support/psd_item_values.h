// Rule items of the image-editor grader that know its value words: sizes
// with a unit ("5厘米", "5cm"), truth words ("真", "假") and the editor's
// blend-mode names ("叠加" is 12).
#pragma once

#include "grading/support/grader_rule_item.h"

namespace grading {

// Units "厘米" and "cm" (factor 1); value names "真" = 1 and "假" = 0.
class CPsdRuleItemValue : public CQbxMarkRuleItemValue {
 public:
  CPsdRuleItemValue();
};

// The 22 blend-mode names, "正常" = 2 to "亮度" = 23; no units.
class CBlendModeItemValue : public CQbxMarkRuleItemValue {
 public:
  CBlendModeItemValue();
};

}  // namespace grading
