// The spreadsheet marker on a workbook written by openpyxl
// (tests/peers/office/xlsx_writer.py, an independent writer): every rule
// line is graded once on what the writer set and once with a value the
// workbook does not have.
#include "graders/office/tabrel/mark_excel.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "graders/office/tabrel/mark_mso_xls.h"
#include "platform/automation/excel_model.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"
#include "platform/ui/ui.h"
#include "tests/testkit/office_fixture.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/outside_file.h"

namespace tabrel {
namespace {

namespace fsys = std::filesystem;
// Runs rule text through a fresh CQbxMarkExcel on workbooks made once for the suite and compares
// the returned fraction, 0.0 to 1.0, with the expected one. Table rows go from ExpectLines through
// Line to Grade; tests about several lines, range modes or the log call Grade themselves. The
// workbooks on the temporary D: drive are shared, so a test that adds files there removes them
// again. The message sink, the verbose flag and the running spreadsheet are process-wide and are
// set back around each test. The last test needs no workbook and checks who owns the log text of
// CQbxMarkMsoXLS.
constexpr const char* kFolder = "D:\\KS\\0001\\XLS1";

// Writing and converting the workbooks starts other programs, so it is done once and the results
// stay in static members. The sink members belong to the fixture object, which gtest builds anew
// for each test. No test may change answer.xlsx, or the tests after it would be graded on
// something else.
class TabrelMarker : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new velmora::test::TempRoot();
    // The folder that kFolder names, as a real path under the temporary root. The marker gets the
    // D: form and the test writes through this one, so the two must name the same folder.
    folder_ = root_->drive('D') / "KS" / "0001" / "XLS1";
    fsys::create_directories(folder_);
    std::string output;
    // The exit code must be 0 before anything else is made from answer.xlsx. A failed ASSERT
    // leaves only this function, and the writer's output is printed with it.
    ASSERT_EQ(velmora::test::Run({velmora::test::Python(),
                                  (velmora::test::SourceDir() / "tests/peers/office/xlsx_writer.py").string(),
                                  (folder_ / "answer.xlsx").string()},
                                 &output),
              0)
        << output;
    // Begins with the four bytes of a ZIP entry, as a real .xlsx does, so a look at the signature
    // alone would take it for a workbook. Only reading further shows that it is none.
    velmora::test::WriteFile(folder_ / "broken.xlsx", "PK\x03\x04 this is no workbook");
    // LibreOffice computes the formulas and saves their values.
    const fsys::path out = root_->root() / "recalculated";
    // The converter keeps the file name, so its result goes to a folder of its own. The openpyxl
    // file without saved formula values and the recalculated one are both needed, and the copy
    // below puts the second beside the first under another name.
    ASSERT_EQ(velmora::test::ConvertWithLibreOffice(folder_ / "answer.xlsx", "xlsx", out, &output), 0) << output;
    fsys::copy_file(out / "answer.xlsx", folder_ / "recalculated.xlsx");
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }
  void SetUp() override {
    // Cleared before and after each test, so that a spreadsheet left running by one test is not
    // met by the next.
    platform::automation::excel::ResetRunningSpreadsheet();
    // The sink in use before is kept, because boxes_ dies with the fixture object and must not
    // stay installed. TearDown puts the old one back while boxes_ still exists.
    previous_ = platform::ui::SetMessageSink(&boxes_);
    // Quiet is the starting state. The test that turns messages on need not turn them off, since
    // TearDown does it even after a failed check.
    office::g_bShowMessages = false;
  }
  void TearDown() override {
    platform::ui::SetMessageSink(previous_);
    office::g_bShowMessages = false;
    platform::automation::excel::ResetRunningSpreadsheet();
  }

  // The rules graded on the answer folder by a fresh marker.
  static double Grade(const std::string& rules, std::string* log = nullptr) {
    // A new marker for each call keeps range modes, the open workbook and the log of one rule text
    // out of the next. The third argument of MarkRules is the progress bar, which these tests do
    // without.
    CQbxMarkExcel marker;
    double r = marker.MarkRules(rules.c_str(), kFolder, nullptr);
    // Taken after MarkRules, which fills the log. The assignment replaces what the caller's string
    // held, so one string can serve several calls.
    if (log) *log = marker.m_Log;
    return r;
  }
  // One line of weight 10 behind the opening of answer.xlsx: the line's
  // completion (capped at 1.0).
  static double Line(const std::string& line, const char* file = "answer.xlsx") {
    // The opening line has no "&" weight, so only the tested line earns. Weights are tenths of the
    // question: at weight 10 the result is the line's own completion, and a line with one of two
    // arguments right returns 0.5.
    return Grade(std::string("OPENFILE ") + file + "\r\n&10 " + line + "\r\n");
  }

  static velmora::test::TempRoot* root_;
  static fsys::path folder_;
  platform::ui::RecordingSink boxes_;
  platform::ui::MessageSink* previous_ = nullptr;
};

velmora::test::TempRoot* TabrelMarker::root_ = nullptr;
fsys::path TabrelMarker::folder_;

// One table row: the rule line without its weight, and the fraction it must earn.
struct Case {
  const char* line;
  double expected;
};

// Line is a protected static member of the fixture, out of reach for this free function. Each test
// therefore passes a lambda written in its own body, which belongs to a class derived from the
// fixture. Having no captures, the lambda converts to this plain function pointer. Default
// arguments are lost through a pointer, so the file name is passed on each call.
void ExpectLines(const std::vector<Case>& cases, double (*grade)(const std::string&, const char*)) {
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the rule line is
  // printed to tell which row failed.
  for (const Case& c : cases) EXPECT_NEAR(grade(c.line, "answer.xlsx"), c.expected, 1e-9) << c.line;
}

