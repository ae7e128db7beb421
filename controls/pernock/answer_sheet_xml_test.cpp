// The answer-sheet holder over a sheet built as the exam screen builds it,
// checked with the independent Python reader (un-masking, xml.etree).
#include "controls/pernock/answer_sheet_xml.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

#include "controls/pernock/sheet_testing.h"
#include "platform/text/blank_text.h"
#include "tests/testkit/wait.h"

namespace pernock {
namespace {

namespace sheet = foundation::answersheet;
using test::Json;

// Gives each test its own sheet under a temporary root, so a test may damage or overwrite it. The
// code under test opens kPath while the checks read Native(); both must name the same file.
class AnswerSheetXmlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root_.drive('D') / "KS");
    // Expecting kCreated also proves that no earlier sheet was there, since an existing one would
    // give kKept.
    ASSERT_EQ(sheet::CreateSheet(kPath, test::SampleSheetText()), sheet::CreateResult::kCreated);
  }
  std::filesystem::path Native() const { return root_.drive('D') / "KS" / "2026001.HLA"; }
  std::string Bytes() const { return velmora::test::ReadFile(Native()); }
  // Each call makes a new holder with nothing loaded, so what it reads must come from the file.
  // EXPECT is used because ASSERT cannot return from a function that has a result.
  std::unique_ptr<CAnswerSheetXml> Question(int t, int s, const std::string& quizId = "") {
    auto x = std::make_unique<CAnswerSheetXml>();
    EXPECT_TRUE(x->SetQuestion(kPath, t, s, quizId));
    return x;
  }
  static constexpr const char* kPath = "D:\\KS\\2026001.HLA";
  velmora::test::TempRoot root_;
};

TEST_F(AnswerSheetXmlTest, CreationWritesTheMaskedTextOnceAndKeepsAnAnsweredSheet) {
  // A folder with or without its trailing backslash must give the same path.
  EXPECT_EQ(sheet::SheetPath("D:\\KS", "2026001"), kPath);
  EXPECT_EQ(sheet::SheetPath("D:\\KS\\", "2026001"), kPath);
  const std::string text = test::SampleSheetText();
  // Masking is its own inverse, so applying it to the stored bytes gives back the plain text.
  EXPECT_EQ(test::Masked(Bytes()), text);
  EXPECT_EQ(Bytes().find("<?xml"), std::string::npos);
  EXPECT_EQ(Bytes().find("ALLXML"), std::string::npos);
  // The identification sits right after the element's name; the area
  // without "<控件驱动" is left out; every question has its play counter.
  EXPECT_NE(text.find("<控件驱动 TopicIndex=\"1\" TopicSubIndex=\"0\" QuizID=\"Q-ONE\"  试题标记=\"1\""),
            std::string::npos);
  EXPECT_EQ(text.find("<other/>"), std::string::npos);
  EXPECT_NE(text.find("<播放信息 TopicIndex=\"5\" TopicSubIndex=\"0\" QuizID=\"NOAREA\" 播放次数=\"0\" />\r\n"),
            std::string::npos);
  // rfind with position 0 can match only at the very start, so this is a prefix check.
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"GB2312\"?> \r\n <ALLXML StudentID=\"2026001\" TestFlag=\"1\" "
                      "QusID=\"QS9\" > \r\n  <控件驱动 ", 0), 0u);

  auto python = test::ReadWithPython(Native());
  // The Python reader returns values as JSON, which is why a text result carries its own quotes.
  EXPECT_EQ(python["4/1 QuizID"], "\"Q4\"");
  EXPECT_EQ(python["play 5/0"], "0");

  // An answer is saved first, so the next creation would visibly lose it if it overwrote the
  // sheet.
  ASSERT_TRUE(Question(2, 0)->SetFillContent(0, "answer"));
  const std::string answered = Bytes();
  EXPECT_EQ(sheet::CreateSheet(kPath, text), sheet::CreateResult::kKept);
  EXPECT_EQ(Bytes(), answered);
  EXPECT_EQ(sheet::CreateSheet("", text), sheet::CreateResult::kFailed);
}

