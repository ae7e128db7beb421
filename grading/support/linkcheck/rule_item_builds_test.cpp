// The three builds of the rule item in one program: Lextorn's exported
// class, the client's split-only build and the graders' build link side by
// side, each with its own settings.
#include <gtest/gtest.h>

#include "base/lextorn/mark_rule_item_value.h"
#include "foundation/rules/rule_item_value.h"
#include "grading/support/grader_rule_item.h"

namespace {

TEST(RuleItemBuilds, LinkTogetherAndKeepTheirOwnRules) {
  ::CQbxMarkRuleItemValue lextorn;
  foundation::CQbxMarkRuleItemValue client;
  grading::CQbxMarkRuleItemValue grader;
  lextorn.SetItem("x==100");
  client.SetItem("x==100");
  grader.SetItem("x==100");
  EXPECT_STREQ(client.GetValueString(), grader.GetValueString());
  // Lextorn allows 5 %; the graders compare whole numbers as printed.
  EXPECT_TRUE(lextorn.Compare(104.9));
  EXPECT_FALSE(grader.Compare(104.9));
  EXPECT_TRUE(grader.Compare(100.4));

  grading::CQbxMarkRuleItemValue::m_DoublePrecisionPercent = 50;
  EXPECT_EQ(::CQbxMarkRuleItemValue::GetPrecisionPercent(true), 5);
  EXPECT_EQ(grading::CQbxMarkRuleItemValue::GetPrecisionPercent(true), 50);
  grading::CQbxMarkRuleItemValue::m_DoublePrecisionPercent = 99;
}

}  // namespace
