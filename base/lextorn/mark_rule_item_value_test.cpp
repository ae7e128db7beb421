/*
 * Checks rule items from split to verdict with tables of rule texts, actual values and expected
 * answers. A rule text goes through SetItem, then one of the Compare forms reads the stored
 * operator and value, and some tests go on to the escaping, error and dump texts. The settings and
 * m_OperNotSupport are static and shared by all items, so the fixture puts them back around each
 * of its tests. The test for failed allocation stands apart from the fixture, because the
 * constructor is expected to end the process and must run in a child.
 */
#include "base/lextorn/mark_rule_item_value.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/tirrel/qbx_memory.h"
#include "platform/ui/ui.h"

namespace {

// Every test starts from the initial process-wide settings and leaves them so.
class RuleItemTest : public ::testing::Test {
 protected:
  // Resetting before as well as after means that a test depends neither on what ran earlier nor on
  // how the previous test ended.
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  // A new process-wide setting must be added here too, or a test that changes it will leak the
  // change into the tests that follow.
  static void Reset() {
    CQbxMarkRuleItemValue::m_IntegerPrecisionPercent = 100;
    CQbxMarkRuleItemValue::m_DoublePrecisionPercent = 95;
    CQbxMarkRuleItemValue::m_StringTrimBlank = true;
    CQbxMarkRuleItemValue::m_StringCaseOn = false;
    CQbxMarkRuleItemValue::m_OperNotSupport = false;
  }
  // Goes through SetItem, so the rows of the tables below exercise the split as well as the
  // comparison. The item comes back by value and can be used as a temporary within one expression.
  static CQbxMarkRuleItemValue Item(const char* text) {
    CQbxMarkRuleItemValue item;
    item.SetItem(text);
    return item;
  }
};

TEST_F(RuleItemTest, InitialSettings) {
  EXPECT_EQ(CQbxMarkRuleItemValue::GetPrecisionPercent(true), 5);
  EXPECT_EQ(CQbxMarkRuleItemValue::GetPrecisionPercent(false), 0);
  EXPECT_TRUE(CQbxMarkRuleItemValue::m_StringTrimBlank);
  EXPECT_FALSE(CQbxMarkRuleItemValue::m_StringCaseOn);
}

// Matching takes the first row that fits, so a longer operator must stand before its own
// beginnings: "=@=" before "=@", and both before "=". Moving "=" up would split "a==b" into "a"
// and "=b".
TEST_F(RuleItemTest, OperatorTableOrderAndEnd) {
  const char* texts[] = {"==", "!=", "<>", ">=", "<=", ">", "<", "=@=", "@=", "=@", "@>", "@<", "="};
  // Codes repeat where two spellings mean the same: rows 0 and 12 ("==" and "=") and rows 1 and 2
  // ("!=" and "<>"). A lookup by code therefore cannot tell which spelling was written.
  int codes[] = {65686, 65687, 65687, 65688, 65689, 65690, 65691, 65692, 65695, 65696, 65693, 65694, 65686};
  for (int i = 0; i < 13; ++i) {
    EXPECT_STREQ(CQbxMarkRuleItemValue::m_CompareCodeList[i].text, texts[i]);
    EXPECT_EQ(CQbxMarkRuleItemValue::m_CompareCodeList[i].code, codes[i]);
  }
  // The ending row has index 13, after the 13 operators; its null text is what a loop over the
  // table can stop at.
  EXPECT_EQ(CQbxMarkRuleItemValue::m_CompareCodeList[13].code, -1);
  EXPECT_EQ(CQbxMarkRuleItemValue::m_CompareCodeList[13].text, nullptr);
  EXPECT_STREQ(CQbxMarkRuleItemValue::WhatCode("=@=x")->text, "=@=");
  EXPECT_STREQ(CQbxMarkRuleItemValue::WhatCode("=@x")->text, "=@");
  EXPECT_STREQ(CQbxMarkRuleItemValue::WhatCode("<>")->text, "<>");
  // WhatCode looks only at the start of its text, so an operator further on is not found; moving
  // along the item is the work of SetItem.
  EXPECT_EQ(CQbxMarkRuleItemValue::WhatCode("x=1"), nullptr);
  EXPECT_EQ(CQbxMarkRuleItemValue::WhatCode(nullptr), nullptr);
}

struct SplitCase {
  const char* text;
  const char* name;
  int code;
  const char* value;
};

TEST_F(RuleItemTest, SplitsAtTheFirstOperatorInTableOrder) {
  // The leftmost operator decides, and the table order matters only among those that start at the
  // same place. In "a>=b=c" the match at index 1 is ">=", so the later "=" stays in the value
  // "b=c". Blanks are cut at the ends of the whole item only: "字号 >= 12" keeps the blank after the
  // name and the one before 12. The full-width blank A1 A1 is cut like the ASCII ones.
  const SplitCase cases[] = {
      {"字号 >= 12", "字号 ", 65688, " 12"},
      {"a=@=1..5", "a", 65692, "1..5"},
      {"a=@b", "a", 65696, "b"},
      {"a@=b", "a", 65695, "b"},
      {"a@>b", "a", 65693, "b"},
      {"a@<b", "a", 65694, "b"},
      {"a==b", "a", 65686, "b"},
      {"a=b", "a", 65686, "b"},
      {"a!=b", "a", 65687, "b"},
      {"a<>b", "a", 65687, "b"},
      {"a<=b", "a", 65689, "b"},
      {"a<b", "a", 65691, "b"},
      {"a>b", "a", 65690, "b"},
      {"a>=b=c", "a", 65688, "b=c"},
      {"==5", "", 65686, "5"},
      {"宋体", "", -1, "宋体"},
      {"  \t x==\"1 2\" \r\n", "x", 65686, "\"1 2\""},
      {"\xA1\xA1x=1\xA1\xA1", "x", 65686, "1"},
      {"", "", -1, ""},
      {"   ", "", -1, ""},
      // "丂" is 81 40: its second byte looks like '@' but is no operator.
      {"\x81\x40=5", "\x81\x40", 65686, "5"},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.text);
    CQbxMarkRuleItemValue item;
    EXPECT_TRUE(item.SetItem(c.text));
    EXPECT_STREQ(item.GetNameString(), c.name);
    EXPECT_EQ(item.GetCompareCode(), c.code);
    EXPECT_STREQ(item.GetValueString(), c.value);
  }
}

