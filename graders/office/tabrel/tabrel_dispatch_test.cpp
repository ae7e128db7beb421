// End to end: papers with a spreadsheet question (kind 4) marked by the
// dispatcher, which loads Quillon.dll from the program folder; Quillon
// grades the question with the linked Tabrel. The candidate's answers are
// workbooks written by openpyxl, and one saved as .xls by LibreOffice.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/automation/excel_model.h"
#include "platform/fs/fs.h"
#include "platform/registry/registry.h"
#include "platform/text/text.h"
#include "platform/time/clock.h"
#include "platform/ui/ui.h"
#include "tests/fixtures/paper/quillon_marking.h"
#include "tests/testkit/office_fixture.h"
#include "tests/testkit/temp_root.h"

namespace tabrel::test {
namespace {

namespace fsys = std::filesystem;
// Marks whole papers through the dispatcher and checks the total and the marking log. The
// workbooks are written once into files_; Answer copies one into the test's own D: drive, and Mark
// then builds a paper with one question worth 10 and returns its total. A test must therefore call
// Answer or write the file itself before Mark, unless it wants the answer missing. The clock, the
// message sink and the registry key for the installed spreadsheet are set up before each test.
class TabrelThroughQuillon : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    files_ = new velmora::test::TempRoot();
    const fsys::path dir = files_->root();
    std::string output;
    ASSERT_EQ(velmora::test::Run({velmora::test::Python(),
                                  (velmora::test::SourceDir() / "tests/peers/office/xlsx_writer.py").string(),
                                  (dir / "passing.xlsx").string()},
                                 &output),
              0)
        << output;
    // A second writer makes the workbook on which each rule line of the first test must fail, so a
    // line that earns on anything is noticed.
    ASSERT_EQ(velmora::test::Run({velmora::test::Python(),
                                  (velmora::test::SourceDir() / "graders/office/tabrel/tabrel_answer_peer.py").string(),
                                  (dir / "failing.xlsx").string()},
                                 &output),
              0)
        << output;
  }
  static void TearDownTestSuite() {
    delete files_;
    files_ = nullptr;
  }
  void SetUp() override {
    platform::time::SetClock(&clock_);
    previousSink_ = platform::ui::SetMessageSink(&boxes_);
    platform::automation::excel::ResetRunningSpreadsheet();
    namespace reg = platform::registry;
    reg::HKEY handle = 0;
    // Registers a current version of Excel.Application before marking. If the key cannot be
    // created, the ASSERT ends the test here instead of letting it fail later with a misleading
    // score.
    ASSERT_EQ(reg::CreateKey(reg::HKEY_CLASSES_ROOT, "Excel.Application\\CurVer", 0, reg::KEY_WRITE, &handle), 0);
    reg::SetString(handle, "", "Excel.Application.11");
    reg::CloseKey(handle);
  }
  void TearDown() override {
    // Both globals point at members of this object and must be let go before it is destroyed.
    platform::ui::SetMessageSink(previousSink_);
    platform::time::SetClock(nullptr);
    platform::automation::excel::ResetRunningSpreadsheet();
  }

  // The answer folder's workbook, copied from one written in the suite.
  void Answer(const char* written, const char* name = "answer.xlsx") {
    const fsys::path folder = root_.drive('D') / "KS" / "0001" / "XLS1";
    fsys::create_directories(folder);
    // Overwriting is needed because a test may answer twice under the same name, first with the
    // passing and then with the failing workbook.
    fsys::copy_file(files_->root() / written, folder / name, fsys::copy_options::overwrite_existing);
  }

  // Marks a paper of one spreadsheet question worth 10 with the rules; the
  // total, and the marking log in *log.
  double Mark(const std::string& rules, std::string* log = nullptr) {
    velmora::test::QuillonMarking m = velmora::test::MarkPracticalPaper(
        {{"Excel操作题", 4, "XLS1", velmora::test::PracticalText("按要求完成电子表格。", rules, "XLS1")}});
    // A paper that was not marked also has no points. Without this check the tests that expect 0.0
    // could pass for the wrong reason.
    EXPECT_TRUE(m.marked) << m.error;
    if (log) *log = m.log;
    return m.total;
  }

  static velmora::test::TempRoot* files_;
  // Made anew for each test, unlike files_, so no answer is left over from the test before.
  velmora::test::TempRoot root_;
  platform::time::FakeClock clock_;
  platform::ui::RecordingSink boxes_;
  platform::ui::MessageSink* previousSink_ = nullptr;
};

velmora::test::TempRoot* TabrelThroughQuillon::files_ = nullptr;

