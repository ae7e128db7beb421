// The rule loop and the line dispatch of the web-page engine, on small
// pages in a candidate's answer folder.
#include <gtest/gtest.h>

#include <string>

#include "graders/webpage/drassik/drassik_testkit.h"
#include "platform/automation/servers.h"
#include "platform/ui/ui.h"

namespace drassik::test {
namespace {

// A page with one table of two rows: a "表格" function of n items 行数=2
// and m items 行数=9 is met to n / (n + m).
constexpr const char* kTablePage =
    "<html><body><table border=1><tr><td>a</td></tr><tr><td>b</td></tr></table></body></html>";

// Met(3, 1, 2) builds a line of mark 3 with one item that holds and two that fail, so it gains 3 *
// 1/3 = 1. The line does not open a page itself and must follow kOpen.
std::string Met(double mark, int held, int failed) {
  std::string line = "&" + std::to_string(mark) + " R::表格() 表格(";
  for (int i = 0; i < held; ++i) line += " 行数=2";
  for (int i = 0; i < failed; ++i) line += " 行数=9";
  return line + ")\r\n";
}

// Carries no "&" mark, so it adds nothing to the weight in the expected values below.
const std::string kOpen = "打开(page.htm)\r\n";

class RuleLoopTest : public WebPageTest {
 protected:
  // Runs before each test, so every test of this fixture and of those derived from it finds
  // page.htm in place.
  void SetUp() override {
    WebPageTest::SetUp();
    Put("page.htm", kTablePage);
  }
};

TEST_F(RuleLoopTest, EmptyRulesGiveFullMarks) {
  EXPECT_EQ(Grade(""), 1.0);
  EXPECT_EQ(Grade("\r\n   \r\n\t\r\n"), 1.0);
  // Lines without marks, even failing ones.
  EXPECT_EQ(Grade(kOpen + "R::表格() 表格(行数=9)\r\n"), 1.0);
}

// The first line gains 2 of 2 and the second 3 * 1/3 = 1 of 3, which makes 3 / 5.
TEST_F(RuleLoopTest, ResultIsGainedOverMarks) {
  EXPECT_DOUBLE_EQ(Grade(kOpen + Met(2, 1, 0) + Met(3, 1, 2)), (2.0 + 1.0) / 5.0);
  // A line's completion and mark: "打开" alone is complete and gains 2.
  CWebPageMarker engine;
  // MarkLine is called without MarkRules around it, so the test has to start the browser and set
  // the answer folder itself.
  ASSERT_TRUE(engine.StartBrowser());
  ASSERT_TRUE(platform::fs::SetCurrentDirectory(kAnswerFolder));
  double mark = 0;
  // The last two bytes of kOpen, its line end, are cut off because MarkLine takes a single line.
  EXPECT_EQ(engine.MarkLine(("&2 " + kOpen.substr(0, kOpen.size() - 2)).c_str(), &mark), 1.0);
  EXPECT_EQ(mark, 2.0);
}

// In the first And case the lines gain 3 and 3 * 0.99 = 2.97, short of 6 by 0.03, and are kept; in
// the second they gain 3 and 2.7, and the shortfall of 0.3 costs the whole 5.7 while the weight 6
// stays. In the tie case the earlier line would give 1/2, so 1.0 proves that the later one was
// taken. Under the cap, three lines gain 6 and are cut to 2, but their weight of 6 remains: (1 +
// 2) / 7.
TEST_F(RuleLoopTest, Groups) {
  struct Case {
    // Printed when the case fails, since the rule texts are hard to tell apart.
    const char* what;
    std::string rules;
    double expected;
  } cases[] = {
      {"And within 0.05 keeps 5.97 of 6", kOpen + Met(2, 1, 0) + "BeginAnd\r\n" + Met(3, 1, 0) + Met(3, 99, 1) +
                                            "EndAnd\r\n",
       (2 + 5.97) / 8},
      {"And short by 0.3 loses both lines", kOpen + Met(2, 1, 0) + "BeginAnd\r\n" + Met(3, 1, 0) + Met(3, 9, 1) +
                                               "EndAnd\r\n",
       2.0 / 8},
      // Gains 1.0 and 1.0: the later line (mark 1) is the best.
      {"Or: ties go to the later line", kOpen + "BeginOr\r\n" + Met(2, 1, 1) + Met(1, 1, 0) + "EndOr\r\n", 1.0},
      {"Or: the best line and its mark", kOpen + Met(1, 0, 1) + "BeginOr\r\n" + Met(4, 1, 1) + Met(2, 0, 1) +
                                            "EndOr\r\n",
       2.0 / 5},
      {"Not unmet gains its weight", kOpen + "BeginNot\r\n" + Met(4, 0, 1) + "EndNot\r\n", 1.0},
      {"Not met to 0.1 gains nothing", kOpen + "BeginNot\r\n" + Met(4, 1, 9) + "EndNot\r\n", 0.0},
      {"EndOr without BeginOr", kOpen + Met(2, 1, 0) + "EndOr\r\n", 0.0},
      {"BeginOr inside And", kOpen + Met(2, 1, 0) + "BeginAnd\r\nBeginOr\r\n", 0.0},
      {"BeginAnd inside And restarts", kOpen + "BeginAnd\r\n" + Met(2, 0, 1) + "BeginAnd\r\n" + Met(2, 1, 0) +
                                          "EndAnd\r\n",
       2.0 / 4},
      {"keywords in any case", kOpen + Met(2, 1, 0) + "beginand\r\n" + Met(3, 1, 1) + "ENDAND\r\n", 2.0 / 5},
      {"HLLimitOver cuts to the cap", kOpen + Met(1, 1, 0) + "HLLimitStart 2\r\n" + Met(2, 1, 0) + Met(2, 1, 0) +
                                           Met(2, 1, 0) + "HLLimitOver\r\n",
       (1.0 + 2.0) / 7},
      {"gain of the HLLimitOver line comes after the cut",
       kOpen + "HLLimitStart 2\r\n" + Met(2, 1, 0) + Met(2, 1, 0) + "&1 R::表格() 表格(行数=2) //HLLimitOver\r\n",
       (2.0 + 1.0) / 5},
      {"HLLimitOver without a start cuts to 0", kOpen + Met(2, 1, 0) + "HLLimitOver\r\n", 0.0},
      {"hllimitover in lower case is no cap", kOpen + "HLLimitStart 2\r\n" + Met(4, 1, 0) + "hllimitover\r\n", 1.0},
  };
  // A tolerance is used because the expected values are sums and quotients of binary fractions.
  for (const Case& c : cases) EXPECT_NEAR(Grade(c.rules), c.expected, 1e-9) << c.what;
  // Broken groups differ here from broken knowledge points, which show a box as well as giving
  // 0.0.
  EXPECT_TRUE(Boxes().empty()) << "group errors are silent";
}

// The block gains 1 + 0.5 of 2, hence 75 %. The second bracket sets the share: 2 is logged as 20 %
// and 1 as 10 %. Names are logged in upper case.
TEST_F(RuleLoopTest, KnowledgePoints) {
  std::string log;
  double r = Grade(kOpen + "BEGINCOMMENT[Tables][2]\r\n" + Met(1, 1, 0) + Met(1, 1, 1) + "ENDCOMMENT\r\n", &log);
  EXPECT_DOUBLE_EQ(r, 0.75);
  EXPECT_EQ(log, "\r\nTABLES\t知识点完成度：75.00% 知识点占总分比例：20.00%\r\n");
  // A block worth 0 points logs a divide-by-zero text in place of its percentages, while a block
  // without any lines logs 0.00 %.
  Grade(kOpen + "BEGINCOMMENT[一][0]\r\n" + Met(1, 1, 0) + "ENDCOMMENT\r\nBEGINCOMMENT[二][1]\r\nENDCOMMENT\r\n", &log);
  EXPECT_EQ(log, "\r\n一\tCF除零二\t知识点完成度： 0.00% 知识点占总分比例：10.00%\r\n");
  // A block still open at the end adds no completion text.
  Grade(kOpen + "BEGINCOMMENT[open][1]\r\n" + Met(1, 1, 0), &log);
  EXPECT_EQ(log, "\r\nOPEN\t");
}

// Each broken keyword stands between two lines that are fully met, so 0.0 shows that marks already
// gained are given up too.
TEST_F(RuleLoopTest, BrokenKnowledgePointsStopWithABox) {
  struct Case {
    std::string rules;
    const char* box;
  } cases[] = {
      {"BEGINCOMMENT[a][1]\r\nBEGINCOMMENT[b][1]\r\n", "BEGINCOMMENT不可嵌套使用"},
      {"BEGINCOMMENT\r\n", "BEGINCOMMENT的格式为BEGINCOMMENT[知识点说明][知识点总分]"},
      {"BEGINCOMMENT[a\r\n", "BEGINCOMMENT的格式为BEGINCOMMENT[知识点说明][知识点总分]"},
      {"BEGINCOMMENT[][1]\r\n", "BEGINCOMMENT的格式为BEGINCOMMENT[知识点说明][知识点总分]"},
      {"ENDCOMMENT\r\n", "ENDCOMMENT需对应BEGINCOMMENT\r\n"},
  };
  for (const Case& c : cases) {
    // Cleared for each case so that the count below covers one run only.
    boxes_.Clear();
    EXPECT_EQ(Grade(kOpen + Met(2, 1, 0) + c.rules + Met(2, 1, 0)), 0.0) << c.box;
    // An ASSERT, because the next line reads the first box and must not run when there is none.
    ASSERT_EQ(Boxes().size(), 1u) << c.box;
    EXPECT_EQ(Boxes()[0].text, c.box);
  }
}

// Neither the name nor the content is enough alone: notes.txt holds HTML and picture.htm has the
// right ending, yet both are refused.
TEST_F(RuleLoopTest, PagesThatCannotBeOpenedCannotBeGraded) {
  Put("notes.txt", "<html><body>text</body></html>");
  // The length is passed explicitly because the data contains NUL bytes, at which a plain C string
  // would end.
  Put("picture.htm", std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 13));
  Put("empty.htm", "");
  for (const char* open : {"打开(missing.htm)", "打开()", "open(notes.txt)", "打开(picture.htm)"}) {
    boxes_.Clear();
    // The line after the failed one is never read: its broken keyword
    // would show a box and give 0.0.
    EXPECT_EQ(Grade(std::string(open) + "\r\nENDCOMMENT\r\n"), 10000.0) << open;
    EXPECT_TRUE(Boxes().empty()) << open;
  }
  // An empty file is an empty page.
  EXPECT_EQ(Grade("打开(empty.htm)\r\n&1 R::表格() 表格(存在=真)\r\n"), 0.0);
}

// The check has two items, that a table exists and that it has two rows, so 0.5 means the table
// was found with another row count.
TEST_F(RuleLoopTest, BadPagesGiveTheirResultAndNoMore) {
  std::string deep;
  for (int i = 0; i < 20000; ++i) deep += "<div>";
  Put("deep.htm", deep + "<table border=1><tr><td>x</table>");
  Put("unclosed.htm", "<table border=1><tr><td>a<tr><td>b<p><b>");
  Put("broken.htm", "<meta charset=gb2312><table border=1><tr><td>\xD6\x81\xFF\xA1</table>");
  Put("big.htm", std::string(33u << 20, ' '));
  const std::string check = "\r\n&1 R::表格() 表格(存在=真 行数=2)\r\n";
  // Nothing of a deep page is dropped: the table is there, with one row.
  EXPECT_EQ(Grade("打开(deep.htm)" + check), 0.5);
  // The second TR starts a new row although the first was never closed, so both items hold.
  EXPECT_EQ(Grade("打开(unclosed.htm)" + check), 1.0);
  // Bytes that form no valid GBK text do not stop the table from being found; only the row count
  // fails.
  EXPECT_EQ(Grade("打开(broken.htm)" + check), 0.5);
  // A page the browser does not read (over 32 MiB) gives no document.
  EXPECT_EQ(Grade("打开(big.htm)" + check), 10000.0);
}

// A server that returns a null object stands for a machine without the browser. The check in
// between is an EXPECT, not an ASSERT, so the previous server is put back even when it fails; the
// last line relies on that.
TEST_F(RuleLoopTest, NoBrowserNoGrade) {
  auto previous = platform::automation::registerServer("InternetExplorer.Application", [] {
    return platform::automation::ObjectPtr();
  });
  EXPECT_EQ(Grade(kOpen + Met(1, 1, 0)), 10000.0);
  platform::automation::registerServer("InternetExplorer.Application", previous);
  EXPECT_EQ(Grade(kOpen + Met(1, 1, 0)), 1.0);
}

// Covers three ways out of MarkRules: a finished run, a page that cannot be opened and a broken
// keyword.
TEST_F(RuleLoopTest, AnswerFolderIsCurrentWhileGradingOnly) {
  ASSERT_TRUE(platform::fs::SetCurrentDirectory("C:\\"));
  // Read back rather than taken from the literal, so the comparison does not depend on how the
  // platform spells the folder.
  const std::string before = platform::fs::CurrentDirectory();
  EXPECT_EQ(Grade(kOpen + Met(1, 1, 0)), 1.0);  // page.htm found in the answer folder
  EXPECT_EQ(platform::fs::CurrentDirectory(), before);
  EXPECT_EQ(Grade("打开(missing.htm)\r\n"), 10000.0);
  EXPECT_EQ(platform::fs::CurrentDirectory(), before);
  EXPECT_EQ(Grade("ENDCOMMENT\r\n"), 0.0);
  EXPECT_EQ(platform::fs::CurrentDirectory(), before);
}

TEST_F(RuleLoopTest, ProgressStepsOncePerLine) {
  platform::ui::MemoryProgressBar bar;
  bar.SetPos(5);
  CWebPageMarker engine;
  engine.m_pProgress = &bar;
  // Five lines, of which the empty one and the one of blanks do not count. The three others move
  // the bar from 5 to 8, the last of them although it gains nothing.
  engine.MarkRules((kOpen + "\r\n" + Met(1, 1, 0) + "   \r\n" + Met(1, 0, 1)).c_str(), kAnswerFolder, "");
  EXPECT_EQ(bar.GetPos(), 8);
  EXPECT_EQ(bar.upper(), 100) << "the engine never sets the range";
}

TEST_F(RuleLoopTest, FixedWaitsGoThroughTheClock) {
  uint64_t before = clock_.slept();
  Grade(kOpen);
  // StartBrowser sleeps 1000 ms twice, and the remaining 500 ms pass while the opening line runs.
  // The loading loop in OpenPage polls without sleeping and adds nothing.
  EXPECT_EQ(clock_.slept() - before, 1000u + 1000u + 500u);
}

// --- MarkLine -----------------------------------------------------------------

class MarkLineTest : public RuleLoopTest {
 protected:
  // The mark pointer may be null when only the completion matters.
  double Line(const std::string& line) { return engine_.MarkLine(line.c_str(), nullptr); }
  // A failed ASSERT leaves only this helper, not the test that called it. The page name is
  // relative, so the answer folder must be current before the call.
  void Open() {
    ASSERT_TRUE(engine_.StartBrowser());
    ASSERT_EQ(engine_.MarkLine("打开(page.htm)", nullptr), 1.0);
    ASSERT_FALSE(engine_.m_bOpenFailed);
  }
  // Shared by all lines of one test, so a page opened once stays open for the lines after it.
  CWebPageMarker engine_;
};

// A skipped function counts nothing, and a line with nothing counted is complete, hence the many
// 1.0. The unknown check adds 1 to the total and 1 to lost, so with one item held the completion
// is 1 / (2 + 1).
TEST_F(MarkLineTest, RangesAndCheckNames) {
  ASSERT_TRUE(platform::fs::SetCurrentDirectory(kAnswerFolder));
  Open();
  struct Case {
    const char* line;
    double completion;
  } cases[] = {
      {"R::表格() 表格(行数=2)", 1.0},
      {"R::表格() 表格(行数=2) 表格(行数=9)", 0.5},
      {"R::TABLE() 表格(行数=2)", 1.0},  // wrong range: skipped, nothing counted
      {"表格(行数=9)", 1.0},               // no range: skipped
      {"R::表格()->R::表格() 表格(行数=2)", 0.0},  // two ranges
      {"R::表格() 表格(行数=2) 没有这个(a=1)", 1.0 / 3},  // an unknown check: total 1, lost 1
      {"水平线(宽度=1)", 1.0},             // needs the range 水平线
      {"R::屏幕() 字幕(a=1)", 1.0},        // 字幕 needs the range 字幕 itself
      {"R::表格() 表格(行数=2) 网页(标题=x)", 0.5},  // any range: the title is no x
      {"", 1.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(Line(c.line), c.completion, 1e-12) << c.line;
}

// The two arguments count as failed, not as skipped; skipping them would give 1.0.
TEST_F(MarkLineTest, WebPageBeforeAPageCountsItsArguments) {
  ASSERT_TRUE(engine_.StartBrowser());
  EXPECT_EQ(Line("网页(标题=a 背景色=红色)"), 0.0);
  EXPECT_EQ(Line("R::表格() 表格(行数=2)"), 0.0) << "no document: no table found";
}

// Two ranges make the line worth 0, yet its mark is still written, so the line keeps its weight.
// The start value -1 shows that the call did the writing.
TEST_F(MarkLineTest, LineMarkIsWrittenFirst) {
  ASSERT_TRUE(engine_.StartBrowser());
  double mark = -1;
  EXPECT_EQ(engine_.MarkLine("&2.5 R::a() R::b() 表格()", &mark), 0.0);
  EXPECT_EQ(mark, 2.5);
}

// Blanks are removed from both sides, so "face = " matches "face=". A part made only of quotes,
// blanks and tabs shrinks to nothing and is therefore contained.
TEST(ContainsIgnoringQuotes, Cases) {
  EXPECT_TRUE(ContainsIgnoringQuotes("<font face = \"宋体\" size=3>", "face=宋体"));
  EXPECT_FALSE(ContainsIgnoringQuotes("<font face = \"宋体\" size=3>", "FACE=宋体"));
  EXPECT_TRUE(ContainsIgnoringQuotes("abc", ""));
  EXPECT_TRUE(ContainsIgnoringQuotes("abc", " \"\"\t"));
  EXPECT_TRUE(ContainsIgnoringQuotes("a\tb c", "abc"));
  EXPECT_FALSE(ContainsIgnoringQuotes("", "a"));
}

}  // namespace
}  // namespace drassik::test