TEST_F(AnswerSheetXmlTest, QuestionLevelItems) {
  auto q1 = Question(1, 0);
  EXPECT_EQ(q1->GetRowCount(), 3);
  EXPECT_EQ(q1->GetXmlSimpleSign(), 1);
  EXPECT_EQ(q1->GetQuestionStyle(), "HLSelect");
  EXPECT_EQ(q1->GetQuestionVerticalCount(), 4);
  EXPECT_EQ(q1->GetQuestionHeight(), 30);
  EXPECT_EQ(q1->GetQuestionIsHLSingle(), 1);
  EXPECT_EQ(q1->GetShowStyle(), "strip.bmp");

  auto q2 = Question(2, 0);
  EXPECT_EQ(q2->GetXmlSimpleSign(), 0);
  EXPECT_EQ(q2->GetQuestionVerticalCount(), -1);  // absent at question level fails
  EXPECT_EQ(q2->GetQuestionHeight(), 0);          // absent reads as 0
  EXPECT_EQ(q2->GetShowStyle(), "");

  // By QuizID: index -1 in either place, letter case and blanks aside,
  // whatever the indexes say.
  EXPECT_EQ(Question(-1, 7, "q-one")->GetRowCount(), 3);
  EXPECT_EQ(Question(9, -1, "Q-THREE")->GetQuestionStyle(), "HLEdit");
  EXPECT_EQ(Question(-1, -1, "none")->GetRowCount(), -1);
  // Topic 1 exists only with sub-index 0 here, so this shows that both indexes have to match.
  EXPECT_EQ(Question(1, 1)->GetRowCount(), -1);

  CAnswerSheetXml empty;
  EXPECT_FALSE(empty.SetQuestion("", 1, 0, ""));
  // The rejected SetQuestion left the path empty, so loading fails before any parser is involved
  // and the message ends at ERR.
  EXPECT_EQ(empty.GetRowCount(), -1);
  EXPECT_EQ(empty.GetLastErrorText(), "GetRowCount load xml ERR");
}

// Uses twelve rows so that two-digit numbers occur, where mixing up index and number or matching
// only the first digit would show.
TEST_F(AnswerSheetXmlTest, RowRulesOverTwelveRows) {
  auto q = Question(2, 0);
  // Row 10 has display index 9 (R1, R2) and number 10 (R3).
  EXPECT_EQ(q->GetObjectHeight(9), 30);
  // 0 says the row was found without a usable count; a missing row would give -1.
  EXPECT_EQ(q->GetVerticalCount(10), 0);
  EXPECT_EQ(q->GetVerticalCount(9), 4);
  EXPECT_EQ(q->GetFillRowPerContent(10), "(10)");
  EXPECT_EQ(q->GetFillRowBakContent(10), "分");
  EXPECT_EQ(q->GetRowQuestionStyle(10), "HLFill");
  EXPECT_EQ(q->GetIsHLSingle(10), 0);
  EXPECT_TRUE(q->SetFillContent(9, "ten"));
  EXPECT_EQ(q->GetFillContent(9), "ten");
  // Row 10 already holds "ten", so the token is added after it, giving "ten,2,".
  EXPECT_TRUE(q->SetSelectContent(9, 2, 0));
  EXPECT_TRUE(q->GetSelectContent(9, 2));
  // Index 12 asks for row 13, one past the last.
  EXPECT_EQ(q->GetObjectHeight(12), -1);
  EXPECT_EQ(q->GetFillRowPerContent(0), "");
  EXPECT_EQ(q->GetLastErrorText(), "GetFillRowPerContent Find 控件行驱动 ERR");

  // "1." is row 1 by its leading number (R1), but not by its text (R2, R3).
  auto q1 = Question(1, 0);
  EXPECT_TRUE(q1->SetSelectContent(0, 1, 1));
  EXPECT_TRUE(q1->GetSelectContent(0, 1));
  EXPECT_EQ(q1->GetObjectHeight(0), 0);
  // The failed write must leave row 1 as it was; the Python check at the end still finds only
  // ",1,".
  EXPECT_FALSE(q1->SetFillContent(0, "x"));
  EXPECT_EQ(q1->GetFillRowBakContent(1), "");
  EXPECT_EQ(q1->GetLastErrorText(), "GetFillRowBakContent Find 控件行驱动 ERR");

  auto python = test::ReadWithPython(Native());
  EXPECT_EQ(python["2/0/10 内容"], "\"ten,2,\"");  // a choice token is appended to whatever is there
  EXPECT_EQ(python["1/0/1. 内容"], "\",1,\"");
}

