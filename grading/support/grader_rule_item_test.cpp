/*
 * Pins down how a rule item splits a rule text into name, operator and value, and how it then
 * compares an actual value with that rule. A test sets the rule with SetItem and calls Compare
 * with a real, an integer or a text; the argument's type selects the comparison, so one operator
 * can succeed for a text and be refused for a number. The operator flag, the case switch and the
 * precision percentages are static and shared between items, so a test that changes a setting has
 * to put it back before the next test runs.
 */
#include "grading/support/grader_rule_item.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grading/support/psd_item_values.h"

namespace grading {
namespace {

using Item = CQbxMarkRuleItemValue;

// Quotes come off as a matching pair: a lone ' and the mixed "x' stay in the value. Outer blanks
// of the rule go, blanks beside the operator stay, so 字号 keeps its trailing blank and 12 its
// leading one. Without an operator the whole text, quotes included, becomes the value, and SetItem
// still returns true.
TEST(GraderRuleItem, SplitRemovesEnclosingQuotes) {
  struct Case {
    const char* text;
    const char* name;
    const char* value;
    EnumCompareCode code;
  };
  const std::vector<Case> cases = {
      {"字体=='宋体'", "字体", "宋体", foundation::kCompareEql},
      {"字体=\"宋体\"", "字体", "宋体", foundation::kCompareEql},
      {"a==\"\"", "a", "", foundation::kCompareEql},
      {"a=='", "a", "'", foundation::kCompareEql},
      {"a=\"x'", "a", "\"x'", foundation::kCompareEql},
      {"  字号 >= 12  ", "字号 ", " 12", foundation::kCompareGreateEql},
      {"a=@=1..5", "a", "1..5", foundation::kCompareBetween},
      {"a=@b", "a", "b", foundation::kCompareTail},
      {"\"宋体\"", "", "\"宋体\"", foundation::kCompareNone},
  };
  for (const Case& c : cases) {
    Item item;
    EXPECT_TRUE(item.SetItem(c.text));
    EXPECT_STREQ(item.GetNameString(), c.name) << c.text;
    EXPECT_STREQ(item.GetValueString(), c.value) << c.text;
    EXPECT_EQ(item.GetCompareCode(), c.code) << c.text;
  }
}

struct RealCase {
  const char* rule;
  double actual;
  bool expected;
};

// An actual of 49.6 prints as 50 and so meets >=50, while 49.4 prints as 49 and does not. In the
// range 90..110 the margin for 111.0 is 1.11, which lets it pass; 112.2 has a margin of 1.122 but
// lies 2.2 beyond the bound.
TEST(GraderRuleItem, RealsCompareAsPrintedWholeNumbers) {
  const std::vector<RealCase> cases = {
      {"透明度>=50", 49.6, true},  {"透明度>=50", 49.4, false}, {"x==100", 100.4, true},
      {"x==100", 100.6, false},    {"x==100", 99.5, true},      {"x!=100", 100.6, true},
      {"x>100", 100.4, false},     {"x<100", 99.6, false},      {"x<=100", 100.4, true},
      // Halves round away from zero, as the original C library printed them.
      {"x==49", 48.5, true},       {"x==48", 48.5, false},      {"x==50", 49.5, true},
      {"x==-49", -48.5, true},     {"x==3", 2.5, true},         {"x==0", 0.4, true},
      // The range keeps its tolerance (1 % of the larger magnitude).
      {"x=@=90..110", 111.0, true}, {"x=@=90..110", 112.2, false}, {"x=@=90..110", 89.2, true},
      {"x=@=90..110", 88.0, false},
  };
  for (const RealCase& c : cases) {
    Item item;
    item.SetItem(c.rule);
    EXPECT_EQ(item.Compare(c.actual), c.expected) << c.rule << " with " << c.actual;
    EXPECT_FALSE(Item::m_OperNotSupport);
  }
}

// Integers get no rounding or margin, so 6 is outside 1..5. A value without digits, such as abc,
// reads as 0 and therefore equals an actual 0.
TEST(GraderRuleItem, IntegersCompareExactly) {
  struct Case {
    const char* rule;
    int32_t actual;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"x<5", 5, false}, {"x<5", 4, true},      {"x<=5", 5, true},      {"x>5", 5, false},
      {"x>=5", 5, true}, {"x==5", 6, false},    {"x<>5", 6, true},      {"x=@=1..5", 1, true},
      {"x=@=1..5", 5, true}, {"x=@=1..5", 6, false}, {"x== 12 ", 12, true}, {"x==abc", 0, true},
  };
  for (const Case& c : cases) {
    Item item;
    item.SetItem(c.rule);
    EXPECT_EQ(item.Compare(c.actual), c.expected) << c.rule << " with " << c.actual;
  }
  Item item;
  item.SetItem("x==-1");
  EXPECT_TRUE(item.Compare(uint32_t{0xFFFFFFFF}));
}

TEST(GraderRuleItem, UnitAndValueNames) {
  CPsdRuleItemValue psd;
  psd.SetItem("宽度==5厘米");
  EXPECT_TRUE(psd.Compare(5.0));
  EXPECT_FALSE(psd.Compare(6.0));
  EXPECT_TRUE(psd.Compare(5.0, "5CM"));
  EXPECT_TRUE(psd.Compare(int32_t{5}, " 5cm "));
  psd.SetItem("可见==真");
  EXPECT_TRUE(psd.Compare(int32_t{1}));
  EXPECT_FALSE(psd.Compare(int32_t{0}));
  // The rule says 真, which is 1, yet an actual 0 passes: the second argument stands in for the
  // rule's value text, and 假 reads as 0.
  EXPECT_TRUE(psd.Compare(int32_t{0}, "假"));

  CBlendModeItemValue blend;
  blend.SetItem("模式==叠加");
  EXPECT_TRUE(blend.Compare(int32_t{12}));
  EXPECT_FALSE(blend.Compare(int32_t{13}));
  EXPECT_EQ(blend.TextToLong("正常"), 2);
  EXPECT_EQ(blend.TextToLong("亮度"), 23);
  EXPECT_EQ(blend.TextToLong("饱和度"), 21);
  // Units belong to the size item only.
  EXPECT_EQ(blend.TextToLong("5厘米"), 5);
  EXPECT_EQ(psd.TextToDouble("2.5厘米"), 2.5);
}

TEST(GraderRuleItem, ListsReplaceByNameAndUseTheFirstMatchingUnit) {
  Item item;
  EXPECT_TRUE(item.SetUnitName("m", "100"));
  EXPECT_TRUE(item.SetUnitName("mm", "0.1"));
  EXPECT_TRUE(item.SetValueName("Half", "50"));
  // HALF finds the entry Half, since names are matched without regard to case, and its value 50
  // gives way to 0.5.
  EXPECT_TRUE(item.SetValueName("HALF", "0.5"));
  EXPECT_FALSE(item.SetValueName(nullptr, "1"));
  EXPECT_FALSE(item.SetUnitName("", "1"));

  EXPECT_EQ(item.TextToDouble("half"), 0.5);  // replaced, not appended
  EXPECT_EQ(item.TextToDouble(" 3m "), 300);
  // "3mm" ends with "m", which comes first in the list: "3m" times 100.
  EXPECT_EQ(item.TextToDouble("3mm"), 300);
  EXPECT_EQ(item.TextToLong("3M"), 300);
  EXPECT_EQ(item.TextToLong("x"), 0);
  EXPECT_EQ(item.TextToLong("99999999999"), INT32_MAX);

  // With the lists gone a unit has no factor, but leading digits still count; a bare word has none
  // and reads as 0.
  item.FreeValueLists();
  EXPECT_EQ(item.TextToDouble("half"), 0);
  EXPECT_EQ(item.TextToDouble("3m"), 3);
}

TEST(GraderRuleItem, UnitsEndOnACharacter) {
  Item item;
  item.SetUnitName("]", "10");
  // 乚 is 81 5D in GBK: its trail byte is no unit.
  EXPECT_EQ(item.TextToLong("7乚"), 7);
  EXPECT_EQ(item.TextToLong("7]"), 70);
}

// Blanks in the rule value and letter case are ignored here. The operator @= holds when either
// text begins with the other, which is why AB accepts both ABC and A, and why an empty side
// passes.
TEST(GraderRuleItem, Texts) {
  struct Case {
    const char* rule;
    const char* actual;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"a==A B", "ab", true},      {"a==宋 体", "宋体", true},   {"a!=x", "X", false},
      {"a@>BC", "abcd", true},     {"a@<abcd", "BC", true},     {"a@=AB", "ABC", true},
      {"a@=AB", "A", true},        {"a@=X", "", true},          {"a@=", "X", true},
      {"a=@BC", "ABC", true},      {"a=@AB", "ABC", false},     {"a>=b", "b", true},
      {"a<b", "ab", true},         {"a>b", "ba", true},         {"a=@=a..c", "B", true},
      {"a=@=a..c", "d", false},    {"a=@=x", "", true},         {"a=@=x", "x", false},
      // 乚 is 81 5D: its trail byte "]" is not contained.
      {"a@>]", "乚", false},
  };
  for (const Case& c : cases) {
    Item item;
    item.SetItem(c.rule);
    EXPECT_EQ(item.Compare(c.actual), c.expected) << c.rule << " with " << c.actual;
    EXPECT_FALSE(Item::m_OperNotSupport);
  }
  Item item;
  item.SetItem("a==A B");
  // The switch takes effect although the rule was set earlier, so it is read at compare time. It
  // governs case alone: A B goes on matching AB.
  Item::m_StringCaseOn = true;
  EXPECT_FALSE(item.Compare("ab"));
  EXPECT_TRUE(item.Compare("AB"));
  Item::m_StringCaseOn = false;
}