// A second SetItem must clear the name, operator and value of the first, even when the new text is
// null; otherwise ">=" would survive from "a>=1".
TEST_F(RuleItemTest, SplitStartsFromAnEmptyItem) {
  CQbxMarkRuleItemValue item;
  item.SetItem("a>=1");
  item.SetItem(nullptr);
  EXPECT_TRUE(item.CodeIsNone());
  EXPECT_STREQ(item.GetNameString(), "");
  EXPECT_STREQ(item.GetValueString(), "");
}

TEST_F(RuleItemTest, EachOperatorAnswersItsOwnTest) {
  using Test = bool (CQbxMarkRuleItemValue::*)() const;
  struct Row {
    const char* text;
    Test test;
  } rows[] = {
      {"a==b", &CQbxMarkRuleItemValue::CodeIsEQL},        {"a!=b", &CQbxMarkRuleItemValue::CodeIsNotEQL},
      {"a>=b", &CQbxMarkRuleItemValue::CodeIsGreateEql},  {"a<=b", &CQbxMarkRuleItemValue::CodeIsLessEql},
      {"a>b", &CQbxMarkRuleItemValue::CodeIsGreateThen},  {"a<b", &CQbxMarkRuleItemValue::CodeIsLessThen},
      {"a=@=b", &CQbxMarkRuleItemValue::CodeIsBetween},   {"a@=b", &CQbxMarkRuleItemValue::CodeIsHead},
      {"a=@b", &CQbxMarkRuleItemValue::CodeIsTail},       {"a@>b", &CQbxMarkRuleItemValue::CodeIsInclude},
      {"a@<b", &CQbxMarkRuleItemValue::CodeIsIn},         {"ab", &CQbxMarkRuleItemValue::CodeIsNone},
  };
  // Checks all 12 by 12 pairs, so a test that also answers for a neighbouring operator is caught.
  // Both loops must use references, because the expected value compares the addresses of the rows.
  for (const Row& row : rows) {
    CQbxMarkRuleItemValue item = Item(row.text);
    for (const Row& other : rows) {
      EXPECT_EQ((item.*other.test)(), &other == &row) << row.text << " against " << other.text;
    }
  }
}

