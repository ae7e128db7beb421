// The exported class, as the dispatcher uses it: construct, GetMark,
// GetLog, destroy.
#include "graders/webpage/drassik/mark_main_fpx.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "graders/webpage/drassik/drassik_testkit.h"

namespace drassik::test {
namespace {

// The dispatcher builds the object on its stack: the fields stay where it
// expects them.
static_assert(offsetof(CQbxMarkMainFPX, m_pProgressCtrl) == 0);
static_assert(offsetof(CQbxMarkMainFPX, m_bSpareFlag) == sizeof(void*));
static_assert(offsetof(CQbxMarkMainFPX, m_bShowMessage) == sizeof(void*) + 1);
static_assert(offsetof(CQbxMarkMainFPX, m_LogBuffer) == sizeof(void*) + 2);
static_assert(sizeof(CQbxMarkMainFPX::m_LogBuffer) == 1024);

class MarkMainFpxTest : public WebPageTest {
 protected:
  void SetUp() override {
    WebPageTest::SetUp();
    Put("page.htm", "<html><body><table><tr><td>a</td></tr></table></body></html>");
  }
  // A rule text whose knowledge-point log is "\r\n" + description + "\t" +
  // "CF除零": the description's length plus 9 bytes.
  static std::string RulesWithLog(const std::string& description) {
    return "打开(page.htm)\r\nBEGINCOMMENT[" + description + "][0]\r\n&1 R::表格() 表格(行数=1)\r\nENDCOMMENT\r\n";
  }
};

TEST_F(MarkMainFpxTest, LogIsKeptWholeBelow1020Bytes) {
  CQbxMarkMainFPX grader;
  EXPECT_STREQ(grader.GetLog(), "");
  EXPECT_EQ(grader.GetMark(RulesWithLog(std::string(1010, 'A')).c_str(), kAnswerFolder, ""), 1.0);
  EXPECT_EQ(std::string(grader.GetLog()), "\r\n" + std::string(1010, 'A') + "\tCF除零");
  EXPECT_EQ(std::strlen(grader.GetLog()), 1019u);
  grader.GetMark(RulesWithLog(std::string(1011, 'A')).c_str(), kAnswerFolder, "");
  EXPECT_EQ(std::string(grader.GetLog()), "\r\n" + std::string(998, 'A'));
}

TEST_F(MarkMainFpxTest, LongLogIsCutBetweenCharacters) {
  CQbxMarkMainFPX grader;
  // "\r\n", "A", then double-byte characters: byte 1000 is the first half
  // of one, which is left out whole.
  std::string description = "A";
  while (description.size() < 1100) description += "表";
  grader.GetMark(RulesWithLog(description).c_str(), kAnswerFolder, "");
  std::string log = grader.GetLog();
  EXPECT_EQ(log.size(), 999u);
  EXPECT_EQ(log, "\r\n" + description.substr(0, 997));
}

TEST_F(MarkMainFpxTest, EachGetMarkStartsAfresh) {
  CQbxMarkMainFPX grader;
  grader.GetMark(RulesWithLog(std::string(300, 'B')).c_str(), kAnswerFolder, "");
  EXPECT_EQ(grader.GetMark(RulesWithLog("C").c_str(), kAnswerFolder, "ignored"), 1.0);
  EXPECT_STREQ(grader.GetLog(), "\r\nC\tCF除零");
  // The third text changes nothing; a rule without marks gives 1.0 and an
  // empty log; a missing page 10000.0.
  EXPECT_EQ(grader.GetMark("打开(page.htm)\r\nR::表格() 表格(行数=5)", kAnswerFolder, "x y z"), 1.0);
  EXPECT_STREQ(grader.GetLog(), "");
  EXPECT_EQ(grader.GetMark("打开(nothing.htm)\r\n&1 R::表格() 表格(行数=1)", kAnswerFolder, ""), 10000.0);
  CQbxMarkMainFPX copy;
  grader.GetMark(RulesWithLog("D").c_str(), kAnswerFolder, "");
  copy = grader;
  EXPECT_STREQ(copy.GetLog(), "\r\nD\tCF除零");
}

TEST_F(MarkMainFpxTest, HugeRuleTextsEndWell) {
  std::string rules = "打开(page.htm)\r\n";
  for (int i = 0; i < 3000; ++i) rules += "BEGINCOMMENT[知识点" + std::to_string(i) + "][1]\r\n&1 表格()\r\nENDCOMMENT\r\n";
  CQbxMarkMainFPX grader;
  EXPECT_EQ(grader.GetMark(rules.c_str(), kAnswerFolder, ""), 1.0);
  EXPECT_LT(std::strlen(grader.GetLog()), 1001u);
}

}  // namespace
}  // namespace drassik::test
