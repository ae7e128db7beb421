/*
 * Drives CGraderFrame::Run with a scripted evaluator and checks what a run leaves behind: the
 * returned score, pto.txt, the report buffer and the EndRun calls. The first token of a rule line
 * tells the evaluator what to score or which code to raise, so a rule text is a whole scenario.
 * The fixture fills the buffer with 'x' and keeps the answer folder under a temporary root, so
 * "not written" differs from "written empty". The tests with a held file or an absent folder use a
 * fake clock and count the retry pauses.
 */
#include "grading/support/grader_frame.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/text/number_format.h"
#include "grading/support/caller_key.h"
#include "grading/support/rule_report.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"
#include "platform/time/clock.h"
#include "platform/ui/ui.h"
#include "tests/testkit/temp_root.h"

namespace grading {
namespace {

namespace fsys = std::filesystem;

// Scores each line by its first token: a number is the score; "stop",
// "fatal" and "lineerror" set codes 5, 29 and 7; "throw" throws; anything
// else (group keywords) scores 0.
class ScriptedGrader : public CGraderFrame {
 public:
  // The argument of each EndRun call in order; empty means that the run returned before its end
  // step.
  std::vector<bool> endRuns;
  // m_RuleText as it stood at each evaluation, so the size is also the number of evaluated lines.
  std::vector<std::string> seenRuleText;

 protected:
  double EvaluateLine() override {
    seenRuleText.push_back(m_RuleText);
    // The word has to be taken before the loop below moves the line off its first token.
    const std::string& word = m_CurrentLine->Current()->GetRawText();
    // The frame must keep the first token, whatever the evaluator does.
    while (m_CurrentLine->Next()) {
    }
    // Setting a code does not leave the function: the word still reaches ParseDouble and scores 0,
    // hence report lines such as "1\t0.000000\t5".
    if (word == "stop") m_StopError = 5;
    if (word == "fatal") m_FatalError = 29;
    if (word == "lineerror") m_LineError = 7;
    if (word == "throw") throw std::runtime_error("automation failed");
    return foundation::ParseDouble(word);
  }
  void EndRun(bool quitApplication) override { endRuns.push_back(quitApplication); }
};

class GraderFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = platform::ui::SetMessageSink(&sink_);
    std::memset(buffer_, 'x', sizeof buffer_);
    // The frame does not create a missing answer folder, so it must exist before a run.
    fsys::create_directories(pto_.parent_path());
    }
  void TearDown() override { platform::ui::SetMessageSink(previous_); }

  // Adds the section marker without which nothing is graded. All calls in one test share grader_,
  // so its endRuns and seenRuleText pile up.
  double Grade(const std::string& rules, const char* key = CallerKey()) {
    std::string text = "&&D&&\r\n" + rules;
    return grader_.Run(text.c_str(), folder_, key, buffer_);
  }
  bool PtoExists() const { return fsys::exists(pto_); }
  std::string Pto() const { return velmora::test::ReadFile(pto_); }
  bool BufferUntouched() const {
    for (char c : buffer_)
      if (c != 'x') return false;
    return true;
  }

  // Must stay declared before pto_, whose initializer uses it; folder_ and pto_ name the same
  // place, once as the caller writes it and once on the real disk.
  velmora::test::TempRoot root_;
  const char* folder_ = "D:\\KS\\0001";
  fsys::path pto_ = root_.drive('d') / "KS" / "0001" / "pto.txt";
  ScriptedGrader grader_;
  char buffer_[CGraderFrame::kReportBufferSize];
  platform::ui::RecordingSink sink_;
  platform::ui::MessageSink* previous_ = nullptr;
};

TEST_F(GraderFrame, WrongKeyTouchesNothing) {
  std::string key = CallerKey();
  // One key cut short, one a character too long and one unrelated: neither a prefix nor an
  // extension of the right key may pass.
  for (std::string wrong : {key.substr(0, 19), key + "A", std::string("x")}) {
    EXPECT_EQ(Grade("&10 10", wrong.c_str()), 0.0);
  }
  EXPECT_EQ(grader_.Run("&&D&&\r\n&10 10", folder_, nullptr, buffer_), 0.0);
  EXPECT_TRUE(grader_.seenRuleText.empty());
  EXPECT_TRUE(grader_.endRuns.empty());
  EXPECT_TRUE(BufferUntouched());
  EXPECT_FALSE(PtoExists());
}

