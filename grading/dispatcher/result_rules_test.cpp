/*
 * Pins the kind table and the score arithmetic with tables of cases, mostly at or beside the
 * limits where a rule changes its answer. The functions under test depend on their arguments and a
 * constant table alone, so no set-up is needed and the cases can stand in any order. Each check
 * prints its input, which tells the failing row apart from the others in its loop.
 */
#include "grading/dispatcher/result_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quillon {
namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(ResultRules, KindTable) {
  struct Case {
    int32_t kind;
    const char* label;
    ResultRule rule;
    const char* word;
  } cases[] = {
      {0, "Windows操作题", ResultRule::kScaled, nullptr},
      {1, "汉字输入", ResultRule::kTyping, nullptr},
      {5, "PowerPoint操作题", ResultRule::kChecked, "PPT"},
      {9, "PhotoShop操作题", ResultRule::kChecked, "PS"},
      {10, "Flash操作题", ResultRule::kRange, nullptr},
      {31, "网页制作题", ResultRule::kChecked, "FrontPage"},
      {141, "网络设置操作题", ResultRule::kScaled, nullptr},
      {150, "FTP操作题", ResultRule::kScaled, nullptr},
      {1028, "翻译论述题", ResultRule::kAnswerArea, nullptr},
      {1100, "听力会话题", ResultRule::kAnswerArea, nullptr},
  };
  for (const Case& c : cases) {
    const KindRow* row = FindKind(c.kind);
    // An assertion rather than an expectation, because row is dereferenced next; a missing kind
    // ends the whole test here.
    ASSERT_NE(row, nullptr) << c.kind;
    EXPECT_STREQ(row->label, c.label);
    EXPECT_EQ(row->rule, c.rule) << c.kind;
    if (c.word) {
      EXPECT_STREQ(row->word, c.word);
    }
  }
  // 1027 is the gap between 1026 and 1028; 12 and 152 lie just past runs of known codes.
  for (int32_t unknown : {1027, 12, -1, 152}) EXPECT_EQ(FindKind(unknown), nullptr) << unknown;
}

// The limits 2.0 and -0.05 themselves count as failed, while 1.99 and -0.049 do not.
TEST(ResultRules, FailedGradingAndSecondGrading) {
  struct Case {
    double r;
    bool failed, full;
  } cases[] = {
      {2.0, true, false},    {10000.0, true, false}, {-0.05, true, false}, {kNaN, true, false},
      {1.99, false, false},  {-0.049, false, false}, {1.0, false, true},   {1.0009, false, true},
      {0.9991, false, true}, {1.002, false, false},  {0.4, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsFailedGrading(c.r), c.failed) << c.r;
    // For a failed result the full column is not checked, so its value in those rows has no
    // effect.
    if (!c.failed) {
      EXPECT_EQ(IsFullResult(c.r), c.full) << c.r;
    }
  }
}

// Picture cases at exactly 0.1 and 0.8 keep the plain product, 1 and 8, since both limits are
// strict.
TEST(ResultRules, Scores) {
  struct Case {
    const char* rule;
    double r, full, score;
  } cases[] = {
      {"scaled", 0.5, 10, 5},       {"scaled", 1.3, 10, 10},     {"scaled", -0.2, 10, -2},
      {"scaled", kNaN, 10, 0},      {"scaled", 10000.0, 10, 0},  {"picture", 0.85, 10, 10},
      {"picture", 0.05, 10, 0},     {"picture", 0.5, 10, 5},     {"picture", 0.8, 10, 8},
      {"picture", 0.1, 10, 1},      {"picture", kNaN, 10, 0},    {"area", 12.5, 10, 10},
      {"area", 7.5, 10, 7.5},       {"area", kNaN, 10, 0},
  };
  for (const Case& c : cases) {
    std::string rule = c.rule;
    // A rule name other than "scaled" or "picture" falls through to the answer-area function, so a
    // misspelt name would test the wrong one.
    double got = rule == "scaled" ? ScaledScore(c.r, c.full)
                 : rule == "picture" ? PictureScore(c.r, c.full)
                                     : AnswerAreaScore(c.r, c.full);
    EXPECT_DOUBLE_EQ(got, c.score) << rule << " " << c.r;
  }
}

TEST(ResultRules, Typing) {
  struct Case {
    const char* mode;
    double r, full;
    int required;
    double score;
    const char* speed;
  } cases[] = {
      {"0", 0.75, 10, 0, 7.5, ""},   {"0", 1.0, 10, 0, 10, ""},     {"1", 80, 10, 100, 8, "80"},
      {"1", 120, 10, 100, 10, "120"}, {"1", 99.9, 10, 100, 9.9, "99"}, {"1", 45, 10, 0, 45, "45"},
      {"2", 0.5, 10, 0, 5, "0"},     {"", 0.9, 10, 100, 0, ""},     {"3", 0.9, 10, 100, 0, ""},
  };
  for (const Case& c : cases) {
    // A fresh string for each case, so an expected "" shows that the mode left the speed text
    // alone.
    std::string speed;
    EXPECT_DOUBLE_EQ(TypingScore(c.mode, c.r, c.full, c.required, &speed), c.score) << c.mode << " " << c.r;
    EXPECT_EQ(speed, c.speed) << c.mode << " " << c.r;
  }
}

}  // namespace
}  // namespace quillon
