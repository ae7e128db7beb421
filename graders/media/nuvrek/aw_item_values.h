// Rule items whose values may be written as words: colour words as the
// colour numbers Authorware exports (0x00BBGGRR), and 是/否 as 1/0. Each
// class only fills the value-name list of the graders' rule item.
#pragma once

#include "grading/support/grader_rule_item.h"

namespace nuvrek {

using grading::CQbxMarkRuleItemValue;

class CColourNameItemValue : public CQbxMarkRuleItemValue {
 public:
  CColourNameItemValue();
};

class CYesNoItemValue : public CQbxMarkRuleItemValue {
 public:
  CYesNoItemValue();
};

}  // namespace nuvrek
