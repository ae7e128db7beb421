// The exported class: MarkWin around the marker, and the character-overlap
// score.
#include "graders/office/hestlor/mark_other.h"

#include <gtest/gtest.h>

#include <string>

#include "graders/office/hestlor/han_zi_score.h"
#include "graders/office/hestlor/hestlor_testkit.h"

namespace hestlor::test {
namespace {

TEST(HanZi, Scores) {
  struct Case {
    const char* standard;
    const char* answer;
    double score;
  } cases[] = {
      {"计算机基础", "计算机基础", 1.0},
      {"计算机 基础", "计算机\t基\r\n\"础\"", 1.0},
      {"甲乙丙丁", "丁丙乙甲", 1.0},
      {"甲乙丙丁", "甲乙丙丁戊己庚辛", 0.5},
      {"甲乙丙丁", "甲乙丙", 0.75},
      {"甲甲", "甲乙", 0.5},  // the second 甲 finds nothing left
      {"", "甲", 0.0},
      {"甲", "", 0.0},
      {"ab", "ba", 1.0},
      {"a甲", "甲", 0.5},
  };
  CQbxMarkOther grader;
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(grader.MarkHanZi(c.standard, c.answer), c.score)
        << platform::text::GbkToUtf8Lossy(c.standard) << " / " << platform::text::GbkToUtf8Lossy(c.answer);
}

TEST(HanZi, Lengths) {
  EXPECT_EQ(GetHanZiLen("甲乙丙ab"), 5);
  EXPECT_EQ(GetHanZiLen("a\xB0"), 2);  // a lead byte at the end stands alone
  EXPECT_EQ(GetHanZiLen(""), 0);
  // A lead byte at the end of the standard is a character of its own and
  // never matches the first byte of a double-byte character.
  EXPECT_DOUBLE_EQ(MarkMyHanZi("\xB0", "\xB0\xA1"), 0.0);
  EXPECT_DOUBLE_EQ(MarkMyHanZi("\xB0", "\xB0"), 1.0);
}

class MarkWin : public WindowsTest {};

TEST_F(MarkWin, LogAndMessageFlag) {
  velmora::test::WriteFile(InAnswer("a.txt"), "a");
  CQbxMarkOther grader;
  EXPECT_EQ(grader.GetVersion(), 1u);
  EXPECT_EQ(grader.m_LogLength, 0);
  EXPECT_FALSE(grader.m_bVerbose);
  // No line: 0 and the header alone.
  EXPECT_DOUBLE_EQ(grader.MarkWin("", kAnswerFolder, nullptr), 0.0);
  EXPECT_EQ(*grader.m_pLogText, CQbxMarkWindows::kHeader);
  EXPECT_EQ(grader.m_LogLength, static_cast<int>(std::string(CQbxMarkWindows::kHeader).size()));

  // A normal end hands back the knowledge-point report.
  platform::ui::MemoryProgressBar progress;
  EXPECT_DOUBLE_EQ(grader.MarkWin("BEGINCOMMENT[文件][10]\r\n&4 ExistFile(a.txt)\r\n&6 ExistFile(b.txt)\r\nENDCOMMENT\r\n",
                                  kAnswerFolder, &progress),
                   0.4);
  EXPECT_EQ(*grader.m_pLogText, "\r\n文件\t知识点完成度：40.00% 知识点占总分比例：100.00%\r\n");
  EXPECT_EQ(grader.m_LogLength, static_cast<int>(grader.m_pLogText->size()));

  // The verbose byte holds during the call only.
  office::g_bShowMessages = false;
  grader.m_bVerbose = true;
  EXPECT_DOUBLE_EQ(grader.MarkWin("&10 NoSuchItem(a)\r\n", kAnswerFolder, nullptr), 0.0);
  EXPECT_FALSE(office::g_bShowMessages);
  EXPECT_FALSE(boxes_.boxes().empty());

  CQbxMarkOther copy;
  copy = grader;
  EXPECT_EQ(*copy.m_pLogText, *grader.m_pLogText);
  EXPECT_NE(copy.m_pLogText, grader.m_pLogText);
  EXPECT_TRUE(copy.m_bVerbose);
}

TEST_F(MarkWin, NetSettingsLeaveTheObjectAsItWas) {
  CQbxMarkOther grader;
  velmora::test::WriteFile(InAnswer("a.txt"), "a");
  grader.MarkWin("&4 ExistFile(a.txt)\r\n", kAnswerFolder, nullptr);
  const std::string log = *grader.m_pLogText;
  const int length = grader.m_LogLength;
  EXPECT_DOUBLE_EQ(grader.MarkNetXiaFQ("&NetResult\r\n&5&4&职称考试=a.txt\r\n&5&4&职称考试=b.txt", kAnswerFolder), 0.4);
  EXPECT_DOUBLE_EQ(grader.MarkNetXiaFQ(nullptr, nullptr), 0.0);
  EXPECT_EQ(*grader.m_pLogText, log);
  EXPECT_EQ(grader.m_LogLength, length);
}

}  // namespace
}  // namespace hestlor::test