TEST_F(RuleItemTest, SetCompareCodeTakesTheFirstRowWithTheCode) {
  CQbxMarkRuleItemValue item;
  EXPECT_EQ(item.SetCompareCode(CompareCodeTail), 65696);
  EXPECT_TRUE(item.CodeIsTail());
  EXPECT_STREQ(item.Dump(false), "属性名称:\r\n运算名称:右等于\r\n  属性值:\r\n");
  // The code 65687 belongs to two rows, and the lookup stops at the first, "!=".
  EXPECT_EQ(item.SetCompareCode(CompareCodeNotEQL), 65687);
  EXPECT_TRUE(item.CodeIsNotEQL());
  // An unknown code removes the operator set before instead of leaving it in place.
  EXPECT_EQ(item.SetCompareCode(static_cast<EnumCompareCode>(12345)), -1);
  EXPECT_TRUE(item.CodeIsNone());
}

struct IntCase {
  const char* rule;
  int32_t actual;
  bool expected;
};

TEST_F(RuleItemTest, IntegersCompareExactlyWithStrictOrder) {
  // With the setting at 100 the tolerance is 0, so "x<5" refuses 5 and accepts 4. Value texts are
  // read leniently: "12abc" counts as 12, "abc" as 0, a leading blank is skipped, and 99999999999
  // is limited to INT32_MAX. The rows at both ends of the 32-bit range need bounds worked out
  // without overflow.
  const IntCase cases[] = {
      {"字号 >= 12", 12, true},  {"字号 >= 12", 11, false}, {"a=@=1..5", 1, true},   {"a=@=1..5", 5, true},
      {"a=@=1..5", 6, false},    {"a=@=1..5", 0, false},     {"x<5", 5, false},       {"x<5", 4, true},
      {"x<=5", 5, true},         {"x<=5", 6, false},         {"x>5", 5, false},       {"x>5", 6, true},
      {"x>=5", 5, true},         {"x>=5", 4, false},         {"x==5", 5, true},       {"x=5", 6, false},
      {"x!=5", 5, false},        {"x<>5", 6, true},          {"x== -7", -7, true},    {"x==abc", 0, true},
      {"x==12abc", 12, true},    {"x==99999999999", INT32_MAX, true},
      {"x>=-2147483648", INT32_MIN, true},                   {"x<2147483647", INT32_MAX, false},
      {"x=@=-2147483648..2147483647", INT32_MIN, true},
  };
  for (const IntCase& c : cases) {
    CQbxMarkRuleItemValue item = Item(c.rule);
    EXPECT_EQ(item.Compare(c.actual), c.expected) << c.rule << " with " << c.actual;
    EXPECT_FALSE(CQbxMarkRuleItemValue::m_OperNotSupport) << c.rule;
  }
}

TEST_F(RuleItemTest, IntegerFormsShareTheLongComparison) {
  CQbxMarkRuleItemValue item = Item("x==-1");
  EXPECT_TRUE(item.Compare(uint32_t{0xFFFFFFFFu}));  // 32-bit unsigned wraps to -1
  EXPECT_TRUE(item.Compare(-1));
  EXPECT_TRUE(item.Compare(int32_t{7}, "7"));  // a given value text is used as it is
  // A value text passed in is not put through RealFormat, so it starts with a quote, reads as 0
  // and differs from 7.
  EXPECT_FALSE(item.Compare(int32_t{7}, "\"7\""));
}

TEST_F(RuleItemTest, IntegerToleranceFollowsTheSetting) {
  CQbxMarkRuleItemValue::m_IntegerPrecisionPercent = 90;
  EXPECT_EQ(CQbxMarkRuleItemValue::GetErrorRange(int32_t{55}, int32_t{-7}), 5);
  // 10 % of 9 is 0.9, which truncates to 0: small integers still compare exactly under this
  // setting.
  EXPECT_EQ(CQbxMarkRuleItemValue::GetErrorRange(int32_t{-9}, int32_t{3}), 0);
  CQbxMarkRuleItemValue item = Item("x==100");
  EXPECT_TRUE(item.Compare(int32_t{109}));  // tolerance 10 % of 109, truncated: 10
  EXPECT_FALSE(item.Compare(int32_t{112}));  // 11 allowed, 12 off
  CQbxMarkRuleItemValue::m_IntegerPrecisionPercent = 0;  // tolerance 100 %
  // 100 % of 2147483648 is one more than int32_t can hold, so the result is limited to INT32_MAX.
  EXPECT_EQ(CQbxMarkRuleItemValue::GetErrorRange(INT32_MIN, int32_t{0}), INT32_MAX);
  // The bound is -2147483648 + 2147483647 = -1, and INT32_MIN lies below it, so even the strict
  // "<" holds.
  EXPECT_TRUE(Item("x<-2147483648").Compare(INT32_MIN));
}

