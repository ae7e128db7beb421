// Grivel marking documents written by python-docx and LibreOffice
// (tests/peers/office/docx_writer.py, whose values are the expectations
// here): tables of rule lines where every setting of every item family
// holds once and fails once on the same file, the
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
    ASSERT_NO_FATAL_FAILURE(WriteDocx("effects.docx", {"effects"}));
    ASSERT_NO_FATAL_FAILURE(WriteDocx("gutter.docx", {"gutter-top"}));
  }

  static double Mark(const std::string& rules, bool verbose = false) {
    CQbxMarkMsoWord grader;
    grader.m_bVerbose = verbose;
    return grader.Mark(rules.c_str(), folder_.c_str(), nullptr);
  }
  // The line weighted 10 after an unweighted opening: the result is the
  // line's completion.
  static double Completion(const std::string& line, const std::string& file = "answer.docx") {
    return Mark("&0 OPENFILE " + file + "\r\n&10 " + line);
  }
  struct FileCase {
    const char* file;
    const char* line;
    double completion;
  };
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

// LibreOffice's floating shapes: the 6 x 2 cm text box at (2 cm, 0.5 cm)
// from the column and the paragraph, wrapped on both sides (四周型), and
// the 3 x 1.5 cm picture at (1 cm, 3 cm), in front of the text. A found
// shape earns a quarter whatever its settings.
TEST_F(GrivelMarking, FloatingShapes) {
  const FileCase cases[] = {
      {"textbox.docx", "RANGE::Shape(Index=1)->Shape(Left=2CM, Top=0.5CM, Width=6CM, Height=2CM, Type=17, LockAspectRatio=假, "
                       "HorizontalFlip=假, HPosi=wdRelativeHorizontalPositionColumn, "
                       "VPosi=wdRelativeVerticalPositionParagraph, Format=四周型, IncludeText=第二行)",
       1.0},
      {"textbox.docx", "RANGE::Shape(Index=1)->WordShape(Left=1CM, Top=3CM, Width=3CM, Height=1.5CM, Type=13, LockAspectRatio=真, "
                       "HorizontalFlip=真, RelativeHorizontalPosition=wdRelativeHorizontalPositionPage, "
                       "RelativeVerticalPosition=wdRelativeVerticalPositionPage, 版式=紧密型, IncludeText=第三行, "
                       "FontText=框内文字)",
       0.25},
      // Shapes found by their settings, and the floating picture.
      {"textbox.docx", "RANGE::Shape(Type=13)->Shape(Width=3CM, Height=1.5CM)", 1.0},
      {"textbox.docx", "RANGE::Shape(Type=13)->Shape(Format=四周型)", 0.25},
      {"textbox.docx", "RANGE::Shape(Type=1)->Exist", 0.0},
      {"textbox.docx", "RANGE::Shape(Width=3CM)->NotExist", 0.0},
      {"textbox.docx", "RANGE::Picture->Picture(Width=3CM, Left=1CM, Top=3CM)", 1.0},
      {"textbox.docx", "RANGE::Picture->Picture(Width=6CM)", 0.25},
      {"textbox.docx", "RANGE::Shape(Index=2)->TextBoxFont(FontName=黑体)", 0.25},
      {"textbox.docx", "RANGE::Shape(Index=1)->TextBox", 1.0},
      {"answer.docx", "RANGE::Shape(Index=1)->TextBox", 0.0},
      {"textbox.docx", "Document(ShapesCount=2, InLineShapesCount=0, IncludeText=正文段落)", 1.0},
      {"textbox.docx", "Document(ShapesCount=1, InLineShapesCount=1, IncludeText=框内文字)", 0.0},
  };
  for (const FileCase& c : cases)
    EXPECT_NEAR(Completion(c.line, c.file), c.completion, 1e-9) << c.file << ": " << c.line;
}

