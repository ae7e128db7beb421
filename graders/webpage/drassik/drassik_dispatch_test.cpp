// End to end: papers with a web-page question (kind 31) marked by the
// dispatcher, which loads Quillon.dll from the program folder; Quillon
// grades the question with the linked Drassik.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graders/webpage/drassik/drassik_testkit.h"
#include "platform/module/module.h"
#include "platform/text/text.h"
#include "tests/fixtures/paper/paper_fixture.h"

namespace drassik::test {
namespace {

using QuillonExport = bool (*)(void*, unsigned, double*, char*, int, int, char*, const char*, int, int, int,
                               const char*, int, int, char*);

class DrassikThroughQuillon : public WebPageTest {
 protected:
  // Marks a paper of one web-page question worth 10 with the rules; the
  // total, and the marking log in *log.
  double Mark(const std::string& rules, std::string* log = nullptr) {
    velmora::test::PaperDescription paper;
    paper.candidateId = "0001";
    paper.examFlag = "0123456789012345678";
    paper.paperNumber = 1;
    velmora::test::PaperCategory category;
    category.name = "网页制作题";
    category.type = 4;
    category.kind = 31;
    velmora::test::PaperQuestion question;
    question.score = "10";
    question.tag = "WEB1";
    question.text = "按要求制作网页。\r\n&&D&&\r\n" + rules + "&&Z&&\r\nWEB1\r\n";
    category.questions.push_back(question);
    paper.categories.push_back(category);
    std::string error;
    EXPECT_TRUE(velmora::test::WritePaperFolder(paper, 0x5A, *platform::fs::ToNative("D:\\KS\\0001"), &error))
        << error;
    platform::module::Library quillon("Quillon.dll");
    EXPECT_TRUE(quillon.IsLoaded()) << quillon.error();
    auto mark = quillon.Function<QuillonExport>("Quillon");
    if (!mark) return -1;
    std::vector<uint8_t> results(52 + 100, 0);
    std::vector<char> text(65536, 0);
    double total = -1;
    char ticket[] = "0001";
    char speed[33] = {};
    EXPECT_TRUE(mark(results.data(), static_cast<unsigned>(results.size()), &total, text.data(), 0, 0, ticket, "考生",
                     0, 0, 0x5A, "D:\\KS\\0001", 0, 0, speed));
    if (log) *log = text.data();
    return total;
  }
};

TEST_F(DrassikThroughQuillon, TableRulesOnPassingAndFailingPages) {
  struct Case {
    const char* rule;
    const char* passing;
    const char* failing;
  } cases[] = {
      {"&2 R::表格() 表格(边框粗细=1 行数=2)", "<table border=1><tr><td>a<tr><td>b</table>",
       "<table border=0><tr><td>a<tr><td>b<tr><td>c</table>"},
      {"&2 R::表格(序号=1) 表格(宽度=80)", "<table><tr><td><table width=80><tr><td>x</table></table>",
       "<table><tr><td><table width=60><tr><td>x</table></table>"},
      {"&2 R::表格() 表格(背景色=红色 边框色=#0000FF)",
       "<TABLE bgColor=red borderColor=\"#0000ff\"><TR><TD>红</TD></TR></TABLE>",
       "<TABLE bgColor=blue borderColor=\"#ff0000\"><TR><TD>蓝</TD></TR></TABLE>"},
      {"&2 R::表格() 表格(对齐=center)", "<center><table><tr><td>a</table></center>",
       "<p><table><tr><td>a</table></p>"},
      {"&2 R::表格() 表格(列数=2 间隙=0 空白=5)", "<table cellspacing=0 cellpadding=5><tr><td>1<td>2<tr><td>3<td>4</table>",
       "<table cellspacing=2 cellpadding=1><tr><td>1<td>2<tr><td>3</table>"},
      {"&2 R::表格(边框粗细=2) 表格(存在=真)", "<table border=1></table><table border=2></table>",
       "<table border=1></table>"},
  };
  for (const Case& c : cases) {
    const std::string rules = std::string("打开(index.htm)\r\n") + c.rule + "\r\n";
    Put("index.htm", std::string("<html><head><title>作业</title></head><body>") + c.passing + "</body></html>");
    EXPECT_DOUBLE_EQ(Mark(rules), 10.0) << c.rule;
    Put("index.htm", std::string("<html><head><title>作业</title></head><body>") + c.failing + "</body></html>");
    EXPECT_DOUBLE_EQ(Mark(rules), 0.0) << c.rule;
  }
}

TEST_F(DrassikThroughQuillon, KnowledgePointsReachTheMarkingLog) {
  Put("index.htm", "<html><body><table border=1><tr><td>1</table></body></html>");
  std::string log;
  double total = Mark(
      "打开(index.htm)\r\nBEGINCOMMENT[表格属性][10]\r\n&3 R::表格() 表格(边框粗细=1)\r\n"
      "&1 R::表格() 表格(行数=5)\r\nENDCOMMENT\r\n",
      &log);
  EXPECT_DOUBLE_EQ(total, 7.5);
  // Graded twice (short of full marks), each time logging the report.
  const std::string report = "\r\n表格属性\t知识点完成度：30.00% 知识点占总分比例：100.00%\r\n";
  size_t first = log.find(report);
  ASSERT_NE(first, std::string::npos) << platform::text::GbkToUtf8Lossy(log);
  EXPECT_NE(log.find(report, first + 1), std::string::npos);
}

TEST_F(DrassikThroughQuillon, AMissingPageScoresNothing) {
  std::string log;
  EXPECT_DOUBLE_EQ(Mark("打开(index.htm)\r\n&1 R::表格() 表格(存在=真)\r\n", &log), 0.0);
  EXPECT_EQ(log.find("判分模块缺失"), std::string::npos);
}

}  // namespace
}  // namespace drassik::test
