// Grivel marking documents written by python-docx (tests/peers/office/
// docx_writer.py, whose values are the expectations here): a table of rule
// lines with passing and failing answers for every item family, the
// engine's sum without a cap, and bad input (missing or damaged document,
// a cell out of range, an unknown font-size name) that never crashes and
// leaves the answer file unchanged.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "graders/office/base/mark_base.h"
#include "graders/wordproc/grivel/docx_answer_testing.h"
#include "graders/wordproc/grivel/mark_mso_word.h"
#include "graders/wordproc/grivel/word_vocab.h"
#include "platform/automation/word_model.h"
#include "platform/ui/ui.h"
#include "tests/testkit/temp_root.h"

namespace {

namespace fsys = std::filesystem;
using platform::automation::word::RunningWordProcessor;

class GrivelMarking : public velmora::test::DocxAnswerSuite {
 protected:
  static void SetUpTestSuite() {
    ASSERT_NO_FATAL_FAILURE(DocxAnswerSuite::SetUpTestSuite());
    ASSERT_NO_FATAL_FAILURE(WriteDocx("other.docx", {"pages", "1"}));
    fsys::copy_file(folder_ + "/answer.docx", folder_ + "/copy.docx");
    ASSERT_NO_FATAL_FAILURE(WriteDocx("textbox.docx", {"textbox"}));
  }