struct RealCase {
  const char* rule;
  double actual;
  bool expected;
};

TEST_F(RuleItemTest, RealsCompareWithinFivePercentOfTheLargerMagnitude) {
  // The tolerance grows with the actual value as well. For "x==100", 104.9 allows 5.245 and is off
  // by 4.9, while 106 allows 5.3 and is off by 6. Strict operators are widened too: "x<5" takes
  // 5.2 because the bound is 5 + 0.26, but not 5.3, whose bound is 5.265. The range 1..5 starts at
  // 0.95 for an actual 0.96. The text "inf" is no number here and reads as 0.
  const RealCase cases[] = {
      {"x==100", 104.9, true}, {"x==100", 95.0, true},   {"x==100", 106.0, false}, {"x!=100", 106.0, true},
      {"x!=100", 95.0, false}, {"a=@=1..5", 5.2, true},  {"a=@=1..5", 5.3, false}, {"a=@=1..5", 0.96, true},
      {"x<5", 5.3, false},     {"x<5", 4.0, true},       {"x<5", 5.2, true},       {"x>5", 4.7, false},
      {"x>5", 4.8, true},      {"x>=5", 4.75, true},     {"x<=5", 5.25, true},     {"x<=5", 5.3, false},
      {"x==1.5e2", 150.0, true}, {"x==inf", 0.0, true},  {"x== .5", 0.5, true},    {"x==-0.5", -0.5, true},
  };
  for (const RealCase& c : cases) {
    CQbxMarkRuleItemValue item = Item(c.rule);
    EXPECT_EQ(item.Compare(c.actual), c.expected) << c.rule << " with " << c.actual;
  }
  EXPECT_TRUE(Item("a=@=1..5").Compare(5.2f));
  // The larger magnitude is 200 whatever its sign, and 5 x 200 x 0.01 gives 10.
  EXPECT_DOUBLE_EQ(CQbxMarkRuleItemValue::GetErrorRange(100.0, -200.0), 10.0);
}

// 100 - 150 is -50 and becomes 0; 100 + 50 is 150 and becomes 100. With INT_MIN the plain int
// subtraction would overflow, so the limit has to hold there as well.
TEST_F(RuleItemTest, PrecisionPercentIsLimited) {
  CQbxMarkRuleItemValue::m_DoublePrecisionPercent = 150;
  EXPECT_EQ(CQbxMarkRuleItemValue::GetPrecisionPercent(true), 0);
  CQbxMarkRuleItemValue::m_DoublePrecisionPercent = -50;
  EXPECT_EQ(CQbxMarkRuleItemValue::GetPrecisionPercent(true), 100);
  CQbxMarkRuleItemValue::m_IntegerPrecisionPercent = INT_MIN;
  EXPECT_EQ(CQbxMarkRuleItemValue::GetPrecisionPercent(false), 100);
}

struct TextCase {
  const char* rule;
  const char* actual;
  bool expected;
};

