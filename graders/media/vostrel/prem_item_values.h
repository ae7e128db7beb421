// Rule items with value names for Premiere's enumerated settings: a value
// may be written as the number Premiere stores or as the name it shows
// (looked up as a whole text, ignoring case). Each class only fills the
// value-name list of the graders' rule item.
#pragma once

#include "grading/support/grader_rule_item.h"

namespace vostrel {

using grading::CQbxMarkRuleItemValue;

#define VOSTREL_ITEM(Name)                         \
  class Name : public CQbxMarkRuleItemValue {      \
   public:                                         \
    Name();                                        \
  };

VOSTREL_ITEM(CPremLevelItemValue)         // transition anti-aliasing quality
VOSTREL_ITEM(CTransitionAlignItemValue)   // transition alignment
VOSTREL_ITEM(CPremNoneLowHighItemValue)   // effect "滤波"
VOSTREL_ITEM(CBlurDimensionItemValue)
VOSTREL_ITEM(CBlurMethodItemValue)
VOSTREL_ITEM(CPremQualityItemValue)
VOSTREL_ITEM(CPremChannelItemValue)
VOSTREL_ITEM(CLensTypeItemValue)
VOSTREL_ITEM(CCompositeModeItemValue)
VOSTREL_ITEM(CNoneGreenBlueItemValue)
VOSTREL_ITEM(CTitleTypeItemValue)
VOSTREL_ITEM(CPremColourItemValue)

#undef VOSTREL_ITEM

// The colour name of an "R,G,B" text (exact text); "" when no row has it.
const char* PremColourName(const char* rgb);

}  // namespace vostrel
