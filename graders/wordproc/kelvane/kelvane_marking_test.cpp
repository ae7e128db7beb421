// Kelvane marking the documents of the Word tests (tests/peers/office/
// docx_writer.py: python-docx's main and effects documents, LibreOffice's
// floating shapes) through "Wps.Application" and its own dispatch ids:
// tables of WPS rule lines where every setting holds once and fails once on
// the same file, And groups without a cap, the log, the exported class.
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
  static void SetUpTestSuite() {
    ASSERT_NO_FATAL_FAILURE(DocxAnswerSuite::SetUpTestSuite());
    ASSERT_NO_FATAL_FAILURE(WriteDocx("effects.docx", {"effects"}));
    ASSERT_NO_FATAL_FAILURE(WriteDocx("textbox.docx", {"textbox"}));
  }
  static double Mark(const std::string& rules, std::string* log = nullptr) {
    CQbxMarkKinWps grader;
    double r = grader.Mark(rules.c_str(), folder_.c_str(), nullptr);
    if (log) *log = grader.m_pLogText->substr(0, static_cast<size_t>(grader.m_LogLength));
    return r;
  }
  static double Completion(const std::string& line, const std::string& file = "answer.docx") {
    return Mark("&0 OPENFILE " + file + "\r\n&10 " + line);
  }
};

