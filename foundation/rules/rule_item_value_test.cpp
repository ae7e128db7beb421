/*
 * Checks how a rule item splits into name, operator and value, how operator rows are matched, and
 * how blanks are trimmed around double-byte characters. The split tests are tables of SplitCase
 * rows that ExpectSplit runs one by one, each on a fresh item; reuse of one item has its own test.
 */
#include "foundation/rules/rule_item_value.h"

#include <gtest/gtest.h>

#include "foundation/rules/data_convert.h"

namespace foundation {
namespace {

struct SplitCase {
  const char* text;
  const char* name;
  const char* op;  // null: no operator
  const char* value;
};

void ExpectSplit(const SplitCase& c) {
  CQbxMarkRuleItemValue item;
  EXPECT_TRUE(item.SetItem(c.text));
  EXPECT_STREQ(item.GetNameString(), c.name) << c.text;
  EXPECT_STREQ(item.GetValueString(), c.value) << c.text;
  if (c.op) {
    // ASSERT leaves only this helper, so a missing operator is not dereferenced below and the
    // caller's remaining rows still run.
    ASSERT_NE(item.GetOperator(), nullptr) << c.text;
    EXPECT_STREQ(item.GetOperator()->text, c.op) << c.text;
  } else {
    EXPECT_EQ(item.GetOperator(), nullptr) << c.text;
  }
}

TEST(RuleItemValue, SplitsAtTheFirstOperatorAndUnquotes) {
  const SplitCase cases[] = {
      {"字号 >= 12", "字号 ", ">=", " 12"},
      {"a=@=1..5", "a", "=@=", "1..5"},
      {"a=@b", "a", "=@", "b"},
      {"a@=b", "a", "@=", "b"},
      {"x<>3", "x", "<>", "3"},
      {"x==3", "x", "==", "3"},
      {"x!=3", "x", "!=", "3"},
      {"a<=b>=c", "a", "<=", "b>=c"},
      {"字体=\"宋体\"", "字体", "=", "宋体"},
      {"a='x y'", "a", "=", "x y"},
      {"a=\"x'", "a", "=", "\"x'"},
      {"a=\"\"", "a", "=", ""},
      {"a=\"", "a", "=", "\""},
      {"a=\"x\\\"y\"", "a", "=", "x\\\"y"},  // nothing inside is unescaped
      {"\"宋体\"", "", nullptr, "\"宋体\""},
      {"宋体", "", nullptr, "宋体"},
      {"  \t name = v \r\n", "name ", "=", " v"},
      {"", "", nullptr, ""},
  };
  for (const auto& c : cases) ExpectSplit(c);
}

// For "丂=5" the bytes are 81 40 3D 35. A scan by bytes would meet 40 3D and take it for "@=";
// stepping by characters finds "=" at offset 2.
TEST(RuleItemValue, AnAtThatIsTheSecondByteOfAChineseCharacterIsNoOperator) {
  // 丂 is 81 40 in GBK: its second byte looks like '@'.
  const SplitCase cases[] = {
      {"丂=5", "丂", "=", "5"},
      {"丂>=3", "丂", ">=", "3"},
      {"名丂==丂", "名丂", "==", "丂"},
      {"a=@丂", "a", "=@", "丂"},
      {"丂", "", nullptr, "丂"},
  };
  for (const auto& c : cases) ExpectSplit(c);
}

TEST(RuleItemValue, SetItemStartsAfresh) {
  CQbxMarkRuleItemValue item;
  item.SetItem("a=1");
  // The second text has no operator, so a name or operator left from "a=1" would show here.
  item.SetItem("plain");
  EXPECT_STREQ(item.GetNameString(), "");
  EXPECT_STREQ(item.GetValueString(), "plain");
  EXPECT_EQ(item.GetOperator(), nullptr);
  EXPECT_TRUE(item.SetItem(nullptr));
  EXPECT_STREQ(item.GetValueString(), "");
}

// "=@=x" also begins with "=@" and "=", so the result depends on the longer rows standing earlier
// in the table.
TEST(RuleItemValue, WhatCodeTriesRowsInTableOrder) {
  EXPECT_EQ(CQbxMarkRuleItemValue::WhatCode("=@=x")->code, kCompareBetween);
  EXPECT_EQ(CQbxMarkRuleItemValue::WhatCode("=@x")->code, kCompareTail);
  EXPECT_EQ(CQbxMarkRuleItemValue::WhatCode("=x")->code, kCompareEql);
  EXPECT_STREQ(CQbxMarkRuleItemValue::WhatCode("<>")->name, "不等于");
  // An operator further on does not count; SetItem does the moving along the text.
  EXPECT_EQ(CQbxMarkRuleItemValue::WhatCode("x="), nullptr);
  EXPECT_EQ(CQbxMarkRuleItemValue::WhatCode(nullptr), nullptr);
}

// In "中文  " the last blank follows a blank and goes, while the next one follows a byte with its
// top bit set and stays, so one blank is left.
TEST(DataConvert, TrimsBlanksWithCareForDoubleByteCharacters) {
  struct Case {
    const char* text;
    const char* left;
    const char* right;
  } cases[] = {
      {"\r\n　中 ", "中 ", "\r\n　中 "},
      {"abc \t\r\n", "abc \t\r\n", "abc"},
      {"中文  ", "中文  ", "中文 "},
      {"中　", "中　", "中"},
      {"ab ", "ab ", "ab"},
      {"   ", "", ""},
      {"　　", "", ""},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CQbxDataConvert::TrimLeft(c.text), c.left) << c.text;
    EXPECT_EQ(CQbxDataConvert::TrimRight(c.text), c.right) << c.text;
  }
  EXPECT_TRUE(CQbxDataConvert::IsBlankChar(' ', false));
  EXPECT_TRUE(CQbxDataConvert::IsBlankChar('\t', false));
  EXPECT_FALSE(CQbxDataConvert::IsBlankChar('\n', false));
  EXPECT_TRUE(CQbxDataConvert::IsBlankChar('\r', true));
  // NUL lies below the blank range, even with CR and LF allowed.
  EXPECT_FALSE(CQbxDataConvert::IsBlankChar('\0', true));
  EXPECT_FALSE(CQbxDataConvert::IsBlankChar('!', true));
}

}  // namespace
}  // namespace foundation