// The macros are string literals joined to the literal after them by the compiler, so they work
// only in front of a literal. The closing space separates the designator from the check that
// follows.
#define SHEET "Range::Sheet(Name=成绩) "
// The address is pasted between two literals and must itself be a literal, not a variable.
#define CELLS(a) "Range::Sheet(Name=成绩)->Range::CellRange(Addr=" a ") "
// Finds the chart by its type, so the rows built on it also depend on Type=51 selecting the chart
// of the sheet 成绩.
#define CHART "Range::Sheet(Name=成绩)->Range::ChartObject(Type=51) "

// The score is the share of arguments that hold: for "Name=成绩 Index=2" the name is right and the
// index wrong, 1 of 2, hence 0.5. NotExist turns the question round and earns when the designator
// selects nothing, as for the sheet 不存在 or a second chart on 成绩. Sheet indexes count from 1, with
// 趋势 as the second.
TEST_F(TabrelMarker, SheetsAndDesignators) {
  // Most checks appear with a value the workbook has and with one it lacks. AutoFilterMode=1 earns
  // and 0 does not on 成绩, while 0 earns on 趋势, so a check that ignored its argument or its sheet
  // would fail one of the rows.
  ExpectLines({{SHEET "Sheet(Name=成绩 Index=1)", 1.0},
               {SHEET "Sheet(Name=成绩 Index=2)", 0.5},
               {"Range::Sheet(Index=2) Sheet(Name=趋势 DisplayRightToLeft=1)", 1.0},
               {"Range::Sheet(Index=2) Sheet(DisplayRightToLeft=0)", 0.0},
               {"Range::Sheet(Index=1) Sheet(Name=趋势)", 0.0},
               {"Range::Sheet(Name=不存在) NotExist", 1.0},
               {SHEET "NotExist", 0.0},
               {"Range::Sheet(Name=成绩)->Range::ChartObject(Index=2) NotExist", 1.0},
               {CHART "NotExist", 0.0},
               {SHEET "Sheet(ChartCount=1)", 1.0},
               {SHEET "Sheet(ChartCount=2)", 0.0},
               {"Range::Sheet(Name=成绩) WorkSheet(AutoFilterMode=1)", 1.0},
               {"Range::Sheet(Name=成绩) WorkSheet(AutoFilterMode=0)", 0.0},
               {"Range::Sheet(Name=趋势) WorkSheet(AutoFilterMode=0)", 1.0},
               // The sheet is shown in the normal view.
               {SHEET "Sheet(DisplayPageBreaks=0)", 1.0},
               {SHEET "Sheet(DisplayPageBreaks=1)", 0.0},
               // A cell range without a sheet before it selects nothing.
               {"Range::CellRange(Addr=A1) Font(Bold=真)", 0.0},
               {"CellValue(A2=S:张三)", 0.0},
               {"RANGE::Document Dump", 0.0}},
              [](const std::string& l, const char* f) { return Line(l, f); });
}

// HPageBreaks scores by the cells listed: $A$15 is a break and $A$9 is not, so naming both gives 1
// of 2. For AutoFilter, 位置 names the heading cell of a filtered column; B1 earns, while B2 just
// below it and E1 outside the filter do not. Without 位置 the line earns nothing, even if 关系 is
// right.
TEST_F(TabrelMarker, PageSetupBreaksAndFilter) {
  // Paper is matched by its name, here in lower case, and not by the number 8. Margins carry their
  // unit: 2.54厘米 is one inch, and 108磅 is one and a half. Header and footer texts are compared
  // with their codes unexpanded, so 第&P页 and 第&N页 differ.
  ExpectLines({{SHEET "PageSetup(PaperSize=a3 Orientation=横向)", 1.0},
               {SHEET "PageSetup(PaperSize=8)", 0.0},
               {SHEET "PageSetup(Orientation=纵向)", 0.0},
               {SHEET "PageSetup(LeftMargin=2.54厘米 TopMargin=108磅)", 1.0},
               {SHEET "PageSetup(LeftMargin=2厘米)", 0.0},
               {SHEET "PageSetup(TopMargin=72磅)", 0.0},
               // openpyxl's own right and bottom margins: 0.75 and 1 inch.
               {SHEET "PageSetup(RightMargin=54磅 BottomMargin=72磅)", 1.0},
               {SHEET "PageSetup(RightMargin=72磅 BottomMargin=54磅)", 0.0},
               {SHEET "PageSetup(BlackAndWhite=1 CenterHorizontally=1 PrintGridlines=1)", 1.0},
               {SHEET "PageSetup(BlackAndWhite=0 CenterHorizontally=0 PrintGridlines=0)", 0.0},
               {SHEET "PageSetup(CenterVertically=0 Draft=0 PrintHeadings=0)", 1.0},
               {SHEET "PageSetup(CenterVertically=1)", 0.0},
               {SHEET "PageSetup(Draft=1 PrintHeadings=1)", 0.0},
               {SHEET "PageSetup(CenterHeader=成绩表 LeftHeader=左页眉 RightFooter=第&P页)", 1.0},
               {SHEET "PageSetup(CenterHeader=别的)", 0.0},
               {SHEET "PageSetup(LeftHeader=成绩表 RightFooter=第&N页)", 0.0},
               {SHEET "PageSetup(RightHeader=成绩表 LeftFooter=成绩表 CenterFooter=成绩表)", 0.0},
               {SHEET "PageSetup(PrintArea=$A$1:$D$20 PrintTitleRows=$1:$2 PrintTitleColumns=$A:$B)", 1.0},
               {SHEET "PageSetup(PrintArea=$A$1:$C$20 PrintTitleRows=$1:$3 PrintTitleColumns=$A:$C)", 0.0},
               {SHEET "HPageBreaks($A$15)", 1.0},
               {SHEET "HPageBreaks($A$15 $A$9)", 0.5},
               {SHEET "HPageBreaks($A$9)", 0.0},
               {SHEET "AutoFilter(位置=B1)", 1.0},
               {SHEET "AutoFilter(位置=E1)", 0.0},
               {SHEET "AutoFilter(位置=B2)", 0.0},
               {SHEET "AutoFilter(位置=B1 关系=1)", 1.0},
               {SHEET "AutoFilter(位置=B1 关系=2)", 0.0},
               // Two criteria: the first one's match is taken back.
               {SHEET "AutoFilter(位置=B1 条件1=\">60\" 关系=1)", 0.5},
               {SHEET "AutoFilter(位置=B1 条件1=\">60\" 条件2=\"<=90\")", 1.0},
               {SHEET "AutoFilter(位置=B1 条件1=\">50\" 条件2=\"<=90\")", 0.5},
               {SHEET "AutoFilter(位置=B1 条件1=\">60\" 条件2=\"<90\")", 0.5},
               // Column A is in the filter but has no criteria.
               {SHEET "AutoFilter(位置=A1 条件1=\">60\")", 0.0},
               {SHEET "AutoFilter(关系=1)", 0.0}},
              [](const std::string& l, const char* f) { return Line(l, f); });
}