TEST_F(GraderFrame, LowerCaseKeyIsAccepted) {
  std::string key = platform::text::LowerAscii(CallerKey());
  // 4 + 3 = 7 weight units, a tenth of which is 0.7.
  EXPECT_DOUBLE_EQ(Grade("&4 4\r\n&6 3", key.c_str()), 0.7);
  EXPECT_EQ(Pto(), "0\t4.000000\t0\n1\t3.000000\t0\n");
  EXPECT_EQ(grader_.endRuns, std::vector<bool>{true});
  // Without knowledge points the buffer still receives an empty string in place of its 'x' bytes.
  EXPECT_STREQ(buffer_, "");
}

TEST_F(GraderFrame, RuleTextWithoutSectionD) {
  // The &10 line stands before any marker and so belongs to no section. The run still completes:
  // pto.txt is created empty.
  EXPECT_EQ(grader_.Run("&10 10\r\n&&G&&\r\n2", folder_, CallerKey(), buffer_), 0.0);
  EXPECT_TRUE(grader_.seenRuleText.empty());
  EXPECT_TRUE(PtoExists());
  EXPECT_EQ(Pto(), "");
  EXPECT_STREQ(buffer_, "");
}

TEST_F(GraderFrame, OnlySectionDIsGradedAndHMarkersStayInIt) {
  // &&G&& ends section D but &&H&& does not. If the second 5 leaked in, the result would be 1.0
  // instead of 0.5.
  std::string text = "&&D&&\r\n&5 5&&H&&x\r\n&&G&&\r\n&5 5";
  EXPECT_DOUBLE_EQ(grader_.Run(text.c_str(), folder_, CallerKey(), buffer_), 0.5);
  ASSERT_EQ(grader_.seenRuleText.size(), 1u);
  EXPECT_EQ(grader_.seenRuleText[0], "&5 5&&H&&x\r\n");
}

TEST_F(GraderFrame, ResultIsATenthOfTheSumAtMostOne) {
  struct Case {
    const char* rules;
    double result;
  };
  // A sum of -3 gives -0.3, as only the top is capped. In the And group 2 + 1.96 counts as 3.96,
  // while 1.9 out of 2 is too little and voids the whole group, leaving the 6 after it. A BeginAnd
  // left open at the end is no error.
  const Case cases[] = {
      {"&4 4\r\n&6 6", 1.0},
      {"&4 6\r\n&6 6", 1.0},
      {"&4 -1\r\n&6 -2", -0.3},
      {"BeginAnd\r\n&2 2\r\n&2 1.96\r\nEndAnd\r\n&6 0", 0.396},
      {"BeginAnd\r\n&2 2\r\n&2 1.9\r\nEndAnd\r\n&6 6", 0.6},
      {"&10 10\r\nBeginAnd", 1.0},
  };
  for (const Case& c : cases) {
    ScriptedGrader grader;
    EXPECT_NEAR(grader.Run(("&&D&&\r\n" + std::string(c.rules)).c_str(), folder_, CallerKey(), buffer_), c.result,
                1e-12)
        << c.rules;
  }
}

TEST_F(GraderFrame, ReportLinesCountScriptLinesAndSkipEmptyOnes) {
  // "&5 " is a line without tokens: it keeps its index but is not graded.
  EXPECT_DOUBLE_EQ(Grade("&2 1.25\r\n&5 \r\n// note\r\n&3 lineerror\r\n&1 0.1234567"), 0.13734567);
  // The empty line uses up index 1, but the comment line uses none. Line error 7 does not stop the
  // run, and the score keeps the digits that the report rounds away: 1.25 + 0.1234567 = 1.3734567.
  EXPECT_EQ(Pto(), "0\t1.250000\t0\n2\t0.000000\t7\n3\t0.123457\t0\n");
}

