// End to end through the dispatcher: Visual Basic questions (kind 65)
// marked by Calvone.dll from the program folder, one rule line at a time,
// each on a project that passes it and on one that fails it.
#include <gtest/gtest.h>

#include "graders/programs/calvone/calvone_testkit.h"
#include "grading/dispatcher/dispatcher_testutil.h"
#include "platform/fs/fs.h"
#include "platform/registry/registry.h"

namespace calvone {
namespace {

using quillon::CMarkDispatcher;

// A case passes on the unchanged test form and fails once the first occurrence of failFrom is
// replaced by failTo. A case with both texts empty is failed by deleting the project file instead.
struct RuleCase {
  const char* rule;      // one rule line, weight 10
  std::string failFrom;  // the form text changed so that the line fails
  std::string failTo;
};

// Each test gets its own environment and dispatcher. A test calls Answer to write the candidate's
// files, then Grade to mark one rule line against them, so a changed form must be written before
// the next Grade.
class CalvoneThroughQuillon : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.CopyLibrary("Calvone", "Calvone");
    platform::fs::CreateDirectories(kFolder);
    d_.m_ExamFolder = quillon::test::kExamFolder;
    d_.m_AnswerFolder = kFolder;
    // The trailing () zero-fills the buffer, so the log starts as an empty string.
    d_.m_pLogText.reset(new char[CMarkDispatcher::kLogTextSize]());
  }
  // Both files are rewritten on every call, which also brings back a project file deleted by an
  // earlier case.
  void Answer(const std::string& form) {
    velmora::test::WriteFile(*platform::fs::ToNative(std::string(kFolder) + "\\Form1.frm"), form);
    velmora::test::WriteFile(*platform::fs::ToNative(std::string(kFolder) + "\\Project1.vbp"),
                             test::Crlf(test::kProject));
  }
  double Grade(const std::string& rule) {
    // OpenFile must come first, since the range checks work on the text it opens. It adds nothing
    // to the score itself, so a passing rule gives 10 × 0.1 = 1.0.
    const std::string text = "&10 OpenFile Form1.frm\r\n&10 " + rule + "\r\n";
    d_.m_Sections.SetRuleText(("&&D&&\r\n" + text).c_str());
    return d_.GradeVisualBasic(text);
  }

  static constexpr const char* kFolder = "D:\\KS\\0001\\VB1";
  quillon::test::DispatcherEnv env_;
  CMarkDispatcher d_;
};

TEST_F(CalvoneThroughQuillon, EachRuleLinePassesAndFails) {
  // Each replacement has to hit the intended spot first: the first "840" is the Top of Command2,
  // ahead of the one in Label1. With "To 2" the code prints two rows, so result= and CircleCount=
  // both miss; a single hit would still give 0.5.
  const RuleCase cases[] = {
      {"RANGE::Program -> RANGE::ControlSection(Name=Command1) -> SetAttribute(Caption=OK)",
       "\"OK\"", "\"OK2\""},
      {"RANGE::Program -> RANGE::ControlSection(Name=Form1) -> 设置属性(Caption=计算器)", "计算器", "计算"},
      {"RANGE::Program -> RANGE::SubSection(Name=\"Command1_Click()\") -> KeyWord(Answer=FORI=1TO3)", "To 3",
       "To 4"},
      {"RANGE::Program -> RANGE::SubSection(Name=\"Command2_Click()\") -> Exist", "Command2_Click", "Command3_Click"},
      {"RANGE::Program -> RANGE::SubSection(Name=\"Command2_Click()\") -> "
       "Expression(Front=S=, Behind=TEXT1, ExParameter=\"A,B,C\", Expression=A*B+A*C)",
       "a * (b + c)", "a * (b + b)"},
      {"RANGE::Program -> RANGE::ControlSection(Name=Text1) -> RANGE::ValidRow(Index=5) -> KeyWord(Answer=TEXT=0)",
       "\"0\"", "\"1\""},
      {"RANGE::Program -> RANGE::ControlSection(Name=Command2) -> RANGE::Field(\"Top=\", \"Width\") -> "
       "KeyWord(Answer=840)",
       "840", "960"},
      {"CheckResult(result=1[HL]2[HL]3, CircleCount=3)", "To 3", "To 2"},
      {"检测结果(结果=1[HL]2[HL]3)", "MsgBox", "MyObject.PRINT 9 :"},
      {"FileExist(FileName1=Project1.vbp, FileName2=Form1.frm)", "", ""},
  };
  for (const RuleCase& c : cases) {
    Answer(test::Form());
    EXPECT_DOUBLE_EQ(Grade(c.rule), 1.0) << c.rule;
    if (c.failFrom.empty()) {
      // Form1.frm stays, so one of the two named files is found and the line earns half its
      // weight.
      platform::fs::DeleteFile(std::string(kFolder) + "\\Project1.vbp");
      EXPECT_DOUBLE_EQ(Grade(c.rule), 0.5) << c.rule;
      continue;
    }
    Answer(test::Form(c.failFrom, c.failTo));
    EXPECT_DOUBLE_EQ(Grade(c.rule), 0.0) << c.rule;
  }
  // Shows that the zeros above came from marking and not from a library that could not be loaded.
  EXPECT_FALSE(d_.m_GraderMissing);
}

TEST_F(CalvoneThroughQuillon, ScriptErrorsAndEndlessCodeScoreZero) {
  // The grader settings' time limit holds through the dispatcher: one
  // second for the endless loop instead of the default ten.
  namespace reg = platform::registry;
  reg::HKEY key = 0;
  ASSERT_EQ(reg::CreateKey(reg::HKEY_LOCAL_MACHINE, "Software\\Velmora\\Graders", 0, reg::KEY_ALL_ACCESS, &key),
            reg::kOk);
  // Set before any Grade call, because the limit is read from the registry at each script run.
  ASSERT_EQ(reg::SetDword(key, "VBScriptRunSeconds", 1), reg::kOk);
  reg::CloseKey(key);
  Answer(test::Form("For i = 1 To 3", "For i = 1 To 3 Step 0"));
  EXPECT_EQ(Grade("CheckResult(CircleCount=3)"), 0.0);
  // The division by zero fails while the code runs; the missing closing quote in the next form is
  // a syntax error instead.
  Answer(test::Form("MyObject.PRINT i", "MyObject.PRINT i / 0"));
  EXPECT_EQ(Grade("CheckResult(CircleCount=3)"), 0.0);
  Answer(test::Form("完成\"", "完成"));
  EXPECT_EQ(Grade("CheckResult(CircleCount=3)"), 0.0);
  // The other lines of the question are still marked.
  Answer(test::Form("MyObject.PRINT i", "Set x = Nothing"));
  d_.m_Sections.SetRuleText("");
  // Nothing is printed now, so CircleCount=3 cannot match and its 5 are lost, while FileExist
  // still earns 5 × 0.1 = 0.5.
  const std::string rule = "&10 OpenFile Form1.frm\r\n&5 CheckResult(CircleCount=3)\r\n&5 FileExist(FileName1=*.frm)\r\n";
  EXPECT_DOUBLE_EQ(d_.GradeVisualBasic(rule), 0.5);
}

TEST_F(CalvoneThroughQuillon, MissingLibrary) {
  env_.RemoveLibrary("Calvone");
  Answer(test::Form());
  // This rule would pass with the library in place, so the zero is due to its absence, which
  // m_GraderMissing tells apart from a wrong answer.
  EXPECT_EQ(Grade("FileExist(FileName1=Form1.frm)"), 0.0);
  EXPECT_TRUE(d_.m_GraderMissing);
}

}  // namespace
}  // namespace calvone