TEST_F(TabrelThroughQuillon, RuleLinesOnPassingAndFailingWorkbooks) {
  const char* lines[] = {
      "&10 Range::Sheet(Name=成绩) CellValue(A2=S:张三 B2=N:85.5)",
      "&10 Range::Sheet(Name=成绩) CellFormula(B6=\"SUM(B2:B5)\")",
      "&10 Range::Sheet(Name=成绩)->Range::CellRange(Addr=A1) Font(Bold=真 Name=黑体)",
      "&10 Range::Sheet(Name=成绩)->Range::CellRange(Addr=A2) BorderEdgeLeft(LineStyle=1)",
      "&10 Range::Sheet(Name=成绩) PageSetup(PaperSize=A3 Orientation=横向)",
      "&10 Range::Sheet(Name=成绩) AutoFilter(位置=B1)",
      "&10 Range::Sheet(Name=成绩)->Range::ChartObject(Type=51) ChartAttribute(图表标题=成绩图 是否有图例=1)",
  };
  // Each line gets a paper of its own, so a wrong total points to one rule. The question is worth
  // 10 and the line weighs 10, hence all or nothing.
  for (const char* line : lines) {
    const std::string rules = std::string("OPENFILE answer.xlsx\r\n") + line + "\r\n";
    Answer("passing.xlsx");
    EXPECT_DOUBLE_EQ(Mark(rules), 10.0) << line;
    Answer("failing.xlsx");
    EXPECT_DOUBLE_EQ(Mark(rules), 0.0) << line;
  }
}

TEST_F(TabrelThroughQuillon, WeightsAddUpAndKnowledgePointsReachTheLog) {
  Answer("passing.xlsx");
  std::string log;
  const double total = Mark(
      "OPENFILE answer.xlsx\r\nBEGINCOMMENT[单元格][10]\r\n&3 Range::Sheet(Name=成绩) CellValue(A2=S:张三)\r\n"
      "&1 Range::Sheet(Name=成绩) CellValue(A2=S:李四)\r\nENDCOMMENT\r\n",
      &log);
  // Weights are tenths of the question and not shares of their sum: the line of weight 3 holds,
  // the one of weight 1 does not, and the total is 3.0 rather than 3/4 of 10.
  EXPECT_DOUBLE_EQ(total, 3.0);
  EXPECT_NE(log.find("单元格"), std::string::npos) << platform::text::GbkToUtf8Lossy(log);
  // The dispatcher's message for a missing grading module must be absent, which shows that the
  // question was really graded.
  EXPECT_EQ(log.find("判分模块缺失"), std::string::npos);
}

TEST_F(TabrelThroughQuillon, ALegacyWorkbookSavedByLibreOffice) {
  // LibreOffice itself writes the .xls (a converter of its own).
  const fsys::path out = files_->root() / "xls";
  std::string output;
  ASSERT_EQ(velmora::test::ConvertWithLibreOffice(files_->root() / "passing.xlsx", "xls", out, &output), 0)
      << output;
  // Answer copies from files_, so the converted workbook has to be put there first.
  fsys::copy_file(out / "passing.xls", files_->root() / "passing.xls", fsys::copy_options::overwrite_existing);
  Answer("passing.xls", "answer.xls");
  EXPECT_DOUBLE_EQ(Mark("OPENFILE answer.xls\r\n&5 Range::Sheet(Name=成绩) CellValue(A2=S:张三 B3=N:59)\r\n"
                        "&5 Range::Sheet(Name=成绩)->Range::CellRange(Addr=A1) Font(Bold=真)\r\n"),
                   10.0);
  // Files under the legacy name that are no workbook cannot be opened,
  // though the converter would import them as text.
  const std::string rules = "&4 OPENFILE answer.xls\r\n&6 Range::Sheet(Index=1) Sheet()\r\n";
  // The same rules earn 4 + 6 on the real .xls still in place, so the zeros below are due to the
  // file's content.
  EXPECT_DOUBLE_EQ(Mark(rules), 10.0);
  const fsys::path folder = root_.drive('D') / "KS" / "0001" / "XLS1";
  static const char kRandom[] = "\x13\x9a\0\xfe\x42\x07\xd0\xcf\x11 random";
  // An empty file, plain comma-separated text and bytes of no format. The length is given for the
  // last one because it contains a zero byte, at which a string built from the pointer alone would
  // end; the - 1 leaves out the terminator.
  for (const std::string& bytes : {std::string(), std::string("姓名,分数\n张三,85\n"),
                                   std::string(kRandom, sizeof kRandom - 1)}) {
    velmora::test::WriteFile(folder / "answer.xls", bytes);
    // Neither the 4 for opening nor the 6 for the first sheet may be earned.
    EXPECT_DOUBLE_EQ(Mark(rules), 0.0) << bytes.size() << " bytes";
  }
}

TEST_F(TabrelThroughQuillon, BadAnswersScoreNothing) {
  const std::string rules = "OPENFILE answer.xlsx\r\n&10 Range::Sheet(Name=成绩) Sheet(Name=成绩)\r\n";
  EXPECT_DOUBLE_EQ(Mark(rules), 0.0);  // no answer file
  const fsys::path folder = root_.drive('D') / "KS" / "0001" / "XLS1";
  velmora::test::WriteFile(folder / "answer.xlsx", "PK\x03\x04 not a workbook");
  EXPECT_DOUBLE_EQ(Mark(rules), 0.0);
  // Marking must leave even an unreadable answer as the candidate handed it in.
  EXPECT_EQ(velmora::test::ReadFile(folder / "answer.xlsx"), "PK\x03\x04 not a workbook");
}

}  // namespace
}  // namespace tabrel::test