TEST_F(GraderFrame, FatalCodeEndsWithCannotGrade) {
  double result = Grade("&2 2\r\n&2 BEGINCOMMENT[a][2]\r\nfatal\r\n&2 2\r\nENDCOMMENT");
  EXPECT_EQ(result, CGraderFrame::kCannotGrade);
  EXPECT_EQ(Pto(), "0\t2.000000\t0\n1\t0.000000\t0\n2\t0.000000\t29\n");
  // The end steps still run.
  EXPECT_EQ(grader_.endRuns, std::vector<bool>{true});
  // The run ended before ENDCOMMENT, so the knowledge point has its title but no percentages.
  EXPECT_STREQ(buffer_, "\r\na\t");
}

TEST_F(GraderFrame, StopCodeEndsWithZero) {
  EXPECT_EQ(Grade("&5 5\r\n&1 stop\r\n&5 5"), 0.0);
  // The third line is never evaluated, and the 5 already earned is lost from the result though it
  // stays in the report.
  EXPECT_EQ(Pto(), "0\t5.000000\t0\n1\t0.000000\t5\n");
  EXPECT_EQ(grader_.endRuns, std::vector<bool>{true});
}

TEST_F(GraderFrame, GroupErrorReturnsZeroAndWritesNoReport) {
  // An Or opened inside an And, an end without its begin, and a knowledge point without its two
  // brackets.
  const char* cases[] = {"&5 5\r\nBeginAnd\r\nBeginOr", "&5 5\r\nEndNot", "&5 5\r\nBEGINCOMMENT"};
  for (const char* rules : cases) {
    ScriptedGrader grader;
    std::string text = "&&D&&\r\n" + std::string(rules);
    EXPECT_EQ(grader.Run(text.c_str(), folder_, CallerKey(), buffer_), 0.0) << rules;
    EXPECT_EQ(grader.endRuns, std::vector<bool>{false}) << rules;
  }
  EXPECT_TRUE(BufferUntouched());
  EXPECT_FALSE(PtoExists());
  // Only the knowledge-point error shows a box.
  ASSERT_EQ(sink_.boxes().size(), 1u);
  EXPECT_EQ(sink_.boxes()[0].text, "BEGINCOMMENT的格式为BEGINCOMMENT[知识点说明][知识点总分]");
}

TEST_F(GraderFrame, ExceptionFromTheEvaluatorCannotBeGraded) {
  EXPECT_EQ(Grade("&5 5\r\nthrow\r\n&5 5"), CGraderFrame::kCannotGrade);
  EXPECT_EQ(grader_.endRuns, std::vector<bool>{false});
  EXPECT_TRUE(BufferUntouched());
}

TEST_F(GraderFrame, KnowledgeReportReachesTheBuffer) {
  EXPECT_DOUBLE_EQ(Grade("BEGINCOMMENT[排版][3]\r\n&1 1\r\n&2 0.5\r\nENDCOMMENT\r\n&7 7"), 0.85);
  // 1 + 0.5 out of 3 is 50 %, and 3 of the 10 weight units is 30 %.
  EXPECT_STREQ(buffer_, "\r\n排版\t知识点完成度：50.00% 知识点占总分比例：30.00%\r\n");
  EXPECT_EQ(grader_.m_KnowledgeReport, buffer_);
}

TEST(ReportForBuffer, CutsLongReportsAtACharacter) {
  // Lengths from 1001 to 1019 pass uncut; only at 1020 does the text drop to 1000.
  EXPECT_EQ(ReportForBuffer(std::string(1019, 'a')), std::string(1019, 'a'));
  EXPECT_EQ(ReportForBuffer(std::string(1020, 'a')), std::string(1000, 'a'));
  // 999 single bytes and a double-byte character across byte 1000: the cut
  // keeps the character out rather than half of it.
  std::string mixed = std::string(999, 'a') + std::string(100, '\xD6');
  EXPECT_EQ(ReportForBuffer(mixed), std::string(999, 'a'));
  // Here the first pair fills bytes 999 and 1000 exactly, so it is kept.
  std::string whole = std::string(998, 'a') + std::string(100, '\xD6');
  EXPECT_EQ(ReportForBuffer(whole), std::string(998, 'a') + "\xD6\xD6");
}