  static double Mark(const std::string& rules, bool verbose = false) {
    CQbxMarkMsoWord grader;
    grader.m_bVerbose = verbose;
    return grader.Mark(rules.c_str(), folder_.c_str(), nullptr);
  }
  // The line weighted 10 after an unweighted opening: the result is the
  // line's completion.
  static double Completion(const std::string& line) { return Mark("&0 OPENFILE answer.docx\r\n&10 " + line); }
};

// A floating text box that LibreOffice wrote: two centred paragraphs in
// 12-point 黑体 whose words are bold and red (their paragraph marks are
// not). The box's range is its own text with its own fonts and formats.
TEST_F(GrivelMarking, TextBoxesKeepTheirOwnRunsAndParagraphs) {
  struct Case {
    const char* line;
    double completion;
  } cases[] = {
      {"Document(ShapesCount=2)", 1.0},
      {"RANGE::Shape(Index=1)->TextBox(Text=框内文字第二行)", 1.0},
      {"RANGE::Shape(Index=1)->TextBoxFont(FontName=黑体, FontSize=12)", 1.0},
      // Only the quarter for finding the box.
      {"RANGE::Shape(Index=1)->TextBoxFont(FontName=宋体, FontSize=五号)", 0.25},
      {"RANGE::Shape(Index=1)->SetFont(FontName=黑体, FontSize=小四)", 1.0},
      {"RANGE::Shape(Index=1)->SetFont(FontItalic=真)", 0.0},
      {"RANGE::Shape(Index=1)->RANGE::TextRange->SETPARAGRAPH(Alignment=wdAlignParagraphCenter)", 1.0},
      {"RANGE::Shape(Index=1)->RANGE::TextRange->SETPARAGRAPH(Alignment=wdAlignParagraphJustify)", 0.0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(Mark(std::string("&0 OPENFILE textbox.docx\r\n&10 ") + c.line), c.completion, 1e-9) << c.line;
}

// Paragraph numbers are counted behind the title lines: numbers past any
// document's, however large, are not found (and never overflow).
TEST_F(GrivelMarking, ParagraphNumbersPastTheDocumentAreNotFound) {
  const std::string head = "&0 OPENFILE answer.docx\r\n&0 TextFormat(Title, NOSUBTITLE, NOAUTHOR)\r\n&10 ";
  EXPECT_NEAR(Mark(head + "RANGE::TextRange(Title)->SetFont(FontName=黑体)"), 1.0, 1e-9);
  for (const char* numbers : {"2147483647", "0,2147483647", "-2147483648", "99999999999"})
    EXPECT_NEAR(Mark(head + "RANGE::TextRange(SegMent," + numbers + ")->SetFont(FontName=黑体)"), 0.0, 1e-9) << numbers;
}

TEST_F(GrivelMarking, ItemFamilies) {
  struct Case {
    const char* line;
    double completion;
  } cases[] = {
      // Page setup: 1in top margin is 72 pt = 2.54 cm; 74 pt is 2.7 % off.
      {"PageSetup(TopMargin=2.54CM)", 1.0},
      {"PageSetup(TopMargin=74)", 0.0},
      {"页面设置(Orientation=横向, BottomMargin=54, Gutter=1.27CM, HeaderDistance=28.8)", 1.0},
      {"PageSetup(Orientation=纵向, RightMargin=108)", 0.5},
      {"PageSetup(DifferentFirstPageHeaderFooter=真, Width=841.7)", 1.0},
      // Document.
      {"Document(IncludeText=标题一正文, InLineShapesCount=1, ShapesCount=0)", 1.0},
      {"DOC(IncludeText=不在文中, ShapeCount=2)", 0.0},
      // Fonts of text ranges: the title is 黑体, bold, 16 pt (三号).
      {"RANGE::TextRange(SegMent,0)->SetFont(FontName=黑体, FontSize=三号, FontBold=真)", 1.0},
      // "T" is no boolean name: it reads as the number 0, that is false.
      {"RANGE::TextRange(SegMent,0)->SetFont(FontSize=小四, FontITALIC=T)", 0.5},
      {"RANGE::TextRange(Between,斜,体)->Font(FontColor=红色, FontUnderline=wdUnderlineDouble, FontStrikeThrough=True, "
       "FontSuperscript=msoTrue)",
       1.0},
      {"RANGE::TextRange(Between,斜,体)->Font(\"FontColor=RGB:255,0,0\")", 1.0},
      {"RANGE::TextRange(SegMent,2)->Font(FontSize=9, FontShadow=True, FontEmboss=假)", 2.0 / 3},
      // Paragraph formats, including a member read by dispatch id.
      {"RANGE::TextRange(SegMent,1)->SETPARAGRAPH(Alignment=wdAlignParagraphRight, FirstLineIndent=21, "
       "SpaceBefore=6, LineSpacingRule=wdLineSpace1pt5)",
       1.0},
      {"RANGE::TextRange(SegMent,1)->Paragraph(Alignment=1, LeftIndent=12)", 0.0},
      {"RANGE::TextRange(SegMent,0)->Paragraph(Alignment=1, AutoAdjustRightIndent=-1, SpaceAfter=12)", 1.0},
      {"RANGE::TextRange(SegMent,0)->Paragraph(BackgroundPatternColor=自动)", 1.0},
      // Range item: text and formats at once.
      {"RANGE::TextRange(Between,正,斜)->RangeSetting(Text=正文斜)", 1.0},
      {"RANGE::TextRange(SegMent,0)->MarkRange(Text=标题一, 加粗=真, Alignment=2)", 2.0 / 3},
      // A second text that does not occur: the line stays on the document.
      {"RANGE::TextRange(Between,正,不存在)->SetFont(FontBold=F)", 0.0},
      // Tables, cells and borders ("Table Grid" draws every edge).
      {"RANGE::Table(Index=1)->TableText(A1=格11, C2=格23, B1=错)", 2.0 / 3},
      {"RANGE::Table(Index=1)->RANGE::Borders->BorderTop(HasBorder=T, Color=自动)", 1.0},
      {"RANGE::Table(Index=1)->RANGE::TableCell(Addr=B2)->RANGE::Borders->BorderLeft(HasLine=F)", 0.0},
      {"RANGE::Table(Index=1)->RANGE::Borders->BorderDiagonalDown(HasBorder=F, Visible=F)", 1.0},
      {"RANGE::Table(Index=1)->RANGE::TableCell(Addr=B2)->Exist", 1.0},
      {"RANGE::Table(Index=5)->Exist", 0.0},
      {"RANGE::Table(Index=1)->RANGE::TableCell(Addr=D9)->Exist", 0.0},
      // An address that does not parse selects no cell, whatever the item asks.
      {"RANGE::Table(Index=1)->RANGE::TableCell(Addr=第二格)->NotExist", 0.0},
      {"RANGE::Table(Index=1)->RANGE::TableCell(Addr=B2X)->Exist", 0.0},
      {"RANGE::Table(Index=1)->RANGE::Borders->BorderTop(HasBorder=maybe)", 0.0},
      // Inline picture: 1in by 0.5in; a found shape earns a quarter anyway.
      {"RANGE::Picture->Picture(Width=72, Height=36, Format=嵌入型)", 1.0},
      {"RANGE::InlineShape(Index=1)->Picture(Width=100)", 0.25},
      {"RANGE::InlineShape(Width=72)->Exist", 1.0},
      {"RANGE::Shape->Exist", 0.0},
      // Text kept and compared; words the marker does not know.
      {"RANGE::TextRange(SegMent,0)->CompareText", 0.0},
      {"BeginAnd", 0.0},
      {"RANGE::TextRange(SegMent,0)->SetFont(FontSize>=12)", 0.0},
      {"RANGE::Unknown->Exist", 1.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(Completion(c.line), c.completion, 1e-9) << c.line;
}

TEST_F(GrivelMarking, TitleFlagsMoveTheBody) {
  EXPECT_NEAR(Completion("RANGE::TextRange(SegMent,0)->RangeSetting(Text=标题一)"), 1.0, 1e-9);
  EXPECT_NEAR(Mark("&0 OPENFILE answer.docx\r\n&0 TextFormat(Title, NOSUBTITLE, NOAUTHOR)\r\n"
                   "&10 RANGE::TextRange(SegMent,0)->RangeSetting(Text=正文斜体end)\r\n"
                   "&10 RANGE::TextRange(Title)->SetFont(FontBold=True)"),
              2.0, 1e-9);
}

TEST_F(GrivelMarking, SavedTextComparesWithALaterRange) {
  EXPECT_NEAR(Mark("&0 OPENFILE answer.docx\r\n&5 RANGE::TextRange(SegMent,0)->SaveText\r\n"
                   "&5 RANGE::TextRange(Between,标,一)->CompareText"),
              0.5, 1e-9);
}

TEST_F(GrivelMarking, WriteToFileComparesWithTheNamedDocument) {
  EXPECT_NEAR(Completion("RANGE::TextRange(Text)->WriteToFile(copy.docx)"), 1.0, 1e-9);
  EXPECT_NEAR(Completion("RANGE::TextRange(Text)->WriteToFile(other.docx)"), 0.25, 1e-9);
  EXPECT_NEAR(Completion("RANGE::TextRange(Text)->WriteToFile(missing.docx)"), 0.0, 1e-9);
}

TEST_F(GrivelMarking, EngineSumsWithoutCap) {
  EXPECT_NEAR(Mark("&4 OPENFILE answer.docx\r\n&3 Document\r\n&3 PageSetup"), 1.0, 1e-9);
  EXPECT_NEAR(Mark("&5 OPENFILE answer.docx\r\n&5 Document\r\n&5 PageSetup"), 1.5, 1e-9);
  // Without a document: NotExist is met, Exist and PageSetup are not.
  EXPECT_NEAR(Mark("&10 NotExist\r\n&10 Exist\r\n&10 PageSetup"), 1.0, 1e-9);
  EXPECT_TRUE(sink_.boxes().empty());
  EXPECT_EQ(RunningWordProcessor().quitCount, 3);  // one start per marking
}

TEST_F(GrivelMarking, VerboseShowsLineResultsAndUnknownItems) {
  Mark("&0 OPENFILE answer.docx\r\n&10 BeginAnd", true);
  bool unknown = false, result = false;
  for (const auto& box : sink_.boxes()) {
    unknown |= box.title == "错误的阅卷行";
    result |= box.title == "本行成绩";
  }
  EXPECT_TRUE(unknown);
  EXPECT_TRUE(result);
  EXPECT_TRUE(RunningWordProcessor().visible);
}

TEST_F(GrivelMarking, BadInputNeverCrashesNorChangesTheAnswer) {
  const std::string before = velmora::test::ReadFile(folder_ + "/answer.docx");
  // A missing document: later lines that need one give nothing.
  EXPECT_EQ(Mark("&5 OPENFILE absent.docx\r\n&5 PageSetup\r\n&5 RANGE::Document->Exist"), 0.0);
  // A damaged document.
  {
    std::FILE* f = std::fopen((folder_ + "/broken.docx").c_str(), "wb");
    std::fputs("PK\x03\x04 not a package", f);
    std::fclose(f);
  }
  EXPECT_EQ(Mark("&5 OPENFILE broken.docx\r\n&5 Document"), 0.0);
  // An unknown font-size name: the box is shown even when quiet.
  sink_.Clear();
  EXPECT_EQ(Completion("RANGE::TextRange(SegMent,0)->SetFont(FontSize=四号字)"), 0.0);
  ASSERT_EQ(sink_.boxes().size(), 1u);
  EXPECT_EQ(sink_.boxes()[0].text, "不能正确转换字号：四号字");
  // Word not installed; an empty rule text.
  RunningWordProcessor().installed = false;
  EXPECT_EQ(Mark("&10 Exist"), 0.0);
  RunningWordProcessor().installed = true;
  EXPECT_EQ(Mark(""), 0.0);
  EXPECT_EQ(velmora::test::ReadFile(folder_ + "/answer.docx"), before);
}

TEST(WordVocabulary, ValuesOfThePart) {
  wordproc::CWordConstTable colours(2003);
  EXPECT_EQ(colours.ColorValueOf("红色"), 255);
  EXPECT_EQ(colours.ColorValueOf(" RGB:255,0,0 "), 255);
  EXPECT_EQ(colours.ColorValueOf("rgb:255,0,0"), 0);
  EXPECT_TRUE(wordproc::ColorMatches(6, "红色"));
  EXPECT_TRUE(wordproc::ColorMatches(4, "BRIGHTGREEN"));
  EXPECT_FALSE(wordproc::ColorMatches(7, "红色"));
  EXPECT_EQ(wordproc::ParseFontSize("小四"), 12);
  EXPECT_EQ(wordproc::ParseFontSize("10.5"), 10.5);
  EXPECT_NEAR(wordproc::TextSimilarity("abc", "cba"), 1.0, 1e-9);
  EXPECT_NEAR(wordproc::TextSimilarity("abcd", "abc"), 2.0 / 3, 1e-9);
  EXPECT_NEAR(wordproc::TextSimilarity("abc", "abcd"), 0.75, 1e-9);
  EXPECT_NEAR(wordproc::TextSimilarity("中文", "中文字"), 2.0 / 3, 1e-9);
  EXPECT_EQ(wordproc::TextSimilarity("", "a"), 0.0);
  wordproc::CWordValueNames names;
  EXPECT_EQ(names.OrientationOf("landscape"), 1);
  EXPECT_EQ(names.OrientationOf("Landscape "), 1);
  EXPECT_EQ(names.OrientationOf("横向"), 1);
  EXPECT_EQ(names.VerticalAlignmentOf("center"), 1);
  EXPECT_EQ(names.VerticalAlignmentOf("斜"), -1);
  wordproc::CWordConstTable layout(2002), alignments(2005);
  EXPECT_EQ(layout.GetLong("只指定行网格"), 2);
  EXPECT_EQ(alignments.GetLong("wdalignparagraphcenter"), 1);
  EXPECT_EQ(alignments.GetLong("wdAnimationShimmer"), 6);
}

}  // namespace