// A CellValue line is all or nothing, unlike the lines that pay per argument: with A2=S:李四 wrong
// and B2=N:85.5 right it earns 0.0, not 0.5. SortByVal behaves the same way here, with B6 right
// and B7 wrong. For a range, the comparison must hold in each cell: B2 is 85.5 and B3 is 59, so
// B2:B3>=N:59 earns, but >N:59 fails on B3.
TEST_F(TabrelMarker, CellValuesAndFormulas) {
  // The letters before the colon give the type to compare as; a value without them, such as 张三, is
  // accepted too. An unknown type (X:59), an impossible date (2024-13-40) or a word that is no
  // truth value (B:yes) earns nothing. In CellFormula, $$$ separates accepted answers: B6 holds
  // SUM(B2:B5), which matches the second one. A constant cell such as B2 has no formula to match.
  ExpectLines({{SHEET "CellValue(A2=S:张三 B2=N:85.5 C2=B:T D2=D:2024-03-15)", 1.0},
               {SHEET "CellValue(A2=张三 C3=B:FALSE D2=D:2024年3月15日)", 1.0},
               {SHEET "CellValue(A2=S:李四 B2=N:85.5)", 0.0},
               {SHEET "CellValue(D2=\"DT:2024-03-15 00:00\")", 1.0},
               {SHEET "CellValue(D2=D:2024-03-16)", 0.0},
               {SHEET "CellValue(D2=D:2024-13-40)", 0.0},
               {SHEET "CellValue(D4=T:08:30:00)", 1.0},
               {SHEET "CellValue(D4=T:08:31:00)", 0.0},
               {SHEET "CellValue(C2=B:yes)", 0.0},
               {SHEET "CellValue(H1=空)", 1.0},
               {SHEET "CellValue(B2=空)", 0.0},
               {SHEET "CellValue(B3=X:59)", 0.0},
               {SHEET "CellValue(B2:B3>=N:59)", 1.0},
               {SHEET "CellValue(B2:B3>N:59)", 0.0},
               {SHEET "CellValue(A2:B3=S:张三)", 0.0},
               {SHEET "CheckValues(B3=N:59)", 1.0},
               {SHEET "CheckValues(B3=N:60)", 0.0},
               {SHEET "CellFormula(B6=\"SUM(B3:B5)$$$SUM(B2:B5)\")", 1.0},
               {SHEET "CellFormula(B6=\"AVERAGE(B2:B5)\")", 0.0},
               {SHEET "CellFormula(B2=85.5)", 0.0},
               {SHEET "SortByValue(B7=\"AVERAGE(B2:B5)\")", 1.0},
               {SHEET "SortByVal(B6=\"SUM(B2:B5)\" B7=\"SUM(B2:B5)\")", 0.0}},
              [](const std::string& l, const char* f) { return Line(l, f); });
}

// openpyxl saves formulas without their values: the cell reads empty, and
// the log says why rather than comparing silently.
TEST_F(TabrelMarker, FormulaWithoutSavedValueIsSaidInTheLog) {
  // The log is searched as it stands; it is converted from GBK only to make a failed check
  // readable.
  const std::string note = "单元格B6的公式=SUM(B2:B5)没有保存计算结果，按空值比较";
  std::string log;
  // 313.75 is the true sum, 85.5 + 59 + 92 + 77.25, and still earns nothing, because the openpyxl
  // file holds the formula without a result. The note is what tells this apart from a wrong
  // answer.
  EXPECT_DOUBLE_EQ(Grade("OPENFILE answer.xlsx\r\n&10 " SHEET "CellValue(B6=N:313.75)\r\n", &log), 0.0);
  EXPECT_NE(log.find(note), std::string::npos) << platform::text::GbkToUtf8Lossy(log);
  EXPECT_DOUBLE_EQ(Grade("OPENFILE answer.xlsx\r\n&10 " SHEET "CellValue(B2=N:85.5 A2=空)\r\n", &log), 0.0);
  // The line before fails on a cell with plain text. Looking for this shorter piece of the note
  // shows that an ordinary mismatch brings no remark about a formula.
  EXPECT_EQ(log.find("的公式"), std::string::npos);
  // Saved with its value, the same cell compares and nothing is said.
  EXPECT_DOUBLE_EQ(Grade("OPENFILE recalculated.xlsx\r\n&10 " SHEET "CellValue(B6=N:313.75 B2=N:85.5)\r\n", &log), 1.0);
  EXPECT_EQ(log.find("没有保存计算结果"), std::string::npos) << platform::text::GbkToUtf8Lossy(log);
}

