// End to end: papers with a web-page question (kind 31) marked by the
// dispatcher, which loads Quillon.dll from the program folder; Quillon
// grades the question with the linked Drassik.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "graders/webpage/drassik/drassik_testkit.h"
#include "platform/text/text.h"
#include "tests/fixtures/paper/paper_fixture.h"
#include "tests/fixtures/paper/quillon_marking.h"
#include "tests/testkit/office_fixture.h"
#include "tests/testkit/temp_root.h"

namespace drassik::test {
namespace {

class DrassikThroughQuillon : public WebPageTest {
 protected:
  // Marks a paper of one web-page question worth 10 with the rules; the
  // total, and the marking log in *log.
  double Mark(const std::string& rules, std::string* log = nullptr) { return MarkPaper({{"WEB1", rules}}, log); }
  // Marks a paper of web-page questions worth 10 each: (folder tag, rules).
  double MarkPaper(const std::vector<std::pair<std::string, std::string>>& questions, std::string* log = nullptr) {
    // A practical category holds one question: one category each.
    std::vector<velmora::test::PracticalQuestion> paper;
    for (const auto& [tag, rules] : questions)
      paper.push_back({"网页制作题", 31, tag, velmora::test::PracticalText("按要求制作网页。", rules, tag)});
    velmora::test::QuillonMarking m = velmora::test::MarkPracticalPaper(paper);
    EXPECT_TRUE(m.marked) << m.error;
    if (log) *log = m.log;
    return m.total;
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

// The web question of the bundled practice paper 办公01 on its page as
// LibreOffice's Writer/Web writes it at each save from the page view: a
// person who looks at the page and closes with Save, after a border was
// written into the HTML source too, keeps the question's full marks.
TEST_F(DrassikThroughQuillon, ThePracticeWebQuestionHoldsOnThePageWriterWebSavesAgain) {
  velmora::test::PaperDescription paper;
  std::string error;
  const std::filesystem::path practice = velmora::test::SourceDir() / "samples/practice";
  ASSERT_TRUE(velmora::test::ParsePaperDescription(
      velmora::test::ReadFile(practice / u8"办公软件" / u8"办公01.txt"), &paper, &error))
      << error;
  std::string text;
  for (const auto& category : paper.categories)
    for (const auto& question : category.questions)
      if (question.tag == "WEB1") text = question.text;
  ASSERT_FALSE(text.empty()) << "no question WEB1";

  // The 2 x 3 table of Table > Insert Table with the border a person may
  // add in the source, saved again by LibreOffice.
  const std::filesystem::path source = root_.root() / "typed" / "index.html";
  velmora::test::WriteFile(source,
                           "<html><body><table border=\"1\"><tr><td>a</td><td>b</td><td>c</td></tr>"
                           "<tr><td>d</td><td>e</td><td>f</td></tr></table></body></html>");
  std::string output;
  ASSERT_EQ(velmora::test::ConvertWithLibreOffice(source, "html:HTML", root_.root() / "saved", &output), 0)
      << output;
  const std::string page = velmora::test::ReadFile(root_.root() / "saved" / "index.html");
  ASSERT_NE(page.find("<table"), std::string::npos) << page;
  EXPECT_EQ(page.find("border=\""), std::string::npos) << "Writer/Web now writes a table's border:\n" << page;

  Put("index.htm", page);
  velmora::test::QuillonMarking m =
      velmora::test::MarkPracticalPaper({{"网页制作题", 31, "WEB1", text}});
  ASSERT_TRUE(m.marked) << m.error;
  EXPECT_DOUBLE_EQ(m.total, 10.0) << platform::text::GbkToUtf8Lossy(m.log) << "\n" << page;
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

// A paper of three web-page questions, each in its own folder, graded by
// the form, font, layer, Flash button, cell-span and raw-text checks.
TEST_F(DrassikThroughQuillon, SeveralQuestionsOnOnePaper) {
  auto put = [](const std::string& folder, const std::string& name, const std::string& bytes) {
    std::string path = "D:\\KS\\0001\\" + folder + "\\" + name;
    ASSERT_TRUE(platform::fs::CreateDirectories(path.substr(0, path.rfind('\\'))));
    ASSERT_TRUE(platform::fs::WriteFileAtomic(path, bytes));
  };
  const std::vector<std::pair<std::string, std::string>> questions = {
      {"WEB1", "打开(reg.htm)\r\n&1 R::表单() 表单(前端字符=性别 后端字符=女 单选按钮文字=女 Checked==1)\r\n"
               "&1 R::文字区间(文字=用户注册) 字体(字体=黑体 字号=5)\r\n"},
      {"WEB2", "打开(layer.htm)\r\n&1 R::层D(ID=Layer1) 层D(左=100 上=50 宽度=200)\r\n"
               "&1 R::Flash按钮D() Flash按钮D(文件==button.swf 按钮文本=Home)\r\n"},
      {"WEB3", "打开(table.htm)\r\n&1 R::拆分合并单元格D() 拆分合并单元格D(行=1 列=1 合并列数=2)\r\n"
               "&1 R::检测HTMD() 检测HTMD(htm=\"<tr><td>b\")\r\n"},
  };
  auto write = [&](bool pass) {
    put("WEB1", "reg.htm",
        std::string("<html><body><p><font face=黑体 size=5>用户注册</font></p><form>性别：<input type=radio name=s>男 "
                    "<input type=") + (pass ? "radio name=s checked" : "checkbox name=s") + ">女</form></body></html>");
    put("WEB2", "layer.htm",
        std::string("<html><body><div id=Layer1 style=\"position:absolute; ") +
            (pass ? "left:100px; top:50px; width:200px" : "left:90px; top:40px; width:100px") +
            "; height:20px\"></div><embed src=button.swf></body></html>");
    put("WEB2", "button.swf", std::string("FWS\x05", 4) + "HOME");
    put("WEB3", "table.htm",
        std::string("<html><body><table>\r\n<tr><td colspan=") + (pass ? "2" : "1") +
            ">a</td></tr>\r\n<tr><td>b</td><td>c</td></tr>\r\n</table></body></html>");
  };
  write(true);
  EXPECT_DOUBLE_EQ(MarkPaper(questions), 30.0);
  // One line of each question fails whole; the Flash button line also
  // holds on the failing pages.
  write(false);
  EXPECT_DOUBLE_EQ(MarkPaper(questions), 5.0 + 5.0 + 5.0);
}

TEST_F(DrassikThroughQuillon, AMissingPageScoresNothing) {
  std::string log;
  EXPECT_DOUBLE_EQ(Mark("打开(index.htm)\r\n&1 R::表格() 表格(存在=真)\r\n", &log), 0.0);
  EXPECT_EQ(log.find("判分模块缺失"), std::string::npos);
}

}  // namespace
}  // namespace drassik::test
