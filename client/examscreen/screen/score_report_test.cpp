// The score report and the run-time log: formatting by the rules of the
// marking log, files scrambled and read back by Python, logs read by iconv.
#include "client/examscreen/screen/score_report.h"

#include <gtest/gtest.h>

#include "platform/time/clock.h"
#include "tests/testkit/temp_root.h"

namespace velmora::examscreen {
namespace {


std::string Rtf(int block, int question) {
  return "{\\rtf1 b" + std::to_string(block) + "q" + std::to_string(question) + "}";
}

// Splits a report into its pieces (each ended by "halden\r\n").
std::vector<std::string> Pieces(const std::string& report) {
  std::vector<std::string> pieces;
  size_t start = 0, end;
  while ((end = report.find("halden\r\n", start)) != std::string::npos) {
    pieces.push_back(report.substr(start, end - start));
    start = end + 8;
  }
  EXPECT_EQ(start, report.size()) << "a piece without its separator";
  return pieces;
}

const std::string kTop = "*********************************成绩概要*********************************\n";
const std::string kDetail = "\n\n*********************************详细成绩*********************************\n";

TEST(ScoreReport, BlockOfSixQuestionsWithSummary) {
  std::string log =
      "-------单项选择题-------\n"
      "第1题\t得分： 2.00\n"
      "第2题\t得分： 0.00\n"
      "第3题\t得分： 2.00\n"
      "第4题\t得分： 2.00\n"
      "第5题\t得分： 0.00\n"
      "第6题\t得分： 2.00\n"
      "【单项选择题】总结....\n"
      "总得分=8.00  (满分12)\n"
      "【单项选择题】得分8.00(满分12)";  // no line end: one is added
  std::string report = "显示成绩";
  FormatScoreReport(log, report, Rtf);
  const std::string results =
      "第1题   正确\t第2题   错误\t第3题   正确\t第4题   正确\t第5题   错误\n第6题   正确\t";
  const std::string summary = kTop + "【单项选择题】" + "得分: 8.00\n" + results + "【单项选择题】得分8.00\n" + kDetail;
  std::vector<std::string> pieces = Pieces(report);
  ASSERT_EQ(pieces.size(), 1u + 6 * 3 + 3);
  EXPECT_EQ(pieces[0], "显示成绩" + summary + "-------单项选择题-------\n");
  EXPECT_EQ(pieces[1], "第1题");
  EXPECT_EQ(pieces[2], "{\\rtf1 b0q0}rtf");
  EXPECT_EQ(pieces[3], "\r\n解析：\t得分： 2.00\n\n");
  EXPECT_EQ(pieces[16], "第6题");
  EXPECT_EQ(pieces[17], "{\\rtf1 b0q5}rtf");
  EXPECT_EQ(pieces[19], "【单项选择题】总结....\n");
}

// Every practical question is in the summary once, with its final score,
// in the order of the log: one the dispatcher reset (no answer to open) has
// its reset line and no score line, and is listed with 0; one marked a
// second time has a "(Pt0)" line before its score line, and is listed with
// that score alone; a second marking that fails ends in a reset.
TEST(ScoreReport, AnUnansweredPracticalQuestionIsListedWithZero) {
  const std::string dashes(34, '-');
  std::string log =
      "-------单项选择题-------\n"
      "第1题\t得分： 2.00\n"
      "【单项选择题】总结....\n"
      "总得分=2.00  (满分2)\n"
      "【单项选择题】得分2.00(满分2)\n"
      "【Windows操作题】" + dashes + "\r\n"
      "【Windows操作题】得分:  5.00 (满分5.00)\r\n\r\n"
      "【网页制作题】" + dashes + "\r\n"
      "\r\n"
      "FrontPage操作题阅卷重置(Open File)0.000000\r\n"
      "【Excel操作题】" + dashes + "\r\n"
      "【Excel操作题】得分: 10.00 (满分10.00)\r\n\r\n"
      "【PowerPoint操作题】" + dashes + "\r\n"
      "\r\n"
      "PowerPoint操作题阅卷重置(Pt0)0.500000\r\n"
      "\r\n"
      "【PowerPoint操作题】得分:  5.00 (满分10.00)\r\n\r\n"
      "【网页设计题】" + dashes + "\r\n"
      "\r\n"
      "FrontPage操作题阅卷重置(Pt0)0.500000\r\n"
      "【网页设计题】得分:  5.00 (满分10.00)\r\n\r\n"
      "【演示文稿题】" + dashes + "\r\n"
      "\r\n"
      "PowerPoint操作题阅卷重置(Pt0)10000.000000\r\n"
      "\r\n"
      "PowerPoint操作题阅卷重置(Open File)0.000000\r\n"
      "【网页题】" + dashes + "\r\n"
      "\r\n"
      "FrontPage操作题阅卷重置(Open File)0.000000\r\n";
  std::string report = "显示成绩";
  FormatScoreReport(log, report, Rtf);
  const size_t top = report.find(kTop), detail = report.find(kDetail);
  ASSERT_NE(top, std::string::npos);
  ASSERT_NE(detail, std::string::npos);
  const std::string summary = report.substr(top + kTop.size(), detail - top - kTop.size());
  const std::string lines[] = {
      "【单项选择题】得分2.00\n",       "【Windows操作题】得分:  5.00 \n",  "【网页制作题】得分:  0.00 \n",
      "【Excel操作题】得分: 10.00 \n",  "【PowerPoint操作题】得分:  5.00 \n", "【网页设计题】得分:  5.00 \n",
      "【演示文稿题】得分:  0.00 \n",   "【网页题】得分:  0.00 \n",
  };
  size_t last = 0;
  for (const std::string& line : lines) {
    const size_t at = summary.find(line);
    ASSERT_NE(at, std::string::npos) << line << " in\n" << summary;
    EXPECT_GE(at, last) << line;
    last = at;
  }
  // Each practical question is listed once.
  for (const char* label : {"【Windows操作题】", "【网页制作题】", "【Excel操作题】", "【PowerPoint操作题】",
                            "【网页设计题】", "【演示文稿题】", "【网页题】"}) {
    const size_t first = summary.find(label);
    EXPECT_EQ(summary.find(label, first + 1), std::string::npos) << label << " twice in\n" << summary;
  }
}

TEST(ScoreReport, NoBlockMeansNoSummaryAndNoMarker) {
  std::string report;
  FormatScoreReport("第1题 something\nplain\n", report, Rtf);
  EXPECT_EQ(report, "第1题 something\nhalden\r\nplain\nhalden\r\n");
}

TEST(ScoreReport, EveryMarkerBeforeTheFirstQuestionGetsTheSummary) {
  std::string report;
  FormatScoreReport("-------A-------\n------ sub\n第1题\n", report, Rtf);
  const std::string summary = kTop + kDetail;  // no summary lines, no result line
  std::vector<std::string> pieces = Pieces(report);
  ASSERT_EQ(pieces.size(), 5u);
  EXPECT_EQ(pieces[0], summary + "-------A-------\n");
  EXPECT_EQ(pieces[1], summary + "------ sub\n");
}

TEST(ScoreReport, TwoBlanksFromTheTenthQuestionAndMissingNumbers) {
  std::string log = "-------B-------\n";
  for (int i = 1; i <= 10; ++i) log += "第" + std::to_string(i) + "题\n";
  log += "第 tail\n【B】总结....\n总得分=1.00  x\n";
  std::string report;
  FormatScoreReport(log, report, Rtf);
  EXPECT_NE(report.find("第10题  正确\n第11题  正确\t"), std::string::npos);
  // "第11题" does not occur in "第 tail": its last len - len(M) + 1 bytes stay.
  EXPECT_NE(report.find("\r\n解析：il\n\n"), std::string::npos);
}

TEST(ScoreReport, TheBlanksOfAFillInQuestionStayUnderTheirQuestion) {
  // The marking log writes one line per blank, "第%d题 第%d空".
  const std::string log =
      "-------填空题-------\n"
      "第1题 第1空\t分值 =  2.00\t 正确! \t正确答案 = a\t学生答案 = a\n"
      "第1题 第2空\t分值 =  2.00\t 错误! \t正确答案 = b\t学生答案 = c\t得分： 0.00\n"
      "第2题 第1空\t分值 =  2.00\t 正确! \t正确答案 = d\t学生答案 = d\n"
      "【填空题】总结....\n"
      "总得分=4.00  (满分6)\n";
  std::string report;
  FormatScoreReport(log, report, Rtf);
  std::vector<std::string> pieces = Pieces(report);
  ASSERT_EQ(pieces.size(), 1u + 3 + 1 + 3 + 2) << report;
  EXPECT_EQ(pieces[1], "第1题");
  EXPECT_EQ(pieces[2], "{\\rtf1 b0q0}rtf");
  EXPECT_EQ(pieces[3], "\r\n解析： 第1空\t分值 =  2.00\t 正确! \t正确答案 = a\t学生答案 = a\n\n");
  EXPECT_EQ(pieces[4], "\r\n解析： 第2空\t分值 =  2.00\t 错误! \t正确答案 = b\t学生答案 = c\t得分： 0.00\n\n");
  EXPECT_EQ(pieces[5], "第2题");
  EXPECT_EQ(pieces[6], "{\\rtf1 b0q1}rtf");
  EXPECT_EQ(pieces[7], "\r\n解析： 第1空\t分值 =  2.00\t 正确! \t正确答案 = d\t学生答案 = d\n\n");
  // One result per question; a wrong blank makes its question wrong.
  EXPECT_NE(report.find("得分: 4.00\n第1题   错误\t第2题   正确\t"), std::string::npos) << report;
}

TEST(ScoreReport, AFillInQuestionIsRightOnlyWhenEachOfItsBlanksIsRight) {
  // As the dispatcher writes a fill-in question's blanks: its verdict
  // ("正确!" or "错误!") and no score; a blank it could not mark (no answer
  // list) has neither. Each such question scores 0 and is wrong.
  const std::string log =
      "-------填空题-------\n"
      "第1题 第1空\t分值 =  2.00\t 错误! \t正确答案 = a\t学生答案 = \n"
      "第2题 第1空\t分值 =  2.00\t 正确! \t正确答案 = d\t学生答案 = d\n"
      "第2题 第2空\t分值 =  2.00\t 错误! \t正确答案 = e\t学生答案 = \n"
      "第3题 第1空\t\n"
      "第4题 第1空\t分值 =  2.00\t 正确! \t正确答案 = f\t学生答案 = f\n"
      "【填空题】总结....\n"
      "总得分=4.00  (满分10)\n";
  std::string report;
  FormatScoreReport(log, report, Rtf);
  EXPECT_NE(report.find("得分: 4.00\n第1题   错误\t第2题   错误\t第3题   错误\t第4题   正确\t"), std::string::npos)
      << report;
}

class ScoreFiles : public ::testing::Test {
 protected:
  std::filesystem::path Native(const char* name) { return root_.drive('D') / "KS" / name; }
  velmora::test::TempRoot root_;
};

TEST_F(ScoreFiles, MarkingLogIsUnscrambledWithThePaperKey) {
  const std::string plain = "-------判断题-------\n第1题\t得分： 0.00\n";
  velmora::test::WriteFile(Native("plain.txt"), plain);
  // Scrambled by Python: halves swapped, then XOR the key.
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), "-c",
                 "import sys\nd=open(sys.argv[1],'rb').read()\n"
                 "open(sys.argv[2],'wb').write(bytes((((b<<4)|(b>>4))&255)^0x5c for b in d))",
                 Native("plain.txt").string(), Native("0001.log").string()}),
            0);
  std::string report = "显示成绩";
  ASSERT_TRUE(BuildScoreReport("D:\\KS", "0001", 0x5c, report, Rtf));
  EXPECT_EQ(report.rfind("显示成绩", 0), 0u);
  EXPECT_NE(report.find("\r\n解析：\t得分： 0.00\n"), std::string::npos);

  std::string untouched = "显示成绩";
  EXPECT_FALSE(BuildScoreReport("D:\\KS\\", "0002", 0x5c, untouched, Rtf));
  EXPECT_EQ(untouched, "显示成绩");
}