// python-docx's font effects, paragraph settings and page settings that
// the main document leaves at their defaults (docx_writer.py effects):
// each holds once and fails once on the same file.
TEST_F(GrivelMarking, EffectsAndPageSettings) {
  const FileCase cases[] = {
      // "效果一": 14-point 楷体 in blue, single blue underline, all capitals,
      // engraved, outline, double strike-through, subscript, 150 % wide,
      // raised 3 pt, spaced 2 pt, kerning from 10 pt, shimmering.
      {"effects.docx", "RANGE::TextRange(SegMent,0)->SetFont(FontName=楷体, FontNameAscii=楷体, FontSize=四号, FontColor=蓝色, "
                       "FontUnderline=wdUnderlineSingle, FontUnderlineColor=蓝色, FontAllCaps=真, FontSmallCaps=假, "
                       "FontEngrave=真, FontEmboss=假, FontOutLine=真, FontHidden=假, FontShadow=假, FontStrikeThrough=假, "
                       "FontDoubleStrikeThrough=真, FontSuperscript=假, FontSubscript=真, FontScaling=150, FontPosition=3, "
                       "FontSpacing=2, FontKerning=10, Animation=wdAnimationShimmer, 加粗=假, 倾斜=假)",
       1.0},
      {"effects.docx", "RANGE::TextRange(SegMent,0)->Font(FontName=宋体, FontNameAscii=Times New Roman, FontSize=五号, "
                       "FontColor=自动, FontUnderline=wdUnderlineDouble, FontUnderlineColor=红色, FontAllCaps=假, "
                       "FontSmallCaps=真, FontEngrave=假, FontEmboss=真, FontOutLine=假, FontHidden=真, FontShadow=真, "
                       "FontStrikeThrough=真, FontDoubleStrikeThrough=假, FontSuperscript=真, FontSubscript=假, "
                       "FontScaling=100, FontPosition=0, FontSpacing=0, FontKerning=0, FontAnimation=wdAnimationNone, "
                       "FontBold=真, FontITALIC=真)",
       0.0},
      {"effects.docx", "RANGE::TextRange(SegMent,1)->SetFont(FontHide=真)", 1.0},
      // Its paragraph: distributed, exactly 18 pt, 2 / 1 / 0.5 characters
      // of indent, half a line before (and automatic space before), a line
      // after, right indent not adjusted, 25 % blue on yellow.
      {"effects.docx", "RANGE::TextRange(SegMent,0)->SETPARAGRAPH(Alignment=wdAlignParagraphDistribute, "
                       "LineSpacingRule=wdLineSpaceExactly, LineSpacing=18, CharacterUnitFirstLineIndent=2, "
                       "CharacterUnitLeftIndent=1, CharacterUnitRightIndent=0.5, LineUnitBefore=0.5, LineUnitAfter=1, "
                       "SpaceBeforeAuto=真, SpaceAfterAuto=假, AutoAdjustRightIndent=假, BackgroundPatternColor=黄色, "
                       "ForegroundPatternColor=蓝色, Texture=wdTexture25Percent)",
       1.0},
      {"effects.docx", "RANGE::TextRange(SegMent,0)->设置段落(Alignment=wdAlignParagraphLeft, LineSpacingRule=wdLineSpaceSingle, "
                       "LineSpacing=12, CharacterUnitFirstLineIndent=0, CharacterUnitLeftIndent=2, "
                       "CharacterUnitRightIndent=1, LineUnitBefore=1, LineUnitAfter=0, SpaceBeforeAuto=假, "
                       "SpaceAfterAuto=真, AutoAdjustRightIndent=真, BackgroundPatternColor=自动, "
                       "ForegroundPatternColor=自动, Texture=wdTexture75Percent)",
       0.0},
      {"effects.docx", "RANGE::TextRange(SegMent,0)->RangeSetting(Text=效果一, 颜色=蓝色, Texture=250, Alignment=4)", 1.0},
      {"effects.docx", "RANGE::TextRange(SegMent,0)->MarkRange(Text=效果, FontColor=2, BackgroundPatternColor=蓝色, Alignment=3)",
       0.0},
      // The Letter page: text centred vertically, a line grid, the gutter
      // on the right.
      {"effects.docx", "PageSetup(VerticalAlignment=center, LayoutMode=只指定行网格, GutterPos=wdGutterPosRight, Height=792)", 1.0},
      {"answer.docx", "PageSetup(VerticalAlignment=center, LayoutMode=只指定行网格, GutterPos=wdGutterPosRight, Height=792)", 0.0},
      {"answer.docx", "PageSetup(垂直对齐=top, LayoutMode=wdLayoutModeDefault, GutterPos=wdGutterPosLeft, 高度=595.45)", 1.0},
      {"effects.docx", "Document(Text=效果一隐藏文字)", 1.0},
      {"effects.docx", "Document(Text=效果一)", 0.0},
  };
  for (const FileCase& c : cases)
    EXPECT_NEAR(Completion(c.line, c.file), c.completion, 1e-9) << c.file << ": " << c.line;
}