TEST_F(RuleItemTest, TextsCompareWithoutBlanksAndCase) {
  // Head and tail compare only the shorter length, so "x@=AB" accepts "A", yet an empty text
  // matches only another empty one. For "@<" an empty actual text occurs in any value. A range
  // without ".." accepts "" and refuses "abc", its own text. In "x=@@" the operator is "=@" and
  // the value "@"; the actual text ends in byte 40, but that byte belongs to the character 81 40.
  const TextCase cases[] = {
      {"x==ab", "A B", true},
      {"x==中文", "中\xA1\xA1文", true},
      {"x==ab", "a\r\nb", true},
      {"x!=ab", "abc", true},
      {"x==", nullptr, true},
      {"x@=AB", "ABC", true},
      {"x@=AB", "A", true},
      {"x@=X", "", false},
      {"x@=", "", true},
      {"x@=AB", "AC", false},
      {"x=@BC", "ABC", true},
      {"x=@BC", "C", true},
      {"x=@BC", "", false},
      {"x=@BC", "BD", false},
      {"x=@=abc", "", true},
      {"x=@=abc", "abc", false},
      {"x=@=b..d", "c", true},
      {"x=@=b..d", "D", true},
      {"x=@=b..d", "a", false},
      {"x=@=b..d", "e", false},
      {"x@>中", "一中国", true},
      {"x@>中", "一国", false},
      {"x@<一中国", "中", true},
      {"x@<一中国", "", true},
      {"x>a", "\xB0\xA1", true},  // bytes compare unsigned
      {"x<b", "a", true},
      {"x>=b", "b", true},
      {"x<=b", "c", false},
      // Second bytes of double-byte characters are never matched alone.
      {"x=@@", "X\x81\x40", false},
      {"x@>@", "\x81\x40", false},
      {"x@>\x81\x40", "a\x81\x40", true},
  };
  for (const TextCase& c : cases) {
    CQbxMarkRuleItemValue item = Item(c.rule);
    EXPECT_EQ(item.Compare(c.actual), c.expected) << c.rule << " with " << (c.actual ? c.actual : "(null)");
    EXPECT_FALSE(CQbxMarkRuleItemValue::m_OperNotSupport);
  }
}

TEST_F(RuleItemTest, CaseSettingAndTrimSettingDoNotMixUp) {
  CQbxMarkRuleItemValue item = Item("x==ab");
  CQbxMarkRuleItemValue::m_StringCaseOn = true;
  // Blanks still go, leaving "AB" against "ab", so only the letter case makes this fail.
  EXPECT_FALSE(item.Compare("A B"));
  EXPECT_TRUE(item.Compare("a b"));
  CQbxMarkRuleItemValue::m_StringCaseOn = false;
  CQbxMarkRuleItemValue::m_StringTrimBlank = false;  // no part in Compare
  EXPECT_TRUE(item.Compare("A B"));
}

TEST_F(RuleItemTest, UnfitOperatorsSetTheFlagAndExplainIt) {
  CQbxMarkRuleItemValue item = Item("x@>3");
  EXPECT_FALSE(item.Compare(int32_t{3}));
  EXPECT_TRUE(CQbxMarkRuleItemValue::m_OperNotSupport);
  // The explanation has to be fetched before the next comparison, which sets the flag anew.
  EXPECT_STREQ(item.GetErrorOperator(),
               "在比较操作中有错误或无效的操作符:\r\n属性名称:x\r\n运算名称:包含\r\n  属性值:3\r\n");
  EXPECT_TRUE(item.Compare("123"));  // the text form knows "@>" and clears the flag
  EXPECT_FALSE(CQbxMarkRuleItemValue::m_OperNotSupport);
  EXPECT_STREQ(item.GetErrorOperator(), "");

  for (const char* rule : {"x@<3", "x@=3", "x=@3"}) {
    CQbxMarkRuleItemValue other = Item(rule);
    // Cleared by hand so that the flag seen below comes from this operator and not from the
    // previous turn of the loop.
    CQbxMarkRuleItemValue::m_OperNotSupport = false;
    EXPECT_FALSE(other.Compare(3.0)) << rule;
    EXPECT_TRUE(CQbxMarkRuleItemValue::m_OperNotSupport) << rule;
  }
}

TEST_F(RuleItemTest, AnItemWithoutOperatorFailsEveryComparison) {
  CQbxMarkRuleItemValue item = Item("宋体");
  // "宋体" reads as 0, so each actual value in this test equals the item's value. Taking a missing
  // operator as "==" would make all three comparisons true.
  EXPECT_FALSE(item.Compare(0.0));
  EXPECT_TRUE(CQbxMarkRuleItemValue::m_OperNotSupport);
  CQbxMarkRuleItemValue::m_OperNotSupport = false;
  EXPECT_FALSE(item.Compare(int32_t{0}));
  EXPECT_TRUE(CQbxMarkRuleItemValue::m_OperNotSupport);
  CQbxMarkRuleItemValue::m_OperNotSupport = false;
  EXPECT_FALSE(item.Compare("宋体"));
  EXPECT_TRUE(CQbxMarkRuleItemValue::m_OperNotSupport);
  EXPECT_STREQ(item.GetErrorOperator(), "在比较操作中有错误或无效的操作符:\r\n属性(值):宋体");
}

