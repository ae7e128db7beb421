// Kelvane marking the python-docx document of the Word tests
// (tests/peers/office/docx_writer.py) through "Wps.Application" and its own
// dispatch ids: a table of WPS rule lines with passing and failing answers
// per item family, And groups without a cap, the log, the exported class.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "graders/wordproc/grivel/docx_answer_testing.h"
#include "graders/wordproc/kelvane/mark_kin_wps.h"
#include "graders/wordproc/kelvane/wps_vocab.h"
#include "platform/automation/word_model.h"
#include "platform/ui/ui.h"
#include "tests/testkit/temp_root.h"

namespace {

namespace fsys = std::filesystem;
using platform::automation::word::Processor;
using platform::automation::word::RunningWordProcessor;

class KelvaneMarking : public velmora::test::DocxAnswerSuite {
 protected:
  static double Mark(const std::string& rules, std::string* log = nullptr) {
    CQbxMarkKinWps grader;
    double r = grader.Mark(rules.c_str(), folder_.c_str(), nullptr);
    if (log) *log = grader.m_pLogText->substr(0, static_cast<size_t>(grader.m_LogLength));
    return r;
  }
  static double Completion(const std::string& line) { return Mark("&0 OPENFILE answer.docx\r\n&10 " + line); }
};

TEST_F(KelvaneMarking, ItemFamilies) {
  struct Case {
    const char* line;
    double completion;
  } cases[] = {
      {"PageSetup(上页边距=2.54CM, 页眉距顶边=28.8, 宽度=841.7)", 1.0},
      {"PageSetup(纸张方向=1)", 1.0},
      // Not a number: reads as 0 (portrait) against a landscape page.
      {"页面设置(纸张方向=横向)", 0.0},
      {"PageSetup(Gutter=1)", 0.0},  // a Word-only attribute
      {"RANGE::Table->InsertTable(Number=1, RowsCount=2, ColumnsCount=3)", 1.0},
      {"RANGE::Table->插入表格(总行数=3)", 0.0},
      {"RANGE::Table->RANGE::TableCell(Addr=C2)->TableCell(Text=格23, Alignment=1)", 1.0},
      {"RANGE::Table->RANGE::TableCell(Addr=A1)->单元格(垂直对齐=1, 内容=格11, 宽度=144, 是否加粗=真)", 0.75},
      {"RANGE::Table->RANGE::TableCell(Addr=D9)->Exist", 0.0},
      {"RANGE::Table->RANGE::TableCell(Addr=第二格)->NotExist", 0.0},
      {"RANGE::Table->RANGE::TableCell(Addr=C2)->Exist", 1.0},
      {"RANGE::Paragraph(2)->ParagraphSet(水平对齐方式=2)", 1.0},
      {"RANGE::Paragraph(3)->段落设置(行间距=20)", 1.0},
      {"RANGE::Paragraph(1)->ParagraphSet(水平对齐方式=0)", 0.0},
      {"RANGE::Paragraph->Exist", 0.0},
      {"RANGE::TextRange(SegMent,0)->RangeSetting(FontName=黑体, FontSize=三号, 加粗=真, 斜体=假)", 1.0},
      {"RANGE::TextRange(Between,斜,体)->RangeSetting(\"FontColor=RGB:255,0,0\", 颜色=红色, 上标=真, 删除线=真)", 1.0},
      {"RANGE::TextRange(SegMent,2)->MarkRange(字号=9, 阴影=真, 阳文=假)", 2.0 / 3},
      {"RANGE::TextRange(SegMent,0)->SetFont(FontName=黑体)", 1.0},
      {"RANGE::TextRange(SegMent,0)->SetFont(FontBold=真)", 0.0},
      // The title has no colour of its own: WPS calls that automatic.
      {"RANGE::TextRange(SegMent,0)->RangeSetting(颜色=自动)", 1.0},
      {"RANGE::TextRange(Between,斜,体)->RangeSetting(颜色=自动)", 0.0},
      {"RANGE::TextRange(SegMent,1)->Replace(直体, end)", 1.0},
      {"RANGE::TextRange(SegMent,1)->替换(斜体, end)", 0.0},
      {"RANGE::Picture->NotExist", 1.0},
      {"RANGE::Picture->Exist", 0.0},
      {"BeginOr", 0.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(Completion(c.line), c.completion, 1e-9) << c.line;
}

// The locator is shared with Word: numbers past any document's, behind a
// title line, are not found and never overflow.
TEST_F(KelvaneMarking, ParagraphNumbersPastTheDocumentAreNotFound) {
  const std::string head = "&0 OPENFILE answer.docx\r\n&0 TextFormat(Title, NOSUBTITLE, NOAUTHOR)\r\n&10 ";
  EXPECT_NEAR(Mark(head + "RANGE::TextRange(Title)->SetFont(FontName=黑体)"), 1.0, 1e-9);
  for (const char* numbers : {"2147483647", "0,2147483647"})
    EXPECT_NEAR(Mark(head + "RANGE::TextRange(SegMent," + numbers + ")->SetFont(FontName=黑体)"), 0.0, 1e-9) << numbers;
}

TEST_F(KelvaneMarking, LogHasALinePerMarkedLine) {
  std::string log;
  EXPECT_NEAR(Mark("&0 OPENFILE answer.docx\r\n&0 TextFormat(NoTitle)\r\n&10 RANGE::Table->InsertTable(Number=1)\r\n"
                   "&10 RANGE::Table->InsertTable(Number=1, RowsCount=9)\r\n&10 RANGE::Paragraph(1)->InsertTable",
                   &log),
              1.5, 1e-9);
  EXPECT_EQ(log, "Wps操作题-----------------------------\r\n本行完成100.00%\r\n本行完成50.00%\r\n");
}

TEST_F(KelvaneMarking, AndGroupsWithoutCap) {
  const std::string open = "&0 OPENFILE answer.docx\r\n";
  // 2 + 3 met in the group, 7 outside: 12, no cap.
  EXPECT_NEAR(Mark(open + "BeginAnd\r\n&2 RANGE::Picture->NotExist\r\n&3 PageSetup(纸张方向=1)\r\nEndAnd\r\n"
                          "&7 RANGE::Table->InsertTable"),
              1.2, 1e-9);
  // Half of the second line: the group loses all it gained.
  EXPECT_NEAR(Mark(open + "BeginAnd\r\n&2 RANGE::Picture->NotExist\r\n&3 PageSetup(纸张方向=1, 上页边距=9)\r\nEndAnd\r\n"
                          "&7 RANGE::Table->InsertTable"),
              0.7, 1e-9);
  // EndAnd alone closes nothing.
  EXPECT_NEAR(Mark(open + "EndAnd\r\n&5 RANGE::Table->InsertTable"), 0.5, 1e-9);
  EXPECT_TRUE(sink_.boxes().empty());
}

TEST_F(KelvaneMarking, BadInputAndTheExportedClass) {
  std::string log;
  EXPECT_EQ(Mark("&5 OPENFILE absent.docx\r\n&5 RANGE::Table->InsertTable", &log), 0.0);
  EXPECT_EQ(log, "Wps操作题-----------------------------\r\n");
  RunningWordProcessor(Processor::kWps).installed = false;
  EXPECT_EQ(Mark("&5 NotExist", &log), 0.0);
  EXPECT_EQ(log, "Wps操作题-----------------------------\r\n");
  RunningWordProcessor(Processor::kWps).installed = true;

  CQbxMarkKinWps a;
  EXPECT_EQ(a.GetVersion(), 0xFFFFFFFFul);
  a.Mark("&10 NotExist", "", nullptr);
  CQbxMarkKinWps b(a);
  EXPECT_NE(a.m_pLogText, b.m_pLogText);
  EXPECT_EQ(*a.m_pLogText, *b.m_pLogText);
  EXPECT_EQ(b.m_Score, 1.0);
  CQbxMarkKinWps c;
  c = a;
  EXPECT_EQ(*c.m_pLogText, *a.m_pLogText);
  EXPECT_EQ(c.m_LogLength, a.m_LogLength);
}

TEST(WpsTables, ColoursAndBooleans) {
  kelvane::CWpsConstTable colours;
  EXPECT_EQ(colours.ColorValueOf("红色"), 255);
  EXPECT_EQ(colours.ColorValueOf("RGB:255,0,0"), 255);
  EXPECT_EQ(colours.ColorValueOf("自动"), colours.ColorValueOf("黑色"));
  EXPECT_EQ(colours.ColorValueOf("紫色"), 8688736);
  kelvane::CWpsBoolTable orientation(1001);
  EXPECT_EQ(orientation.GetLong("纵向"), 0);
  EXPECT_EQ(orientation.GetLong("HT"), 1);
}

}  // namespace
