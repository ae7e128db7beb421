// What the candidate did to the answer file, from the editor's log:
// markOperateFile and MarkOperation.
#include <gtest/gtest.h>

#include "graders/imageeditor/lumbrel_testkit.h"
#include "graders/imageeditor/psd_checks.h"

namespace lumbrel {
namespace {

using test::Crlf;
using test::Exam;

const char kSession[] =
    "10:00 文件 a.psd 已打开\n\t\t打开\n\t\t\tD:\\ks\\0001\\A.PSD\n"
    "\t\t选择 图层 “图层 1”\n"
    "\t矩形选框\n\t\t矩形选框\n\t\t\t顶: 10 像素\n\t\t\t左: 20 像素\n\t\t\t底: 110 像素\n\t\t\t右: 220 像素\n"
    "\t\t选择 图层 “图层 1”\n"
    "\t高斯模糊\n\t\t高斯模糊\n\t\t\t半径: 5 像素\n\t\t\t模式: 正常\n"
    "\t\t存储\n\t\t\t在: D:\\KS\\0001\\\n"
    "10:05 文件 a.psd 已关闭\n\t\t关闭\n\t\t\tD:\\KS\\0001\\PS1\\c.psd\n";

class Operations : public ::testing::Test {
 protected:
  void SetUp() override { UseLog(kSession); }
  void UseLog(const std::string& log) { Exam::Write("D:\\KS\\history.log", Crlf("10:00 Photoshop 已启动\n" + log)); }
  // The fraction of the last line after the log was copied and the
  // operations on a.psd rebuilt.
  double Check(const std::string& lines) {
    return exam_.LastScore(
        "OpenLog history.log\r\nRANGE::PSDLog->Range::OperateFile(OpenImage=a.psd,SaveImage=anytype)->markOperateFile\r\n" +
        lines);
  }
  double Operation(const std::string& arguments, const std::string& settings = "") {
    return Check(settings + "&1 RANGE::PSDLog->RANGE::Operation(name=高斯模糊)->MarkOperation" + arguments + "\r\n");
  }
  Exam exam_;
};

TEST_F(Operations, OpenedAndSavedPaths) {
  struct Case {
    const char* arguments;
    double fraction;
  } cases[] = {
      {"", 1.0},
      {"(OpenFilePath=0001\\a.psd)", 1.0},  // case is ignored
      {"(OpenFilePath=0001\\b.psd)", 0.0},
      {"(SaveFilePath=0001\\b.psd)", 1.0},  // the save's folder matches
      {"(SaveFilePath=0002\\b.psd)", 0.0},
      {"(SaveFilePath=0001\\PS1\\c.psd)", 1.0},  // a path named by the close
      {"(OpenFilePath=0001\\a.psd, SaveFilePath=0001\\x.psd, Other=1)", 2.0 / 3},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(Check(std::string("&1 RANGE::PSDLog->Range::OperateFile->markOperateFile") + c.arguments + "\r\n"),
                c.fraction, 1e-6)
        << c.arguments;
}

TEST_F(Operations, MarkOperation) {
  struct Case {
    const char* arguments;
    const char* settings;
    double fraction;
  } cases[] = {
      {"", "", 1.0},
      {"(RectSelection=\"10.5,20,111,219\")", "", 1.0},
      {"(RectSelection=\"10,20,112,220\")", "", 0.0},
      {"(RectSelection=\"10,20\")", "", 0.0},  // the third side has no number
      {"(ovalSelection=\"10,20,110,220\")", "", 0.0},
      {"(layer=\"图层 1\")", "", 1.0},          // selected twice before the operation: capped
      {"(layer=\"图层 2\")", "", 0.0},
      {"(argv=半径:5像素)", "", 1.0},
      {"(argv=半径:6像素)", "", 0.0},
      {"(argv=半径:5像素, argv=模式:溶解)", "", 0.5},
      {"(argv=半径:5像素, argv=模式:溶解)", "SetArgvRelativeScore 1\r\n", 0.0},
      {"(layer=\"图层 2\", argv=半径:5像素)", "", 0.5},
      {"(layer=\"图层 2\", argv=半径:5像素)", "SetTargetRangeRelativeScore 1\r\n", 0.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(Operation(c.arguments, c.settings), c.fraction, 1e-6) << c.arguments;
}

// A line never scores above its full marks, so that an item counted twice
// on one line cannot make up for a line the candidate missed (the question's
// fraction is the lines' total over 10).
TEST_F(Operations, NoLineMakesUpForAnother) {
  const std::string head =
      "OpenLog history.log\r\nRANGE::PSDLog->Range::OperateFile(OpenImage=a.psd,SaveImage=anytype)->markOperateFile\r\n";
  EXPECT_NEAR(exam_.Grade(head + "&5 RANGE::PSDLog->RANGE::Operation(name=高斯模糊)->MarkOperation(layer=\"图层 1\")\r\n"
                                 "&5 RANGE::PSDLog->RANGE::Operation(name=高斯模糊)->MarkOperation(layer=\"图层 2\")\r\n"),
              0.5, 1e-6);
  auto lines = exam_.Lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2].score, 5.0);  // full marks of its line, not twice them
  EXPECT_EQ(lines[3].score, 0.0);
}

TEST_F(Operations, CancelledSelectionsAndUndoneOperations) {
  std::string cancelled = kSession;
  cancelled.insert(cancelled.find("\t\t选择 图层 “图层 1”\n\t高斯模糊"), "\t取消选择\n\t\t取消选择\n");
  UseLog(cancelled);
  EXPECT_EQ(Operation("(RectSelection=\"10,20,110,220\")"), 0);

  std::string undone = kSession;
  undone.insert(undone.find("\t\t存储"), "\t还原\n\t\t还原\n\t色阶\n\t\t色阶\n");
  UseLog(undone);
  EXPECT_EQ(Operation(""), 1.0);  // no arguments: the history is not looked at
  EXPECT_EQ(Operation("(argv=半径:5像素)"), 0);
}

TEST_F(Operations, TheBetterSessionCounts) {
  std::string second = kSession;
  second.replace(second.find("顶: 10"), 6, "顶: 50");
  UseLog(second + kSession);
  EXPECT_EQ(Operation("(RectSelection=\"10,20,110,220\")"), 1.0);
}

TEST(SelectionBounds, Numbers) {
  const std::string entry = "\t矩形选框\n\t\t矩形选框\n\t\t\t顶: 10 像素\n\t\t\t左: 20 像素\n\t\t\t模式: 新\n\t\t\t底: 110 像素\n";
  EXPECT_TRUE(MatchSelectionBounds("10,20,110", entry));
  EXPECT_TRUE(MatchSelectionBounds("11,,19,111,", entry));  // empty pieces are skipped
  EXPECT_FALSE(MatchSelectionBounds("10,20", entry));
  EXPECT_FALSE(MatchSelectionBounds("", entry));
  EXPECT_FALSE(MatchSelectionBounds("10,22,110", entry));
  EXPECT_TRUE(MatchSelectionBounds("1", "\t色阶\n"));  // no coordinate lines
  EXPECT_EQ(AbsDifference(1.5, 3), 1.5);
  EXPECT_EQ(AbsDifference(3, 1.5), 1.5);
}

TEST_F(Operations, AnUnreadableLogRefusesTheLogScope) {
  Exam::Write("D:\\KS\\history.log", "");
  EXPECT_EQ(Operation("(argv=半径:5像素)"), 0);
  EXPECT_EQ(exam_.state().m_LogState, kLogRefused);
  EXPECT_NE(std::find(exam_.Hooked().begin(), exam_.Hooked().end(),
                      "this subject didn't do or AdjustAlignment have something wrong !"),
            exam_.Hooked().end());
  EXPECT_NE(std::find(exam_.Hooked().begin(), exam_.Hooked().end(), "open log file error or log file is blank!"),
            exam_.Hooked().end());
}

}  // namespace
}  // namespace lumbrel