TEST_F(GraderFrame, RuleReportIsAppended) {
  velmora::test::WriteFile(pto_, "old\n");
  Grade("&10 10");
  ScriptedGrader second;
  // A folder that already ends in "\" gets no second one.
  second.Run("&&D&&\r\n&10 5", "D:\\KS\\0001\\", CallerKey(), nullptr);
  // Line numbers start again at 0 with each run.
  EXPECT_EQ(Pto(), "old\n0\t10.000000\t0\n0\t5.000000\t0\n");
  EXPECT_EQ(RuleReportPath("D:\\KS\\0001\\"), "D:\\KS\\0001\\pto.txt");
  EXPECT_EQ(RuleReportPath("D:\\KS\\0001"), "D:\\KS\\0001\\pto.txt");
}

// Holds pto.txt open without sharing in a child process until the pipe
// closes.
class ExclusiveHolder {
 public:
  // The child reports over one pipe whether the open worked and then waits on the other. The
  // constructor returns only after that report, so held() is settled by then.
  explicit ExclusiveHolder(const std::string& path) {
    int ready[2];
    if (pipe(release_) != 0 || pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      // If the child kept its own copy of the write end, its read below would never see the end of
      // the pipe and the destructor would wait forever.
      close(release_[1]);
      close(ready[0]);
      platform::fs::File file;
      char ok = file.Open(path, platform::fs::kAccessRead | platform::fs::kAccessWrite, platform::fs::kShareNone,
                          platform::fs::kOpenAlways)
                    ? '1'
                    : '0';
      (void)!write(ready[1], &ok, 1);
      char c;
      (void)!read(release_[0], &c, 1);
      // Skips the exit handlers and stream flushing that the child inherited from the test
      // process.
      _exit(0);
    }
    close(release_[0]);
    // With this end closed, a child that dies early makes the read below return 0 instead of
    // blocking.
    close(ready[1]);
    char ok = '0';
    held_ = read(ready[0], &ok, 1) == 1 && ok == '1';
    close(ready[0]);
  }
  ~ExclusiveHolder() {
    // Has to come before waitpid, as closing the pipe is what lets the child exit.
    close(release_[1]);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  bool held() const { return held_; }

 private:
  int release_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool held_ = false;
};

TEST_F(GraderFrame, HeldReportFileIsDroppedAfterRetries) {
  velmora::test::WriteFile(pto_, "kept\n");
  platform::time::FakeClock clock;
  platform::time::SetClock(&clock);
  double result;
  {
    ExclusiveHolder holder("D:\\KS\\0001\\pto.txt");
    ASSERT_TRUE(holder.held());
    result = Grade("BEGINCOMMENT[a][10]\r\n&10 7.5\r\nENDCOMMENT");
  }
  platform::time::SetClock(nullptr);
  EXPECT_DOUBLE_EQ(result, 0.75);
  // Five pauses, then the report is given up; the score and the knowledge report are unaffected.
  EXPECT_EQ(clock.slept(), 5u * kRuleReportPauseMs);
  EXPECT_EQ(Pto(), "kept\n");
  EXPECT_STREQ(buffer_, "\r\na\t知识点完成度：75.00% 知识点占总分比例：100.00%\r\n");
  // Released, the next run writes again.
  ScriptedGrader next;
  next.Run("&&D&&\r\n&10 1", folder_, CallerKey(), nullptr);
  EXPECT_EQ(Pto(), "kept\n0\t1.000000\t0\n");
}

TEST_F(GraderFrame, MissingFolderDropsTheReportOnly) {
  platform::time::FakeClock clock;
  platform::time::SetClock(&clock);
  double result = grader_.Run("&&D&&\r\n&10 2", "D:\\KS\\none", CallerKey(), buffer_);
  platform::time::SetClock(nullptr);
  EXPECT_DOUBLE_EQ(result, 0.2);
  EXPECT_FALSE(fsys::exists(root_.drive('d') / "KS" / "none"));
  // An absent folder costs the same five pauses as a held file.
  EXPECT_EQ(clock.slept(), 5u * kRuleReportPauseMs);
}

}  // namespace
}  // namespace grading