// Runs the toggles in sequence on two rows, each step starting from the content the previous one
// saved. Row index 2 goes through ",0,", then ",0,,2,", then ",2," and finally ",2,,0,".
TEST_F(AnswerSheetXmlTest, ChoiceTokensSingleAndMultiple) {
  struct Step {
    int row, option, single;
    const char* content;  // 内容 afterwards
  } steps[] = {
      {1, 2, 1, ",2,"},       {1, 0, 1, ",0,"}, {1, 0, 1, ""},  // single: replace, then clear
      {2, 0, 0, ",0,"},       {2, 2, 0, ",0,,2,"},              // multiple: in the order of choosing
      {2, 0, 0, ",2,"},       {2, 0, 0, ",2,,0,"},
  };
  auto q = Question(-1, -1, "Q-ONE");
  for (const Step& s : steps) {
    // ASSERT stops the test at the first failed step, since the later expectations depend on its
    // result.
    ASSERT_TRUE(q->SetSelectContent(s.row, s.option, s.single));
    auto python = test::ReadWithPython(Native());
    // The Python key uses the raw row label. The second one has text after its 3, so the row is
    // found only through its leading digits.
    const std::string key = s.row == 1 ? "1/0/2 内容" : "1/0/3 第三题[AA]下一行 内容";
    EXPECT_EQ(python[key], Json(s.content)) << s.row << " " << s.option;
    // Checks the unchosen options as well, so a token that matches too much is noticed.
    for (int j = 0; j < 4; ++j)
      EXPECT_EQ(q->GetSelectContent(s.row, j), std::string(s.content).find("," + std::to_string(j) + ",") !=
                                                  std::string::npos);
  }
}

TEST_F(AnswerSheetXmlTest, TextsReadBackUnchanged) {
  // Covers characters that XML must escape, Chinese text, outer blanks and a long value.
  const std::string fills[] = {"a & b < c \"d\" 'e' >", "中文答案", "  blanks kept inside  ", std::string(200000, 'x')};
  auto q = Question(2, 0);
  for (const std::string& text : fills) {
    // Index 3 writes the row numbered 4, which is why the Python key below ends in 4.
    ASSERT_TRUE(q->SetFillContent(3, text));
    // Read back trimmed (text results are); stored whole.
    EXPECT_EQ(q->GetFillContent(3), std::string(platform::text::TrimRightBlanks(platform::text::TrimLeftBlanks(text))));
    EXPECT_EQ(test::ReadWithPython(Native())["2/0/4 内容"], Json(text));
  }
  // "]]>" would end a CDATA section early, so these texts check that it survives, also next to
  // further brackets.
  const std::string frees[] = {"", "{\\rtf1 x]]>y}", "{\\rtf1\\ansi\r\n\\par 中文 ]]]]>> & <}"};
  auto edit = Question(3, 0);
  for (const std::string& text : frees) {
    ASSERT_TRUE(edit->SetFillContent(text));
    EXPECT_EQ(edit->GetFillContent(), text);
    EXPECT_EQ(test::ReadWithPython(Native())["3/0 text"], Json(text));
  }
  // Reading back alone would also pass with escaped text; this proves that CDATA was really
  // written.
  EXPECT_NE(test::Masked(Bytes()).find("<![CDATA["), std::string::npos);
  // The other questions are untouched.
  EXPECT_EQ(Question(2, 0)->GetFillContent(3), std::string(200000, 'x'));
}