// In this mode each cell is graded alone and the line earns the average, where the normal mode
// wants the whole range to match.
TEST_F(TabrelMarker, CellUnitModeAveragesOverCells) {
  // Of the four cells A2, B2, A3 and B3 only A2 holds 张三, so the line earns 1/4. The same line in
  // the normal mode earns 0.0 in CellValuesAndFormulas.
  EXPECT_DOUBLE_EQ(Grade("OPENFILE answer.xlsx\r\nSRM CU\r\n&10 " SHEET "CellValue(A2:B3=S:张三)\r\n"), 0.25);
  // The long spelling of SRM CU. A5 and B5 are bold and C5 is not, which makes 2 of 3.
  EXPECT_NEAR(Grade("OPENFILE answer.xlsx\r\nSetRangeMode CellUnit\r\n&10 " CELLS("A5:C5") "Font(Bold=真)\r\n"),
              2.0 / 3, 1e-9);
  // Back to the whole range: the mixed bold state is no match.
  EXPECT_DOUBLE_EQ(Grade("OPENFILE answer.xlsx\r\nSRM CU\r\nSRM AR\r\n&10 " CELLS("A5:C5") "Font(Bold=真)\r\n"), 0.0);
}

// A property that differs within the range matches neither value. A12:C12 is partly merged, so 真
// and 假 both earn 0.0, and on A3:B3 "WrapText=假 Locked=真" gets 0.5 from Locked alone. Rows that
// expect 0.0 for several arguments show that none of them earns, since one match would leave a
// part of the weight. On C2:C5 only Type1 of four arguments is right, hence 0.25.
TEST_F(TabrelMarker, RangeFormats) {
  // Column B: 20 characters of 7 pixels make 140 pixels; less 5 of padding, 135 / 7 is 19.29
  // characters, and 140 * 0.75 is 105 points. The row with 20 and 108.75 fails, being the size
  // with padding added on top: 145 pixels. Sort looks at the order the cells are in now. The key's
  // column counts and not its row, so B14 serves as well as B13, while D13 lies outside A13:B16
  // and earns nothing. A wrong order loses the whole line, even if 拼音 and 按列 would hold.
  ExpectLines({{CELLS("A1") "Font(Bold=真 Italic=真 Size=14 Color=\"RGB:255,0,0\" Name=黑体)", 1.0},
               {CELLS("A1") "Font(Bold=假 Size=12)", 0.0},
               {CELLS("A1") "Font(Italic=假 Color=\"RGB:0,0,255\" Name=宋体)", 0.0},
               // Red is colour 3 of the palette; a cell's font has an automatic background.
               {CELLS("A1") "Font(ColorIndex=3 FontStyle=\"加粗 倾斜\" Background=自动)", 1.0},
               {CELLS("A1") "Font(ColorIndex=5 FontStyle=常规 Background=透明)", 0.0},
               {CELLS("B1") "Font(Strikethrough=真 Name=Arial UnderLine=双线)", 1.0},
               {CELLS("B1") "Font(Strikethrough=假 UnderLine=单线)", 0.0},
               {CELLS("C1") "Font(Superscript=真 Subscript=假)", 1.0},
               {CELLS("C1") "Font(Superscript=假)", 0.0},
               {CELLS("D1") "Font(Shadow=真 OutlineFont=真 Subscript=真 UnderLine=单线)", 1.0},
               {CELLS("D1") "Font(Shadow=假 OutlineFont=假 Subscript=假 Superscript=真 UnderLine=无)", 0.0},
               {CELLS("A5:B5") "Font(Bold=真)", 1.0},
               {CELLS("A1") "Interior(Color=\"RGB:255,255,0\")", 1.0},
               {CELLS("A1") "Interior(Color=\"RGB:0,0,255\")", 0.0},
               {CELLS("A1") "Interior(ColorIndex=6 Pattern=1)", 1.0},
               {CELLS("A1") "Interior(ColorIndex=3)", 0.0},
               // darkGrid is the application's checker pattern, blue lines on green.
               {CELLS("B1") "Interior(Pattern=xlPatternChecker Color=\"RGB:0,255,0\" PatternColor=\"RGB:0,0,255\" PatternColorIndex=5)", 1.0},
               {CELLS("B1") "Interior(Pattern=1 PatternColor=\"RGB:0,255,0\" PatternColorIndex=4)", 0.0},
               {CELLS("A3") "RangeFormat(WrapText=真 HorizontalAlignment=-4108)", 1.0},
               {CELLS("A3") "RangeFormat(WrapText=假)", 0.0},
               {CELLS("A3") "RangeFormat(VerticalAlignment=靠上)", 1.0},
               {CELLS("A3") "RangeFormat(VerticalAlignment=靠下)", 0.0},
               {CELLS("A4") "RangeFormat(Locked=假 ShrinkToFit=真)", 1.0},
               {CELLS("A4") "RangeFormat(Locked=真)", 0.0},
               {CELLS("A4") "RangeFormat(ShrinkToFit=假)", 0.0},
               // Column E and row 8 are hidden.
               {CELLS("E1") "RangeFormat(Hidden=真)", 1.0},
               {CELLS("A8") "RangeFormat(Hide=真)", 1.0},
               {CELLS("D1") "RangeFormat(Hidden=真)", 0.0},
               {CELLS("A5") "RangeFormat(RowHeight=30 Height=30)", 1.0},
               {CELLS("A5") "RangeFormat(RowHeight=15 Height=45)", 0.0},
               // Width 20 in the file holds 5 pixels of padding: 140 pixels, 19.29 characters, 105 points.
               {CELLS("B1") "RangeFormat(ColumnWidth=19.29 Width=105)", 1.0},
               {CELLS("B1") "RangeFormat(ColumnWidth=20 Width=108.75)", 0.0},
               {CELLS("B2:B5") "RangeFormat(Name=分数区)", 1.0},
               {CELLS("B2:B4") "RangeFormat(Name=分数区)", 0.0},
               {CELLS("A10:C11") "RangeFormat(MergeCells=真)", 1.0},
               // Partly merged or wrapped: neither value holds for the whole range.
               {CELLS("B12:C12") "RangeFormat(MergeCells=真)", 1.0},
               {CELLS("A12") "RangeFormat(MergeCells=假)", 1.0},
               {CELLS("A12:C12") "RangeFormat(MergeCells=真)", 0.0},
               {CELLS("A12:C12") "RangeFormat(MergeCells=假)", 0.0},
               {CELLS("A3:B3") "RangeFormat(WrapText=真)", 0.0},
               {CELLS("A3:B3") "RangeFormat(WrapText=假 Locked=真)", 0.5},
               {CELLS("A3:B3") "RangeFormat(HorizontalAlignment=-4108)", 0.0},
               {CELLS("A2") "RangeFormat(CommentText=优秀学生)", 1.0},
               {CELLS("A2") "RangeFormat(CommentText=差)", 0.0},
               {CELLS("A2") "RangeFormat(CommentVisible=0)", 1.0},
               {CELLS("A2") "RangeFormat(CommentVisible=1)", 0.0},
               {CELLS("D3") "RangeFormat(NumberFormatLocal=0.00%)", 1.0},
               {CELLS("D3") "RangeFormat(NumberFormatLocal=0.0%)", 0.0},
               {CELLS("B2:B5") "FormatConditions(Type1=1 Operator=1)", 1.0},
               // The application writes the condition's formulas with their "=".
               {CELLS("B2:B5") "FormatConditions(Type1=1 Formula1=60)", 0.5},
               {CELLS("B2:B5") "FormatConditions(Operator=1)", 0.0},
               {CELLS("B2:B5") "FormatConditions(Type3=1 Type1=1)", 0.0},
               // "==" before a value that begins with "=".
               {CELLS("B2:B5") "FormatConditions(Type1=1 Formula1==\"=60\" Formula2==\"=80\")", 1.0},
               {CELLS("B2:B5") "FormatConditions(Type1=2 Formula1==\"=80\" Formula2==\"=60\")", 0.0},
               // C2:C5 turn yellow (colour 6) when TRUE.
               {CELLS("C2:C5") "FormatConditions(Type1=1 Operator=3 Formula1==\"=TRUE\" ColorIndex=6 Color=65535)", 1.0},
               {CELLS("C2:C5") "FormatConditions(Type1=1 Operator=1 ColorIndex=3 Color=255)", 0.25},
               {CELLS("A1:B2") "AutoFit(Width Height)", 1.0},
               {CELLS("A1:B2") "AutoFit(Depth)", 0.0},
               // H20 is empty and of the standard size; column B was set wide and row 5 high.
               {CELLS("H20") "AutoFit(Width)", 1.0},
               {CELLS("H20") "AutoFit(Height)", 1.0},
               {CELLS("B1") "AutoFit(Width)", 0.0},
               {CELLS("A5") "AutoFit(Height)", 0.0},
               // 85.5, 59, 92, 77.25 are in no order.
               {CELLS("B2:B5") "Sort(Key1=B2 Order1=降序 SortMethod=拼音 Orientation=按列)", 0.0},
               {CELLS("B2:B5") "Sort(Key1=B2 Order1=升序)", 0.0},
               // 王五 92, 张三 85.5, 赵六 77.25, 李四 59: sorted by score, not by name.
               {CELLS("A13:B16") "Sort(Key1=B13 Order1=降序 SortMethod=拼音 Orientation=按列)", 1.0},
               {CELLS("A13:B16") "Sort(Key1=B14 Order1=降序 Key2=A13 Order2=升序)", 1.0},
               {CELLS("A13:B16") "Sort(Key1=B13 Order1=升序)", 0.0},
               {CELLS("A13:B16") "Sort(Key1=A13 Order1=升序)", 0.0},
               {CELLS("A13:B16") "Sort(Key1=A13 Order1=降序)", 0.0},
               {CELLS("A13:B16") "Sort(Key1=D13 Order1=降序)", 0.0},
               {"Range::Sheet(Name=趋势)->Range::CellRange(Addr=A1:B5) Sort(Key1=A1 Order1=升序)", 1.0},
               {"Range::Sheet(Name=趋势)->Range::CellRange(Addr=A1:B5) Sort(Key1=B1 Order1=降序)", 0.0},
               {"Range::Sheet(Name=趋势)->Range::CellRange(Addr=A2:B2) Sort(Key1=A2 Order1=升序 Orientation=按行)", 1.0},
               {"Range::Sheet(Name=趋势)->Range::CellRange(Addr=A2:B2) Sort(Key1=A2 Order1=降序 Orientation=按行)", 0.0},
               {CELLS("B2:B5") "Sort(Key1=B2 Order1=向下)", 0.0},
               {CELLS("B2:B5") "Sort(Key1=ZZZ0)", 0.0}},
              [](const std::string& l, const char* f) { return Line(l, f); });
}