TEST_F(RuleItemTest, CompareBoolLooksAtZeroAndOneOnly) {
  CQbxMarkRuleItemValue item = Item("x>5");  // the operator is not consulted
  // Raised beforehand so that the check further down can show that CompareBool neither sets nor
  // clears it.
  CQbxMarkRuleItemValue::m_OperNotSupport = true;
  EXPECT_TRUE(item.CompareBool(-1, "1"));
  EXPECT_TRUE(item.CompareBool(0, "0"));
  EXPECT_TRUE(item.CompareBool(1, " -1"));
  // Equal numbers are not enough: 2 is neither 0 nor 1 in magnitude.
  EXPECT_FALSE(item.CompareBool(2, "2"));
  EXPECT_FALSE(item.CompareBool(1, "0"));
  // The magnitude of INT32_MIN does not fit in int32_t; it must still come out as something other
  // than 1.
  EXPECT_FALSE(item.CompareBool(INT32_MIN, "1"));
  EXPECT_FALSE(item.CompareBool(0, nullptr));
  EXPECT_TRUE(CQbxMarkRuleItemValue::m_OperNotSupport);  // left as it was
  EXPECT_TRUE(CQbxMarkRuleItemValue::Boolean(-3));
  EXPECT_FALSE(CQbxMarkRuleItemValue::Boolean(0));
}

TEST_F(RuleItemTest, StrCmpFollowsTrimAndCaseSettings) {
  EXPECT_EQ(CQbxMarkRuleItemValue::StrCmp("a b", "AB"), 0);
  // Without regard to case "A" sorts before "B". With case on, further down, "a" (61 hex) sorts
  // after "B" (42 hex), so the sign turns round.
  EXPECT_LT(CQbxMarkRuleItemValue::StrCmp("a", "B"), 0);
  EXPECT_EQ(CQbxMarkRuleItemValue::StrCmp(nullptr, " "), 0);
  CQbxMarkRuleItemValue::m_StringTrimBlank = false;
  EXPECT_NE(CQbxMarkRuleItemValue::StrCmp("a b", "AB"), 0);
  CQbxMarkRuleItemValue::m_StringCaseOn = true;
  EXPECT_GT(CQbxMarkRuleItemValue::StrCmp("a", "B"), 0);
  EXPECT_EQ(CQbxMarkRuleItemValue::StrCmp("ab", "ab"), 0);
}

TEST_F(RuleItemTest, ValueTextEscapes) {
  // The rule holds a backslash and an n as two characters; only GetRealValueString turns them into
  // a line feed.
  CQbxMarkRuleItemValue item = Item("x=\"a\\nb\"");
  EXPECT_STREQ(item.GetValueString(), "\"a\\nb\"");
  EXPECT_STREQ(item.GetRealValueString(), "a\nb");
  // The value text passed here is the item's own result text, so Compare must not overwrite it
  // before it has been read.
  EXPECT_TRUE(item.Compare("a\nb", item.GetRealValueString()));

  struct {
    const char* text;
    const char* real;
  } reads[] = {
      {"\"a\\\"b\\\\c\\r\"", "a\"b\\c\r"},
      {"\"", "\""},          // one quote is no pair
      {"\"\"", ""},
      {"a\\qb", "a\\qb"},    // unknown escapes stay
      {"\\\\r", "\\r"},      // an escaped backslash does not start another escape
      {"\x95\x5Cn", "\x95\x5Cn"},  // 95 5C is one character, not a backslash
      {"x\\", "x\\"},
  };
  for (const auto& r : reads) EXPECT_STREQ(item.RealFormat(r.text), r.real) << r.text;

  EXPECT_STREQ(item.StringFormat("a\"b\\c\r\n"), "\"a\\\"b\\\\c\\r\\n\"");
  // Reading back an escaped text must give the original, including texts that already look escaped
  // or quoted and the character 95 5C, whose second byte equals a backslash.
  for (const char* text : {"", "plain", "\\n", "\\\\\"\r\n\"", "中\x95\x5C文\\r", "\"quoted\""}) {
    // Copied into a string because the RealFormat call below replaces the result text that
    // StringFormat returned.
    std::string escaped = item.StringFormat(text);
    EXPECT_STREQ(item.RealFormat(escaped.c_str()), text) << escaped;
  }
  // The result may be passed back in.
  item.RealFormat("\"abc\"");
  // Argument and result share the item's result text, so StringFormat has to finish building the
  // new text before it replaces the old one.
  EXPECT_STREQ(item.StringFormat(item.RealFormat("\"abc\"")), "\"abc\"");
}