// LibreOffice's A4 page with its 1 cm gutter at the top (装订线位置 上):
// the file says so in its settings (<w:gutterAtTop/>), its section keeps
// 2 cm margins and no grid. The gutter takes no room across the page: 17 cm
// (481.9 pt) over the 12-point text is 40 characters to a line.
TEST_F(GrivelMarking, GutterAtTheTop) {
  const FileCase cases[] = {
      {"gutter.docx", "PageSetup(GutterPos=wdGutterPosTop, Gutter=1CM, TopMargin=2CM, LeftMargin=2CM)", 1.0},
      {"gutter.docx", "PageSetup(GutterPos=wdGutterPosLeft)", 0.0},
      {"gutter.docx", "PageSetup(GutterPos=wdGutterPosRight)", 0.0},
      {"gutter.docx", "PageSetup(CharsLine=40)", 1.0},
      // A gutter on the right stays there; none given is on the left.
      {"effects.docx", "PageSetup(GutterPos=wdGutterPosTop)", 0.0},
      {"answer.docx", "PageSetup(GutterPos=wdGutterPosTop)", 0.0},
  };
  for (const FileCase& c : cases)
    EXPECT_NEAR(Completion(c.line, c.file), c.completion, 1e-9) << c.file << ": " << c.line;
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
      // 607.7 pt of text width (841.7 less 90, 108 and the 36-pt gutter)
      // over 11-point characters: 55 to a line.
      {"PageSetup(LeftMargin=90, FooterDistance=21.6, 页脚距边界=0.76CM, CharsLine=55)", 1.0},
      {"PageSetup(BottomMargin=72, LeftMargin=72, RightMargin=90, HeaderDistance=36, FooterDistance=36, Gutter=0, Width=595.45, "
       "Height=841.7, CharsLine=39, DifferentFirstPageHeaderFooter=假, 页面方向=纵向)",
       0.0},
      // Document.
      {"Document(IncludeText=标题一正文, InLineShapesCount=1, ShapesCount=0)", 1.0},
      {"DOC(IncludeText=不在文中, ShapeCount=2, InLineShapeCount=0)", 0.0},
      // Fonts of text ranges: the title is 黑体, bold, 16 pt (三号).
      {"RANGE::TextRange(SegMent,0)->SetFont(FontName=黑体, FontSize=三号, FontBold=真)", 1.0},
      // "T" is no boolean name: it reads as the number 0, that is false.
      {"RANGE::TextRange(SegMent,0)->SetFont(FontSize=小四, FontITALIC=T)", 0.5},
      {"RANGE::TextRange(Between,斜,体)->Font(FontColor=红色, FontUnderline=wdUnderlineDouble, FontStrikeThrough=True, "
       "FontSuperscript=msoTrue)",
       1.0},
      {"RANGE::TextRange(Between,斜,体)->Font(\"FontColor=RGB:255,0,0\")", 1.0},
      {"RANGE::TextRange(SegMent,2)->Font(FontSize=9, FontShadow=True, FontEmboss=假)", 2.0 / 3},
      {"RANGE::TextRange(SegMent,0)->SetFont(FontName=宋体, FontBold=假)", 0.0},
      {"RANGE::TextRange(Between,斜,体)->SetFont(FontITALIC=真, 倾斜=真, FontSmallCaps=假)", 1.0},
      {"RANGE::TextRange(Between,e,d)->SetFont(FontSmallCaps=真, 倾斜=假)", 1.0},
      // Paragraph formats, including a member read by dispatch id.
      {"RANGE::TextRange(SegMent,1)->SETPARAGRAPH(Alignment=wdAlignParagraphRight, FirstLineIndent=21, "
       "SpaceBefore=6, LineSpacingRule=wdLineSpace1pt5)",
       1.0},
      {"RANGE::TextRange(SegMent,1)->Paragraph(Alignment=1, LeftIndent=12)", 0.0},
      {"RANGE::TextRange(SegMent,1)->Paragraph(LeftIndent=10, RightIndent=5)", 1.0},
      {"RANGE::TextRange(SegMent,1)->Paragraph(RightIndent=10, FirstLineIndent=10, SpaceBefore=12, LineSpacingRule=0)", 0.0},
      {"RANGE::TextRange(SegMent,0)->Paragraph(SpaceAfter=6, AutoAdjustRightIndent=0)", 0.0},
      {"RANGE::TextRange(SegMent,0)->Paragraph(Alignment=1, AutoAdjustRightIndent=-1, SpaceAfter=12)", 1.0},
      {"RANGE::TextRange(SegMent,0)->Paragraph(BackgroundPatternColor=自动)", 1.0},
      // Range item: text and formats at once.
      {"RANGE::TextRange(Between,正,斜)->RangeSetting(Text=正文斜)", 1.0},
      {"RANGE::TextRange(SegMent,0)->MarkRange(Text=标题一, 加粗=真, Alignment=2)", 2.0 / 3},
      {"RANGE::TextRange(SegMent,0)->MarkRange(Text=标题二)", 0.0},
      // Text that does not occur designates nothing.
      {"RANGE::TextRange(Between,正,不存在)->SetFont(FontBold=F)", 0.0},
      {"RANGE::TextRange(Between,不,在)->NotExist", 1.0},
      {"RANGE::TextRange(Between,不,在)->Exist", 0.0},
      {"RANGE::TextRange(Between,正,斜)->删除", 0.0},
      {"RANGE::TextRange(Between,正,斜)->Exist", 1.0},
      // Tables, cells and borders ("Table Grid" draws every edge).
      {"RANGE::Table(Index=1)->TableText(A1=格11, C2=格23, B1=错)", 2.0 / 3},
      {"RANGE::Table(Index=1)->RANGE::Borders->BorderTop(HasBorder=T, Color=自动)", 1.0},
      {"RANGE::Table(Index=1)->RANGE::TableCell(Addr=B2)->RANGE::Borders->BorderLeft(HasLine=F)", 0.0},
      {"RANGE::Table(Index=1)->RANGE::Borders->BorderDiagonalDown(HasBorder=F, Visible=F)", 1.0},
      {"RANGE::Table(Index=1)->RANGE::Borders->BorderDiagonalUp(HasBorder=T, Visible=真)", 0.0},
      {"RANGE::Table(Index=1)->RANGE::Borders->BorderTop(Color=红色, Visible=假, HasBorder=F)", 0.0},
      {"RANGE::Table(Index=1)->RANGE::Borders->BorderBottom(HasBorder=T, Visible=真)", 1.0},
      {"RANGE::Table(Index=1)->RANGE::Borders->BorderRight(HasLine=T)", 1.0},
      {"RANGE::Table(Index=1)->RANGE::Borders->BorderHorizontal(HasLine=T)", 1.0},
      {"RANGE::Table(Index=1)->RANGE::Borders->BorderVertical(HasLine=T, 颜色=自动)", 1.0},
      {"RANGE::Table(Index=1)->RANGE::TableCell(Addr=B2)->RANGE::Borders->BorderLeft(HasLine=T)", 1.0},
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
      {"RANGE::InlineShape(Width=100)->Exist", 0.0},
      {"RANGE::InlineShape(Index=1)->Picture(Type=3, LockAspectRatio=真, Height=36)", 1.0},
      {"RANGE::InlineShape(Index=1)->Picture(Type=1, LockAspectRatio=假, Height=72, 版式=四周型)", 0.25},
      // The picture's own paragraph: python-docx leaves it left-aligned.
      {"RANGE::InlineShape(Index=1)->RANGE::TextRange->SETPARAGRAPH(Alignment=wdAlignParagraphLeft)", 1.0},
      {"RANGE::InlineShape(Index=1)->RANGE::TextRange->SETPARAGRAPH(Alignment=wdAlignParagraphCenter)", 0.0},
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
  EXPECT_NEAR(Mark("&0 OPENFILE answer.docx\r\n&5 RANGE::TextRange(SegMent,0)->SaveText\r\n"
                   "&5 RANGE::TextRange(SegMent,1)->IsText"),
              0.0, 1e-9);
}

// An opened file, and the heading flags that move the body's paragraphs.
TEST_F(GrivelMarking, OpenedFileAndHeadingFlags) {
  struct Case {
    const char* rules;
    double mark;
  } cases[] = {
      {"&10 OPENFILE answer.docx", 1.0},
      {"&10 OPENFILE absent.docx", 0.0},
      {"&0 OPENFILE answer.docx\r\n&0 TextFormat(Title)\r\n&10 RANGE::TextRange(Title)->Exist", 1.0},
      {"&0 OPENFILE answer.docx\r\n&0 正文格式(NoTitle)\r\n&10 RANGE::TextRange(Title)->Exist", 0.0},
      // Word's Dump line shows the range and earns its whole weight (the
      // other graders' Dump earns nothing), with or without a document.
      {"&0 OPENFILE answer.docx\r\n&10 RANGE::TextRange(SegMent,0)->Dump", 1.0},
      {"&0 OPENFILE answer.docx\r\n&5 dump", 0.5},
      {"&10 Dump", 1.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(Mark(c.rules), c.mark, 1e-9) << c.rules;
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