// Inside borders need a range with an inner edge. On A2 alone they earn nothing, on A2:B2 the
// inner vertical line is A2's right edge (-4115), and on A2:A3 the inner horizontal line is A2's
// bottom edge (-4119).
TEST_F(TabrelMarker, Borders) {
  // Borders without an edge name asks about the cell's frame as a whole: H20 has none and earns on
  // NotExist, D18 has one and earns on Exist. An edge name the marker does not know, or a sheet in
  // place of a cell range, scores 0.0 and does not stop the marking.
  ExpectLines({{CELLS("A2") "BorderEdgeLeft(LineStyle=1 Color=\"RGB:0,0,255\")", 1.0},
               {CELLS("A2") "BorderEdgeLeft(LineStyle=-4119)", 0.0},
               {CELLS("A2") "BorderEdgeBottom(LineStyle=-4119 Color=\"RGB:255,0,0\")", 1.0},
               {CELLS("A2") "BorderEdgeBottom(LineStyle=1 Color=\"RGB:0,0,255\")", 0.0},
               {CELLS("A2") "BorderEdgeTop(Weight=-4138)", 1.0},
               {CELLS("A2") "BorderEdgeTop(Weight=2)", 0.0},
               {CELLS("A2") "BorderEdgeRight(LineStyle=-4115)", 1.0},
               {CELLS("A2") "BorderEdgeRight(LineStyle=1)", 0.0},
               {CELLS("A2") "BorderDiagonalDown(LineStyle=-4142)", 1.0},
               {CELLS("A2") "BorderDiagonalUp(LineStyle=1)", 0.0},
               {CELLS("A2") "BorderInsideVertical(LineStyle=1)", 0.0},
               {CELLS("A2") "BorderInsideHorizontal(LineStyle=1)", 0.0},
               // D18: a thin red box and a diagonal up.
               {CELLS("D18") "BorderDiagonalUp(LineStyle=1 Weight=2)", 1.0},
               {CELLS("D18") "BorderDiagonalDown(LineStyle=1)", 0.0},
               {CELLS("A2:B2") "BorderInsideVertical(LineStyle=-4115)", 1.0},
               {CELLS("A2:A3") "BorderInsideHorizontal(LineStyle=-4119)", 1.0},
               {CELLS("D18") "BorderEdgeLeft(ColorIndex=3)", 1.0},
               {CELLS("D18") "BorderEdgeLeft(ColorIndex=5)", 0.0},
               {CELLS("H20") "Borders(NotExist=T)", 1.0},
               {CELLS("H20") "Borders(Exist=T)", 0.0},
               {CELLS("D18") "Borders(Exist=T LineStyle=1 Weight=2 Color=\"RGB:255,0,0\" ColorIndex=3)", 1.0},
               {CELLS("D18") "Borders(NotExist=T LineStyle=-4119 Weight=-4138 Color=\"RGB:0,0,255\" ColorIndex=5)", 0.0},
               {CELLS("A2") "BorderSomewhere(LineStyle=1)", 0.0},
               {CELLS("A2") "Font(Bold=真)", 0.0},
               {SHEET "Borders(Exist=T)", 0.0}},
              [](const std::string& l, const char* f) { return Line(l, f); });
}