// Each damaged sheet must make all three writers fail and keep its exact bytes. The one with
// another root contains a matching question element, so only the check of the root's name can
// reject it.
TEST_F(AnswerSheetXmlTest, BrokenSheetsGiveErrorsAndStayAsTheyAre) {
  const std::string good = Bytes();
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"truncated", good.substr(0, good.size() / 2)},
      {"unmasked", test::Masked(good)},
      {"garbled", [&] { std::string g = good; for (size_t i = 40; i < g.size(); i += 7) g[i] ^= 0x55; return g; }()},
      {"other root", test::Masked("<?xml version=\"1.0\"?><ROOT><控件驱动 TopicIndex=\"2\" TopicSubIndex=\"0\"/></ROOT>")},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    velmora::test::WriteFile(Native(), c.bytes);
    auto q = Question(2, 0);
    EXPECT_FALSE(q->SetFillContent(0, "x")) << c.name;
    EXPECT_FALSE(q->SetSelectContent(0, 0, 1)) << c.name;
    EXPECT_FALSE(q->SetFillContent("free")) << c.name;
    EXPECT_EQ(q->GetRowCount(), -1) << c.name;
    EXPECT_FALSE(q->GetLastErrorText().empty()) << c.name;
    EXPECT_EQ(Bytes(), c.bytes) << c.name;
  }
  // The good sheet is put back so that the failures below come from a missing row or question and
  // not from loading.
  velmora::test::WriteFile(Native(), good);
  auto q = Question(2, 0);
  // Index 40 means row 41, which a sheet of twelve rows does not have.
  EXPECT_FALSE(q->SetFillContent(40, "x"));
  EXPECT_EQ(q->GetLastErrorText(), "SetFillContent Find 控件行驱动 ERR");
  EXPECT_FALSE(Question(8, 0)->SetFillContent(0, "x"));
  EXPECT_EQ(Bytes(), good);
}

// A writer killed at any moment of a save leaves the old sheet or the new
// one, whole.
TEST_F(AnswerSheetXmlTest, KilledWriterLeavesAWholeSheet) {
  const std::string big(300000, 'a');
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CAnswerSheetXml q;
    q.SetQuestion(kPath, 2, 0, "");
    // The loop never ends, so the child cannot go on into the rest of the test. The changing
    // suffix makes each save differ from the one before, even when n = 12 returns to the first
    // row.
    for (int n = 0;; ++n) q.SetFillContent(n % 12, big + std::to_string(n));
  }
  // Let it save a few times, then kill it in whatever it is doing.
  const std::string first = Bytes();
  ASSERT_TRUE(velmora::test::WaitFor([&] { return Bytes() != first; }));
  usleep(20000);
  kill(child, SIGKILL);
  int status = 0;
  // Waiting here makes sure the child is gone before the sheet is read.
  waitpid(child, &status, 0);
  // Proves the child was killed while still writing and did not end by itself.
  ASSERT_TRUE(WIFSIGNALED(status));
  auto q = Question(2, 0);
  EXPECT_EQ(q->GetRowCount(), 12) << q->GetLastErrorText();
  EXPECT_FALSE(test::ReadWithPython(Native()).empty());
  int answered = 0;
  for (int i = 0; i < 12; ++i) {
    const std::string text = q->GetFillContent(i);
    if (text.empty()) continue;
    ++answered;
    // Only the common part is compared, since the suffix depends on the last round that reached
    // this row. A cut-off value would be too short to match.
    EXPECT_EQ(text.substr(0, big.size()), big);
  }
  // Without this the loop would pass even if every row were empty.
  EXPECT_GT(answered, 0);
}

}  // namespace
}  // namespace pernock