TEST_F(ScoreFiles, RunTimeLogLinesAreAppendedInGbk) {
  platform::time::FakeClock clock;
  clock.SetNow({2014, 3, 3, 1, 9, 5, 30, 0});
  platform::time::SetClock(&clock);
  std::filesystem::create_directories(Native(""));
  velmora::test::WriteFile(Native("RunTimeLog.log"), "earlier line\r\n");
  EXPECT_TRUE(WriteRunTimeLog("D:\\KS", "0001", "Quillon Failed 1 Times"));
  EXPECT_TRUE(WriteRunTimeLog("D:\\KS\\", "0001", "考试\r\n"));
  platform::time::SetClock(nullptr);
  std::string utf8;
  ASSERT_EQ(velmora::test::Run({"iconv", "-f", "GBK", "-t", "UTF-8", Native("RunTimeLog.log").string()}, &utf8), 0);
  EXPECT_EQ(utf8,
            "earlier line\r\n"
            "2014.03.03 09:05 ExamID=0001  Quillon Failed 1 Times\r\n"
            "2014.03.03 09:05 ExamID=0001  \xe8\x80\x83\xe8\xaf\x95\r\n");
  EXPECT_FALSE(WriteRunTimeLog("D:\\NO\\SUCH", "0001", "x"));
}

}  // namespace
}  // namespace velmora::examscreen