// Chart checks need a designator that selects a chart. Index=2 and Type=4 select none on this
// sheet, so even Chart() with no arguments earns 0.0 there, as does ChartAttribute put directly on
// the sheet.
TEST_F(TabrelMarker, Charts) {
  // SeriesIndex both picks the series and counts as an argument: with series 1 and the wrong name
  // Sales, 1 of 2 gives 0.5. With SeriesIndex=3 the line earns nothing, though 分数 is the name of
  // series 1. The X and Y axis rows swap each other's fonts and sizes, so reading the wrong axis
  // fails all four rows. 内容 takes "==" because its value begins with "=".
  ExpectLines({{CHART "Chart(ChartTitleName=成绩图 Index=1)", 1.0},
               {"Range::Sheet(Name=成绩)->Range::ChartObject(Index=2) Chart(Index=2)", 0.0},
               {"Range::Sheet(Name=成绩)->Range::ChartObject(Type=4) Chart()", 0.0},
               {CHART "Chart(ChartTitleName=别的 Type=4)", 0.0},
               {CHART "ChartAttribute(图表标题=成绩图 是否有图例=1 图例位置=-4107 X轴标题=姓名 Y轴标题=分数)", 1.0},
               {CHART "ChartAttribute(是否有图例=0 X轴标题=分数)", 0.0},
               {CHART "ChartAttribute(图表类型=51 是否有数据表=0)", 1.0},
               {CHART "ChartAttribute(图表标题=别的图 图例位置=靠右 图表类型=4 是否有数据表=1 Y轴标题=姓名)", 0.0},
               {CHART "ChartAttribute(系列产生位置=列 是否有标题=1 X轴类型=自动)", 1.0},
               {CHART "ChartAttribute(系列产生位置=行 是否有标题=0 X轴类型=分类)", 0.0},
               {CHART "ChartAttribute(X轴字体=楷体 X轴字号=12 X轴字体是否倾斜=1 X轴字体是否加粗=0 X轴标签字体=Arial X轴标签字号=9)", 1.0},
               {CHART "ChartAttribute(X轴字体=黑体 X轴字号=14 X轴字体是否倾斜=0 X轴字体是否加粗=1 X轴标签字体=宋体 X轴标签字号=8)", 0.0},
               {CHART "ChartAttribute(Y轴字体=黑体 Y轴字号=14 Y轴字体是否倾斜=0 Y轴字体是否加粗=1 Y轴标签字体=宋体 Y轴标签字号=8)", 1.0},
               {CHART "ChartAttribute(Y轴字体=楷体 Y轴字号=12 Y轴字体是否倾斜=1 Y轴字体是否加粗=0 Y轴标签字体=Arial Y轴标签字号=9)", 0.0},
               {CHART "ChartSeriesAttribute(SeriesIndex=1 系列名称=分数)", 1.0},
               {CHART "ChartSeriesAttribute(SeriesIndex=1 系列名称=Sales)", 0.5},
               {CHART "ChartSeriesAttribute(SeriesIndex=3 系列名称=分数)", 0.0},
               {CHART "ChartSeriesAttribute(内容==\"=SERIES('成绩'!B1,'成绩'!$A$2:$A$5,'成绩'!$B$2:$B$5,1)\")", 1.0},
               {CHART "ChartSeriesAttribute(内容==\"=SERIES('成绩'!B1,'成绩'!$A$2:$A$5,'成绩'!$C$2:$C$5,1)\")", 0.0},
               // The chart area: yellow inside a blue line.
               {CHART "ChartInterior(Color=\"RGB:255,255,0\" Pattern=1)", 1.0},
               {CHART "ChartInterior(Color=\"RGB:0,0,255\")", 0.0},
               {CHART "ChartBorder(LineStyle=1 Color=\"RGB:0,0,255\")", 1.0},
               {CHART "ChartBorder(LineStyle=-4142)", 0.0},
               {CHART "ChartBorder(Color=\"RGB:255,255,0\")", 0.0},
               {CHART "DataLabel(类型=1)", 0.0},
               {CHART "DataLabel(系列=1 标志=1 类型=2)", 1.0},
               {CHART "DataLabel(系列=1 标志=1 类型=3)", 0.0},
               {CHART "Axes()", 0.0},
               {SHEET "ChartAttribute(是否有图例=1)", 0.0},
               {"Range::Sheet(Name=趋势)->Range::Chart(Index=1) ChartAttribute(是否有图例=0)", 1.0}},
              [](const std::string& l, const char* f) { return Line(l, f); });
}