TEST(GraderRuleItem, OperatorsThatDoNotFitSetTheFlag) {
  Item item;
  item.SetItem("x@>3");
  EXPECT_FALSE(item.Compare(3.0));
  EXPECT_TRUE(Item::m_OperNotSupport);
  EXPECT_FALSE(item.Compare(int32_t{3}));
  EXPECT_TRUE(Item::m_OperNotSupport);
  EXPECT_TRUE(item.Compare("345"));
  // A compare that fits clears the flag again, so the flag tells of the latest call and has to be
  // read before the next one.
  EXPECT_FALSE(Item::m_OperNotSupport);

  item.SetItem("宋体");
  EXPECT_EQ(item.GetCompareCode(), foundation::kCompareNone);
  // All three compares run while the list is built, before the first pass of the loop, so the flag
  // checked inside is the one the last of them left.
  for (bool result : {item.Compare(1.0), item.Compare(int32_t{1}), item.Compare("宋体")}) {
    EXPECT_FALSE(result);
    EXPECT_TRUE(Item::m_OperNotSupport);
  }
}

TEST(GraderRuleItem, ValueTextEscapes) {
  Item item;
  item.SetItem("a=\"\\\"a\\nb\\\"\"");  // a="\"a\nb\"" -> value \"a\nb\"
  EXPECT_EQ(item.RealFormat("\"a\\nb\""), "a\nb");
  // The doubled backslash is consumed as one escape, so the n behind it stays a letter and the
  // final \r alone becomes a control character.
  EXPECT_EQ(item.RealFormat("x\\\\n\\r"), "x\\n\r");
  EXPECT_EQ(item.GetRealValueString(), "\"a\nb\"");
  EXPECT_TRUE(item.Compare("\"a\nb\""));
}

TEST(GraderRuleItem, Tolerances) {
  EXPECT_EQ(Item::GetPrecisionPercent(true), 1);
  EXPECT_EQ(Item::GetPrecisionPercent(false), 0);
  EXPECT_DOUBLE_EQ(Item::GetErrorRange(111.0, -90.0), 1.11);
  EXPECT_EQ(Item::GetErrorRange(int32_t{1000}, int32_t{-5}), 0);
  Item::m_IntegerPrecisionPercent = 90;
  // A setting of 90 leaves a margin of 10 %: 1005 gives 100.5, cut to 100.
  EXPECT_EQ(Item::GetErrorRange(int32_t{-1005}, int32_t{5}), 100);
  // The magnitude 2147483648 does not fit into int32_t, yet its tenth has to come out positive and
  // complete.
  EXPECT_EQ(Item::GetErrorRange(INT32_MIN, int32_t{0}), 214748364);
  Item::m_IntegerPrecisionPercent = 100;
}

}  // namespace
}  // namespace grading