TEST_F(RuleItemTest, DumpTextsAndBox) {
  platform::ui::RecordingSink sink;
  platform::ui::MessageSink* old = platform::ui::SetMessageSink(&sink);
  CQbxMarkRuleItemValue item = Item("字号 >= 12");
  const char* expected = "属性名称:字号 \r\n运算名称:大于等于\r\n  属性值: 12\r\n";
  EXPECT_STREQ(item.Dump(false), expected);
  // Dump(false) must not reach the sink; the count of one after Dump(true) relies on this.
  EXPECT_TRUE(sink.boxes().empty());
  EXPECT_STREQ(item.Dump(true), expected);
  ASSERT_EQ(sink.boxes().size(), 1u);
  EXPECT_EQ(sink.boxes()[0].text, expected);
  // The temporary item, which owns the dump text, lives until the end of the whole expression and
  // so outlasts the comparison.
  EXPECT_STREQ(Item("宋体").Dump(false), "属性(值):宋体");
  // The sink is a local object, so the earlier one is put back before it goes out of scope.
  platform::ui::SetMessageSink(old);
}

TEST_F(RuleItemTest, CopiesOwnTheirTexts) {
  CQbxMarkRuleItemValue item = Item("a>=\"x\"");
  // Fills the result text, so that all three texts hold something when the copies are made.
  item.GetRealValueString();
  CQbxMarkRuleItemValue copy;
  copy = item;
  CQbxMarkRuleItemValue constructed(item);
  // Changing the original after copying shows that the copies hold texts of their own; shared
  // buffers would now read "b" and "2".
  item.SetItem("b<2");
  item.RealFormat("other");
  for (CQbxMarkRuleItemValue* c : {&copy, &constructed}) {
    EXPECT_STREQ(c->GetNameString(), "a");
    EXPECT_TRUE(c->CodeIsGreateEql());
    EXPECT_STREQ(c->GetValueString(), "\"x\"");
    EXPECT_NE(c->GetNameString(), item.GetNameString());
    EXPECT_STREQ(c->GetRealValueString(), "x");
  }
  EXPECT_STREQ(item.GetRealValueString(), "2");
  // Assigning an item to itself must not release its texts before they are copied.
  copy = copy;
  EXPECT_STREQ(copy.GetNameString(), "a");
}

// A sink that tells the dying process's stderr which box it showed (as hex,
// since the text is GBK).
class StderrSink : public platform::ui::MessageSink {
 public:
  // EXPECT_DEATH matches what the child writes to stderr, so the box text has to go there. The
  // bytes are taken as unsigned char, since a negative char would print as FFFFFFB7 rather than B7
  // and be cut off by the three-byte buffer.
  int Show(std::string_view text, std::string_view, uint32_t flags) override {
    std::string hex;
    char digits[3];
    for (unsigned char c : text) {
      std::snprintf(digits, sizeof digits, "%02X", c);
      hex += digits;
    }
    std::fprintf(stderr, "BOX[%s]\n", hex.c_str());
    return platform::ui::DefaultAnswer(flags);
  }
};

TEST(RuleItemDeathTest, ConstructorWithoutMemoryShowsTheMessageAndEnds) {
  std::string hex;
  char digits[3];
  // Formats the expected message byte by byte just as StderrSink does, so both sides agree and the
  // pattern is plain ASCII.
  for (unsigned char c : std::string("分配内存错误!")) {
    std::snprintf(digits, sizeof digits, "%02X", c);
    hex += digits;
  }
  // The statement runs in a child process, so neither the sink nor the failing allocations reach
  // the other tests. If the constructor returned, the child would print "survived" and not die,
  // and the test would fail. The brackets are escaped because the last argument is a regular
  // expression.
  EXPECT_DEATH(
      {
        static StderrSink sink;
        platform::ui::SetMessageSink(&sink);
        tirrel::testing::FailAllocations(0, -1);
        CQbxMarkRuleItemValue item;
        tirrel::testing::FailAllocations(0, 0);
        std::fprintf(stderr, "survived %s\n", item.GetValueString());
      },
      "BOX\\[" + hex + "\\]");
}

}  // namespace