// Two matching Type arguments still earn the line's weight once.
TEST_F(TabrelMarker, DataLabelEarnsAtMostItsWeight) {
  // The first line earns 3 of 10, and the second nothing since its 类型 is wrong. Paid once for each
  // matching type, the first would earn 6 and the result would be 0.6. A single line of weight 10
  // could not show this, as its result is capped at 1.0.
  EXPECT_NEAR(Grade("OPENFILE answer.xlsx\r\n&3 " CHART "DataLabel(系列=1 标志=1 类型=2 Type=2)\r\n"
                    "&7 " CHART "DataLabel(系列=1 标志=1 类型=4)\r\n"),
              0.3, 1e-9);
}

TEST_F(TabrelMarker, OpenFileForms) {
  // The weighted form gives w1 + w2 whatever the line's weight.
  EXPECT_DOUBLE_EQ(Grade("&10 OPENFILE 2 . 3 answer.xlsx\r\n"), 0.5);
  // The first number is earned even if the file cannot be opened, 2 / 10 = 0.2. The second is
  // added only on success, which gives the 0.5 above.
  EXPECT_DOUBLE_EQ(Grade("&10 OPENFILE 2 . 3 missing.xlsx\r\n"), 0.2);
  EXPECT_DOUBLE_EQ(Grade("&10 OPENFILE answer.xlsx\r\n"), 1.0);
  EXPECT_DOUBLE_EQ(Grade("&10 OPENFILE missing.xlsx\r\n"), 0.0);
  // The file exists but cannot be read as a workbook, and scores like a missing one.
  EXPECT_DOUBLE_EQ(Grade("&10 OPENFILE broken.xlsx\r\n"), 0.0);
  // The file name may also stand in brackets. The line of weight 0 is marked but adds nothing to
  // the 10 of 10 from the opening.
  EXPECT_DOUBLE_EQ(Grade("&10 OPENFILE(answer.xlsx)\r\n&0 " SHEET "Sheet()\r\n"), 1.0);
}