TEST_F(KelvaneMarking, ItemFamilies) {
  struct Case {
    const char* line;
    double completion;
  } cases[] = {
      // The landscape A4 page: 841.7 x 595.45 pt, margins 72 / 54 / 90 /
      // 108, header 28.8 and footer 21.6 from the edges, a different first
      // page, one column; each setting holds once and fails once.
      {"PageSetup(上页边距=2.54CM, 页眉距顶边=28.8, 宽度=841.7)", 1.0},
      {"PageSetup(纸张方向=1)", 1.0},
      {"页面设置(下页边距=54, 左页边距=90, 右页边距=108, 高度=595.45, 页脚距底边=21.6, 纸张规格=7, 栏数=1, "
       "首页显示页眉=真, 首页显示页脚=真, 起始页码=1)",
       1.0},
      {"PageSetup(TopMargin=2CM, BottomMargin=72, LeftMargin=108, RightMargin=90, PageHeight=841.7, PageWidth=595.45, "
       "HeaderDistance=36, FooterDistance=36, PaperSize=9, TextColumns=2, HeaderAtStart=假, 首页显示页脚=假, PageStart=3)",
       0.0},
      // Settings only WPS keeps, which no docx holds: unset.
      {"PageSetup(页眉高=0, 页脚高=0, 左页为首页=假, 稿纸规格=0, 稿纸颜色=自动, 左右页边距对称=假)", 1.0},
      {"PageSetup(HeaderHeight=1CM, FooterHeight=1CM, 左页为首页=真, ScriptSheetMode=1, ScriptSheetColor=红色, "
       "OddAndEvenPagesHeader=真)",
       0.0},
      // Not a number: reads as 0 (portrait) against a landscape page.
      {"页面设置(纸张方向=横向)", 0.0},
      {"PageSetup(Gutter=1)", 0.0},  // a Word-only attribute
      {"RANGE::Table->InsertTable(Number=1, RowsCount=2, ColumnsCount=3)", 1.0},
      {"RANGE::Table->插入表格(总行数=3)", 0.0},
      {"RANGE::Table->插入表格(表格个数=1, 总行数=2, 总列数=3)", 1.0},
      {"RANGE::Table->InsertTable(Number=2, RowsCount=3, ColumnsCount=2)", 0.0},
      // Cells: C2 centred in a 30-pt row, in italic 楷体, A1 centred
      // vertically; 2-inch columns; the document's default size (11 pt).
      {"RANGE::Table->RANGE::TableCell(Addr=C2)->TableCell(Text=格23, Alignment=1)", 1.0},
      {"RANGE::Table->RANGE::TableCell(Addr=A1)->单元格(垂直对齐=1, 内容=格11, 宽度=144, 是否加粗=真)", 0.75},
      {"RANGE::Table->RANGE::TableCell(Addr=C2)->单元格(水平对齐=1, 高度=30, 字体=楷体, 字号=11, 是否倾斜=真, 是否加粗=假)", 1.0},
      {"RANGE::Table->RANGE::TableCell(Addr=C2)->TableCell(Alignment=2, VerticalAlignment=1, Height=15, Width=100, "
       "Text=格11, FontName=黑体, FontSize=16, Bold=真, Italic=假)",
       0.0},
      {"RANGE::Table->RANGE::TableCell(Addr=A1)->TableCell(高度=30)", 0.0},
      {"RANGE::Table->RANGE::TableCell(Addr=D9)->Exist", 0.0},
      {"RANGE::Table->RANGE::TableCell(Addr=第二格)->NotExist", 0.0},
      {"RANGE::Table->RANGE::TableCell(Addr=C2)->Exist", 1.0},
      {"RANGE::Paragraph(2)->ParagraphSet(水平对齐方式=2)", 1.0},
      {"RANGE::Paragraph(3)->段落设置(行间距=20)", 1.0},
      {"RANGE::Paragraph(1)->ParagraphSet(水平对齐方式=0)", 0.0},
      {"RANGE::Paragraph(3)->ParagraphSet(水平对齐方式=2, 行间距=12)", 0.0},
      {"RANGE::Paragraph->Exist", 0.0},
      {"RANGE::Paragraph(2)->Exist", 1.0},
      {"RANGE::Document->Exist", 1.0},
      {"RANGE::Document->NotExist", 0.0},
      {"RANGE::TextRange(SegMent,0)->RangeSetting(FontName=黑体, FontSize=三号, 加粗=真, 斜体=假)", 1.0},
      {"RANGE::TextRange(Between,斜,体)->RangeSetting(\"FontColor=RGB:255,0,0\", 颜色=红色, 上标=真, 删除线=真)", 1.0},
      {"RANGE::TextRange(SegMent,2)->MarkRange(字号=9, 阴影=真, 阳文=假)", 2.0 / 3},
      {"RANGE::TextRange(SegMent,2)->MarkRange(Text=行距, FontSize=9, Shadow=真, Emboss=真, 空心=假, 阴文=假, 着重号=假)", 1.0},
      {"RANGE::TextRange(SegMent,2)->MarkRange(Text=行, 字号=小四, 阴影=假, 阳文=假, Outline=真, Engrave=真, EmphasisMark=真)",
       0.0},
      // The italic run: red, double underline (3), struck through, raised.
      {"RANGE::TextRange(Between,斜,体)->RangeSetting(Text=斜体, 斜体=真, 下划线=3, 删除线=真, 上标=真, 下标=假, 加粗=假)", 1.0},
      {"RANGE::TextRange(Between,斜,体)->RangeSetting(Text=正文, FontITALIC=假, Underline=1, StrikeThrough=假, "
       "Superscript=假, Subscript=真, FontBold=真, FontName=黑体, FontSize=16, FontColor=蓝色)",
       0.0},
      {"RANGE::TextRange(SegMent,0)->SetFont(FontName=黑体)", 1.0},
      {"RANGE::TextRange(SegMent,0)->设置字体(字体名称=宋体)", 0.0},
      {"RANGE::TextRange(SegMent,0)->SetFont(FontBold=真)", 0.0},
      // The title has no colour of its own: WPS calls that automatic.
      {"RANGE::TextRange(SegMent,0)->RangeSetting(颜色=自动)", 1.0},
      {"RANGE::TextRange(Between,斜,体)->RangeSetting(颜色=自动)", 0.0},
      {"RANGE::TextRange(SegMent,1)->Replace(直体, end)", 1.0},
      {"RANGE::TextRange(SegMent,1)->替换(斜体, end)", 0.0},
      // The picture is inline: no shape to designate.
      {"RANGE::Picture->NotExist", 1.0},
      {"RANGE::Picture->Exist", 0.0},
      {"RANGE::Picture->InsertPicture(Number=0)", 0.0},
      {"RANGE::Picture->删除", 1.0},
      {"RANGE::Table->DELETE", 0.0},
      {"BeginOr", 0.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(Completion(c.line), c.completion, 1e-9) << c.line;
}

// Documents holding what the main one leaves at defaults: python-docx's
// font effects and page settings (tests/peers/office/docx_writer.py
// effects), and LibreOffice's floating text box in front of a floating
// picture (textbox).
TEST_F(KelvaneMarking, EffectsPageSettingsAndFloatingShapes) {
  struct Case {
    const char* file;
    const char* line;
    double completion;
  } cases[] = {
      // A Letter page (no paper code) with mirrored margins, different odd
      // and even headers and footers, two columns, numbers from 3.
      {"effects.docx", "PageSetup(左右页边距对称=真, 页眉左右页内容=真, 页脚左右页内容=真, 起始页码=3, 栏数=2, 纸张规格=2)", 1.0},
      {"effects.docx", "PageSetup(左右页边距对称=假, OddAndEvenPagesHeader=假, OddAndEvenPagesFooter=假, PageStart=1, "
                       "TextColumns=1, PaperSize=7)",
       0.0},
      // "效果一": 14-point (四号) 楷体 in blue, subscript, outline, engraved,
      // single underline, dot emphasis marks.
      {"effects.docx", "RANGE::TextRange(SegMent,0)->RangeSetting(字体=楷体, 字号=四号, 颜色=蓝色, 下标=真, 空心=真, 阴文=真, "
                       "下划线=1, 着重号=真, 上标=假, 阳文=假, 阴影=假)",
       1.0},
      {"effects.docx", "RANGE::TextRange(SegMent,0)->RangeSetting(字体=宋体, 字号=五号, 颜色=自动, 下标=假, 空心=假, 阴文=假, "
                       "下划线=0, 着重号=假, 上标=真, 阳文=真, 阴影=真)",
       0.0},
      // The first shape is the 6 x 2 cm text box at (2 cm, 0.5 cm); the
      // 3 x 1.5 cm picture at (1 cm, 3 cm) is the second.
      {"textbox.docx", "RANGE::Picture->InsertPicture(Number=2, 宽度=170, 高度=56.7, 左边界=56.7, 上边界=14.2)", 1.0},
      {"textbox.docx", "RANGE::Picture->插入图片(图片个数=1, Width=85, Height=42.5, Left=28.35, Top=85)", 0.0},
      {"textbox.docx", "RANGE::Picture->Exist", 1.0},
      {"textbox.docx", "RANGE::Picture->NotExist", 0.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(Completion(c.line, c.file), c.completion, 1e-9) << c.file << ": " << c.line;
}

// Text kept by SaveText and compared later; an opened file; the heading
// flags that move the body's paragraph numbers.
TEST_F(KelvaneMarking, SavedTextOpenedFileAndHeadingFlags) {
  struct Case {
    const char* rules;
    double mark;
  } cases[] = {
      {"&10 OPENFILE answer.docx", 1.0},
      {"&10 OPENFILE effects.docx", 1.0},
      {"&10 OPENFILE absent.docx", 0.0},
      {"&0 OPENFILE answer.docx\r\n&0 RANGE::TextRange(SegMent,0)->SaveText\r\n"
       "&10 RANGE::TextRange(Between,标,一)->CompareText",
       1.0},
      {"&0 OPENFILE answer.docx\r\n&0 RANGE::TextRange(SegMent,0)->SaveText\r\n&10 RANGE::TextRange(SegMent,2)->IsText",
       0.0},
      {"&0 OPENFILE answer.docx\r\n&0 TextFormat(Title, NOSUBTITLE, NOAUTHOR)\r\n"
       "&10 RANGE::TextRange(SegMent,0)->RangeSetting(Text=正文斜体end)",
       1.0},
      {"&0 OPENFILE answer.docx\r\n&0 正文格式(NoTitle)\r\n&10 RANGE::TextRange(Title)->Exist", 0.0},
      {"&0 OPENFILE answer.docx\r\n&0 TextFormat(Title)\r\n&10 RANGE::TextRange(Title)->Exist", 1.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(Mark(c.rules), c.mark, 1e-9) << c.rules;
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