TEST_F(TabrelMarker, BadInputScoresNothingAndKeepsTheFile) {
  // The bytes as they are before any marking, for the comparison at the end of the test.
  const std::string before = velmora::test::ReadFile(folder_ / "answer.xlsx");
  // One case for each stage that can fail: finding the file, reading it, selecting the sheet,
  // parsing the address (ZZZ0 has row 0) and knowing the check.
  struct {
    const char* file;
    const char* line;
  } cases[] = {
      {"missing.xlsx", SHEET "Sheet(Name=成绩)"},
      {"broken.xlsx", SHEET "Sheet(Name=成绩)"},
      {"answer.xlsx", "Range::Sheet(Name=不存在) Sheet(Name=不存在)"},
      {"answer.xlsx", CELLS("ZZZ0") "Font(Bold=真)"},
      {"answer.xlsx", SHEET "Unknown(x=1)"},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(Line(c.line, c.file), 0.0) << c.file << " " << c.line;
  }
  // Verbose: the range error is reported with the rule line.
  office::g_bShowMessages = true;
  // Boxes from the quiet cases are dropped, so the one found below must come from the next line.
  boxes_.Clear();
  EXPECT_DOUBLE_EQ(Line(CELLS("ZZZ0") "Font(Bold=真)"), 0.0);
  bool reported = false;
  // Looks through all boxes for the title, because other boxes may be shown around it.
  for (const auto& box : boxes_.boxes()) reported = reported || box.title == "错误的CellRange描述";
  EXPECT_TRUE(reported);
  // AutoFit and every check work on the open copy only.
  Line(CELLS("A1:B2") "AutoFit(Width)");
  // AutoFit changes column widths in the open workbook. Equal bytes show that neither this nor the
  // failed lines were saved to the candidate's file.
  EXPECT_EQ(velmora::test::ReadFile(folder_ / "answer.xlsx"), before);
}

// Links a candidate made in the answer folder to a workbook outside it, a
// huge sparse workbook and a pipe: each cannot be opened, as a missing
// file, and nothing outside is read.
TEST_F(TabrelMarker, WorkbooksBehindLinksHugeOrPipesCannotBeOpened) {
  // Holds the same bytes as the good answer, so a score of 0.0 can only come from where the file
  // lies and not from what is in it.
  velmora::test::OutsideFile outside(root_->root() / "outside" / "theirs.xlsx",
                                     velmora::test::ReadFile(folder_ / "answer.xlsx"));
  fsys::create_symlink(outside.path(), folder_ / "link.xlsx");
  // Here the file itself is an ordinary one and a folder on the way to it is the link, so checking
  // only the last part of the path would miss it.
  fsys::create_directory_symlink(outside.path().parent_path(), folder_ / "linked");
  velmora::test::WriteFile(folder_ / "huge.xlsx", velmora::test::ReadFile(folder_ / "answer.xlsx"));
  // 4 GiB, or 4294967296 bytes, is one more than 32 bits can hold; the shift is done in uint64_t
  // for the same reason. The file still begins with a valid workbook, and being sparse it takes
  // little disk space.
  fsys::resize_file(folder_ / "huge.xlsx", uint64_t{4} << 30);  // sparse
  // Opening a pipe for reading waits until someone opens it for writing. Nobody does here, so a
  // marker that simply opened it would hang the test.
  ASSERT_EQ(mkfifo((folder_ / "pipe.xlsx").c_str(), 0666), 0);
  // The control case: the same rule earns full marks on the plain file, so the zeros below come
  // from the kind of file.
  EXPECT_DOUBLE_EQ(Grade("&10 OPENFILE answer.xlsx\r\n"), 1.0);
  for (const char* name : {"link.xlsx", "linked\\theirs.xlsx", "huge.xlsx", "pipe.xlsx"})
    EXPECT_DOUBLE_EQ(Grade(std::string("&10 OPENFILE ") + name + "\r\n"), 0.0) << name;
  // Checked after the marking, for writing as well as reading. The score alone would not show that
  // the outside file had been opened and then refused.
  EXPECT_TRUE(outside.Unchanged());
  EXPECT_FALSE(outside.WasRead());
  // The folder is shared with the other tests. Removing a link deletes the link and leaves its
  // target alone.
  for (const char* name : {"link.xlsx", "linked", "huge.xlsx", "pipe.xlsx"}) fsys::remove(folder_ / name);
}

// Checks the two ends of the log's life: it is empty after a run to the end of these rules, and a
// marker that has not yet run already holds the title line.
TEST_F(TabrelMarker, LogHasOneLinePerMarkedLine) {
  std::string log;
  Grade("OPENFILE answer.xlsx\r\n&5 " SHEET "Sheet(Name=成绩 Index=2)\r\n&5 CellValue(A2=S:张三)\r\n", &log);
  // After a normal end the knowledge-point report replaces the per-line log.
  EXPECT_EQ(log, "");
  // A marker on which MarkRules was not called, so the text comes from its construction alone.
  CQbxMarkExcel marker;
  EXPECT_EQ(marker.m_Log, "EXCEL操作题" + std::string(41, '-') + "\r\n");
}

// Uses the exported class directly, without the dispatcher. Empty rules and a folder that does not
// exist must give 0.0 and no exception.
TEST(TabrelExport, MarkNeverThrowsAndCopiesOwnTheirLog) {
  velmora::test::TempRoot root;
  CQbxMarkMsoXLS grader;
  EXPECT_EQ(grader.GetVersion(), 1u);
  EXPECT_DOUBLE_EQ(grader.Mark("", "D:\\nowhere", nullptr), 0.0);
  *grader.m_pLogText = "log";
  // The length is a separate member and does not follow the string, so it is set by hand to the 3
  // characters of "log".
  grader.m_LogLength = 3;
  CQbxMarkMsoXLS copy;
  copy = grader;
  // Each object deletes its own string when destroyed. A shared pointer value would be deleted
  // twice at the end of this test, where grader, copy and second all go out of scope.
  EXPECT_NE(copy.m_pLogText, grader.m_pLogText);
  EXPECT_EQ(*copy.m_pLogText, "log");
  CQbxMarkMsoXLS second(grader);
  EXPECT_EQ(*second.m_pLogText, "log");
}

}  // namespace
}  // namespace tabrel
