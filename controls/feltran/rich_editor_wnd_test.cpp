// The editor window: layout, toolbar commands, gap marks, indents, the
// superscript arithmetic, the ruler's drawing and tab dragging, pictures,
// and state set before the window exists.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QMenu>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <filesystem>

#include "controls/feltran/editor_ruler.h"
#include "controls/feltran/editor_testutil.h"
#include "controls/feltran/format_toolbar.h"
#include "controls/feltran/rich_editor_wnd.h"
#include "controls/feltran/rtf_testutil.h"
#include "controls/feltran/ruler_math.h"
#include "platform/ui/ui.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/temp_root.h"

namespace {

// Drives a rich text editor window through toolbar commands, mouse events and scripted dialogs,
// and reads the outcome back from the text cursor, the child widgets and the RTF. The fixture
// gives each of its tests a fresh 400 by 300 window; the test of early state builds its own,
// because its flags have to be set before CreateEditor runs. The ruler's arithmetic is also tested
// as plain functions, without a window. This constant is initialised before the tests run, so a Qt
// application exists by the time a widget is constructed.
static const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);

using feltran::CRichEditorWnd;
using feltran::test::U;
namespace fs = std::filesystem;

class Editor : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes gtest leave out the test body, which would otherwise use the
    // child widgets of a window that was not created.
    ASSERT_TRUE(editor_.CreateEditor(QRect(0, 0, 400, 300)));
    editor_.show();
  }
  // QTextCursor::charFormat() gives the format of the character just before the cursor position,
  // or of the one after it at the start of a block. It stands for one character at the cursor, not
  // for a check of the whole selection.
  QTextCharFormat SelectionFormat() { return editor_.edit()->textCursor().charFormat(); }
  void SelectAll() { editor_.SelectRange(0, -1); }

  CRichEditorWnd editor_;
};

// The parts are stacked from the top: 28 pixels of toolbar, 26 of ruler, and the rest for the
// text, so 300 - 28 - 26 = 246. Hiding a part moves everything below it up and gives its height to
// the text.
TEST_F(Editor, LayoutWithToolbarAndRulerShownOrHidden) {
  EXPECT_EQ(editor_.toolbar()->geometry(), QRect(0, 0, 400, 28));
  EXPECT_EQ(editor_.ruler()->geometry(), QRect(0, 28, 400, 26));
  EXPECT_EQ(editor_.edit()->geometry(), QRect(0, 54, 400, 246));
  editor_.ShowRuler(false);
  EXPECT_EQ(editor_.edit()->geometry(), QRect(0, 28, 400, 272));
  editor_.ShowToolbar(false);
  EXPECT_EQ(editor_.edit()->geometry(), QRect(0, 0, 400, 300));
  // The toolbar is still hidden here, so the ruler has to come back at y 0 and not at its earlier
  // y 28.
  editor_.ShowRuler(true);
  EXPECT_EQ(editor_.ruler()->geometry(), QRect(0, 0, 400, 26));
  EXPECT_EQ(editor_.edit()->geometry(), QRect(0, 26, 400, 274));
}

TEST(EditorState, FlagsSetBeforeCreationApplyAtCreation) {
  CRichEditorWnd editor;
  editor.ShowToolbar(false);
  editor.ShowRuler(false);
  editor.SetReadOnly(true);
  // The getter has to answer before the edit widget exists, so the flag cannot be kept in that
  // widget alone.
  EXPECT_TRUE(editor.GetReadOnly());
  ASSERT_TRUE(editor.CreateEditor(QRect(0, 0, 300, 200)));
  // Children of a window that is not shown report isVisible() as false, so without this call the
  // two visibility checks below would pass whatever the flags did.
  editor.show();
  EXPECT_TRUE(editor.edit()->isReadOnly());
  EXPECT_FALSE(editor.toolbar()->isVisible());
  EXPECT_FALSE(editor.ruler()->isVisible());
  EXPECT_EQ(editor.edit()->geometry(), QRect(0, 0, 300, 200));
}

TEST_F(Editor, DefaultsAndTheSizeBox) {
  EXPECT_EQ(SelectionFormat().fontPointSize(), 12);
  EXPECT_EQ(editor_.ParagraphTabsTwips(), feltran::ruler::DefaultTabsTwips());
  // 640 × 96 / 1440 = 42.67, which rounds to 43.
  EXPECT_EQ(editor_.tabStopsPixels().front(), 43);  // 640 twips at 96 pixels per inch
  QComboBox* box = editor_.toolbar()->sizeBox();
  QStringList sizes;
  for (int i = 0; i < box->count(); ++i) sizes << box->itemText(i);
  EXPECT_EQ(sizes, QStringList({"10", "11", "12", "14", "16", "18", "20", "22", "24"}));
  // A size the box does not list leaves it as it was.
  editor_.toolbar()->ShowSize(16);
  editor_.toolbar()->ShowSize(13);
  EXPECT_EQ(box->currentText(), "16");
}

TEST_F(Editor, EffectsAlignmentAndBullets) {
  editor_.SetPlainText("abc def");
  SelectAll();
  editor_.OnCommand(CRichEditorWnd::kCmdBold);
  editor_.OnCommand(CRichEditorWnd::kCmdItalic);
  editor_.OnCommand(CRichEditorWnd::kCmdUnderline);
  EXPECT_TRUE(SelectionFormat().font().bold());
  EXPECT_TRUE(SelectionFormat().fontItalic());
  EXPECT_TRUE(SelectionFormat().fontUnderline());
  EXPECT_TRUE(editor_.toolbar()->IsPressed(CRichEditorWnd::kCmdBold));
  // The second bold command switches bold off again, while italic stays on for the RTF check at
  // the end.
  editor_.OnCommand(CRichEditorWnd::kCmdBold);
  EXPECT_FALSE(SelectionFormat().font().bold());
  editor_.OnCommand(CRichEditorWnd::kCmdAlignCenter);
  // The alignment is a set of flags that may hold a vertical part as well, hence the bit test
  // instead of a comparison.
  EXPECT_TRUE(editor_.edit()->textCursor().blockFormat().alignment() & Qt::AlignHCenter);
  EXPECT_TRUE(editor_.toolbar()->IsPressed(CRichEditorWnd::kCmdAlignCenter));
  EXPECT_FALSE(editor_.toolbar()->IsPressed(CRichEditorWnd::kCmdAlignLeft));
  editor_.OnCommand(CRichEditorWnd::kCmdBullets);
  EXPECT_NE(editor_.edit()->textCursor().currentList(), nullptr);
  editor_.OnCommand(CRichEditorWnd::kCmdBullets);
  EXPECT_EQ(editor_.edit()->textCursor().currentList(), nullptr);
  // The RTF carries what was set.
  auto doc = feltran::test::Load(editor_.GetRtfText());
  EXPECT_TRUE(feltran::test::FormatAt(*doc, 0).fontItalic());
  EXPECT_TRUE(doc->begin().blockFormat().alignment() & Qt::AlignHCenter);
}

TEST_F(Editor, IndentAndOutdentFollowTheTabStops) {
  editor_.SetPlainText("paragraph");
  // Where the first line starts, in twips: at 96 pixels per inch one pixel is 1440 / 96 = 15
  // twips. The margins must keep their fractions for this to work, since 640 twips are 42.67
  // pixels and a margin rounded to 43 would come out as 645. lround takes away the floating-point
  // remainder.
  const auto startIndent = [&] {
    const QTextBlockFormat f = editor_.edit()->textCursor().blockFormat();
    return int(std::lround((f.leftMargin() + f.textIndent()) * 15));
  };
  // The text from SetPlainText keeps the default tab stops.
  ASSERT_EQ(editor_.ParagraphTabsTwips().size(), 32u);
  editor_.OnCommand(CRichEditorWnd::kCmdIndent);
  EXPECT_EQ(startIndent(), 640);
  editor_.OnCommand(CRichEditorWnd::kCmdIndent);
  EXPECT_EQ(startIndent(), 1280);
  editor_.OnCommand(CRichEditorWnd::kCmdOutdent);
  EXPECT_EQ(startIndent(), 640);
  editor_.OnCommand(CRichEditorWnd::kCmdOutdent);
  EXPECT_EQ(startIndent(), 0);
  // One outdent more than there were indents: the start stays at 0 and does not become negative.
  editor_.OnCommand(CRichEditorWnd::kCmdOutdent);
  EXPECT_EQ(startIndent(), 0);
}

TEST_F(Editor, SuperscriptArithmeticFromTheToolbarSize) {
  editor_.SetPlainText("x2");
  // Selects just the "2", so the commands below change one character.
  editor_.SelectRange(1, 2);
  QComboBox* box = editor_.toolbar()->sizeBox();
  box->setCurrentIndex(box->findText("16"));
  // Setting the index from code does not make QComboBox emit activated, which is its signal for a
  // choice by the user. The test sends it by hand to stand for that choice.
  emit box->activated(box->currentIndex());
  EXPECT_EQ(SelectionFormat().fontPointSize(), 16);
  editor_.OnCommand(CRichEditorWnd::kCmdSuperscript);
  // 16 points are 320 twips. The superscript gets 240, three quarters of that, and is raised by
  // 128, two fifths of it.
  EXPECT_EQ(SelectionFormat().fontPointSize() * 20, 240);
  EXPECT_EQ(SelectionFormat().intProperty(feltran::rtf::kOffsetProperty), 128);
  EXPECT_EQ(SelectionFormat().verticalAlignment(), QTextCharFormat::AlignSuperScript);
  editor_.OnCommand(CRichEditorWnd::kCmdSubscript);  // releases superscript
  EXPECT_FALSE(editor_.toolbar()->IsPressed(CRichEditorWnd::kCmdSuperscript));
  // The offset comes from the full size, not from the superscript's reduced one: a tenth of 320 is
  // 32, whereas a tenth of 240 would give 24.
  EXPECT_EQ(SelectionFormat().intProperty(feltran::rtf::kOffsetProperty), -32);
  EXPECT_EQ(SelectionFormat().verticalAlignment(), QTextCharFormat::AlignSubScript);
  editor_.OnCommand(CRichEditorWnd::kCmdSubscript);
  // Repeating the active command releases it and brings back the full 320 twips, so the reduction
  // must not add up over several commands.
  EXPECT_EQ(SelectionFormat().fontPointSize() * 20, 320);
  EXPECT_EQ(SelectionFormat().intProperty(feltran::rtf::kOffsetProperty), 0);
  EXPECT_EQ(SelectionFormat().verticalAlignment(), QTextCharFormat::AlignNormal);
}

TEST_F(Editor, FontAndColourDialogs) {
  feltran::test::ScriptedDialogs dialogs;
  editor_.SetPlainText("text");
  SelectAll();
  editor_.OnCommand(CRichEditorWnd::kCmdBold);
  feltran::FontChoice normal;
  normal.face = "DejaVu Sans";
  normal.pointSizeTenths = 180;
  normal.weight = 400;
  // Answers are queued before the command that opens the dialog. What the dialog was opened with
  // is read afterwards from lastFontInitial, here bold as weight 700 and 12 points as 120 tenths.
  dialogs.fonts.push_back(normal);
  editor_.OnCommand(CRichEditorWnd::kCmdFont);
  EXPECT_EQ(dialogs.lastFontInitial.weight, 700);
  EXPECT_EQ(dialogs.lastFontInitial.pointSizeTenths, 120);
  EXPECT_EQ(SelectionFormat().fontPointSize(), 18);
  EXPECT_TRUE(SelectionFormat().font().bold());  // a normal weight removes nothing
  // An empty optional plays the cancelled dialog, after which the size has to stay at 18.
  dialogs.fonts.push_back(std::nullopt);
  editor_.OnCommand(CRichEditorWnd::kCmdFont);
  EXPECT_EQ(SelectionFormat().fontPointSize(), 18);
  dialogs.colours.push_back(QColor(0, 128, 0));
  editor_.OnCommand(CRichEditorWnd::kCmdTextColor);
  EXPECT_EQ(dialogs.lastColourInitial, QColor(Qt::black));
  EXPECT_EQ(SelectionFormat().foreground().color(), QColor(0, 128, 0));
  dialogs.colours.push_back(std::nullopt);
  editor_.OnCommand(CRichEditorWnd::kCmdTextColor);
  EXPECT_EQ(SelectionFormat().foreground().color(), QColor(0, 128, 0));
}

TEST_F(Editor, RightClickMarksOnlyWhenReadOnly) {
  editor_.SetPlainText("one (A) two");
  editor_.SelectRange(4, 7);
  QWidget* viewport = editor_.edit()->viewport();
  QTest::mouseClick(viewport, Qt::RightButton, {}, QPoint(20, 10));
  // While the text can be edited, the right click must not build the Mark menu, even with a
  // selection.
  EXPECT_EQ(editor_.lastMenu(), nullptr);
  editor_.SetReadOnly(true);
  editor_.SelectRange(4, 7);
  QTest::mouseClick(viewport, Qt::RightButton, {}, QPoint(20, 10));
  // Fatal, because the lines below dereference the menu.
  ASSERT_NE(editor_.lastMenu(), nullptr);
  const auto actions = editor_.lastMenu()->actions();
  ASSERT_EQ(actions.size(), 2);
  EXPECT_EQ(actions[0]->text(), "Mark");
  EXPECT_EQ(actions[1]->text(), "Remove Mark");
  // Positions 4 to 7 hold "(A)" in "one (A) two". The actions are triggered directly, so the
  // selection must be in place before they run.
  editor_.SelectRange(4, 7);
  actions[0]->trigger();
  EXPECT_TRUE(SelectionFormat().fontUnderline());
  EXPECT_EQ(SelectionFormat().foreground().color(), QColor(255, 0, 0));
  actions[1]->trigger();
  EXPECT_FALSE(SelectionFormat().fontUnderline());
  // An unset foreground brush reads as black too, so this holds whether the colour is set to black
  // or cleared.
  EXPECT_EQ(SelectionFormat().foreground().color(), QColor(0, 0, 0));
}

TEST(RulerMath, ConversionsAndScaleAt96PixelsPerInch) {
  EXPECT_EQ(feltran::ruler::TwipsToPixels(640, 96), 43);
  // 113 pixels × 15 twips = 1695, the value the drag test further down expects as well.
  EXPECT_EQ(feltran::ruler::PixelsToTwips(113, 96), 1695);
  EXPECT_EQ(feltran::ruler::TwipsToPixels(1440, 120), 120);
  const auto s = feltran::ruler::Layout(400, 26, 10, 0, 96, {43, 85, 500});
  // 96 / 2.54 = 37.8 pixels per centimetre, rounded to 38. The ticks stand half of that apart, 19
  // pixels, starting from the left margin of 10.
  EXPECT_EQ(s.centimetre, 38);
  EXPECT_EQ(s.boxTop, 3);
  EXPECT_EQ(s.boxBottom, 21);
  EXPECT_EQ(s.mid, 12);
  ASSERT_GE(s.ticks.size(), 3u);
  EXPECT_EQ(s.ticks[0], 10 + 19);
  EXPECT_EQ(s.ticks[1] - s.ticks[0], 19);
  EXPECT_EQ(s.numbers[0], 10 + 38);
  EXPECT_EQ(s.numbers[1], 10 + 76);
  EXPECT_EQ(s.tabMarks, std::vector<int>({53, 95}));  // 500 is past the box
  // Scrolled by 50: everything 50 pixels to the left, marks left of the box gone.
  const auto scrolled = feltran::ruler::Layout(400, 26, 10, 50, 96, {43, 85});
  EXPECT_EQ(scrolled.numbers[0], 10 + 38 - 50);
  // 43 + 10 - 50 = 3 lies left of the box and is dropped, while 85 + 10 - 50 = 45 stays.
  EXPECT_EQ(scrolled.tabMarks, std::vector<int>({45}));
}

TEST(RulerMath, TabDragLimitsAndDrop) {
  feltran::ruler::TabDrag drag;
  const std::vector<int> tabs{43, 85, 128};
  // With a margin of 10 the marks stand at 53, 95 and 138, so a press at 200 takes hold of none.
  // The move that follows must not start a drag by itself.
  EXPECT_FALSE(drag.Press(tabs, 10, 0, 200, 17));  // away from any mark
  drag.Move(tabs, 10, 0, 400, 250);
  EXPECT_FALSE(drag.active());
  ASSERT_TRUE(drag.Press(tabs, 10, 0, 95, 17));  // the mark of 85 at x 95
  EXPECT_EQ(drag.index(), 1);
  EXPECT_EQ(drag.guideX(), 95);
  drag.Move(tabs, 10, 0, 400, 300);  // no closer than 3 pixels to the next tab
  EXPECT_EQ(drag.guideX(), 128 + 10 - 3);
  drag.Move(tabs, 10, 0, 400, 0);
  EXPECT_EQ(drag.guideX(), 43 + 10 + 3);
  drag.Move(tabs, 10, 0, 400, 123);
  // Release gives the position measured from the margin, as the tab list holds it: 123 - 10 = 113.
  EXPECT_EQ(drag.Release(10, 0), 113);
  EXPECT_FALSE(drag.active());
  // The last tab stops 5 pixels before the right edge.
  ASSERT_TRUE(drag.Press(tabs, 10, 0, 138, 18));
  drag.Move(tabs, 10, 0, 400, 1000);
  EXPECT_EQ(drag.guideX(), 395);
}

TEST_F(Editor, DraggingATabOnTheRulerStoresTwips) {
  editor_.SetPlainText("a\tb");
  const int margin = editor_.margin();
  const int x = margin + 85;  // the second default tab (1280 twips = 85 pixels)
  QTest::mousePress(editor_.ruler(), Qt::LeftButton, {}, QPoint(x, 17));
  ASSERT_TRUE(editor_.drag().active());
  QTest::mouseMove(editor_.ruler(), QPoint(margin + 113, 17));
  QTest::mouseRelease(editor_.ruler(), Qt::LeftButton, {}, QPoint(margin + 113, 17));
  // The dropped 113 pixels are stored as 113 × 15 = 1695 twips, and converting them back for the
  // ruler must give 113 again.
  EXPECT_EQ(editor_.ParagraphTabsTwips()[1], 1695);
  EXPECT_EQ(editor_.ruler()->tabStops()[1], 113);
}

TEST_F(Editor, RulerDrawsTicksNumbersAndTabMarks) {
  const QImage image = editor_.ruler()->grab().toImage();
  const int margin = editor_.margin();
  // A brightness limit instead of an exact colour, so the check does not depend on the precise
  // shade of the pen.
  const auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 100; };
  EXPECT_TRUE(dark(margin + 19, 12));   // the first half-centimetre tick
  // x 10 lies between the margin and the first tick at 19. It must be light, or the dark checks
  // would also pass on a ruler painted dark all over.
  EXPECT_FALSE(dark(margin + 10, 12));
  EXPECT_TRUE(dark(margin + 43, 17));   // the first tab mark's bar
  EXPECT_TRUE(dark(margin + 43, 20));   // and its stem
}

TEST_F(Editor, PicturesFromFiles) {
  velmora::test::TempRoot root;
  feltran::test::ScriptedDialogs dialogs;
  QImage image(6, 4, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  image.setPixelColor(1, 1, QColor(255, 0, 0));
  const fs::path gif = root.root() / "clear.gif", bmp = root.root() / "p.bmp", jpg = root.root() / "p.jpg";
  // Qt writes no GIF: a 1 × 1 GIF whose one pixel is transparent.
  velmora::test::WriteFile(gif, std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff"
                                            "!\xf9\x04\x01\x00\x00\x01\x00,\x00\x00\x00\x00\x01\x00\x01\x00"
                                            "\x00\x02\x02D\x01\x00;",
                                            43));
  image.convertToFormat(QImage::Format_RGB32).save(QString::fromStdString(bmp.string()), "BMP");
  image.convertToFormat(QImage::Format_RGB32).save(QString::fromStdString(jpg.string()), "JPEG");
  for (const fs::path& file : {gif, bmp, jpg}) dialogs.pictureFiles.push_back(file.string());
  // Each command takes the next queued file, so the pictures stand in the document as GIF, BMP,
  // JPEG. The JPEG is just counted, since lossy compression need not keep a single red pixel
  // exact.
  for (int i = 0; i < 3; ++i) editor_.OnCommand(CRichEditorWnd::kCmdInsertPicture);
  const auto images = feltran::test::Images(*editor_.edit()->document());
  ASSERT_EQ(images.size(), 3u);
  const QImage first = feltran::test::ImageOf(*editor_.edit()->document(), images[0]);
  EXPECT_EQ(first.size(), QSize(1, 1));
  EXPECT_EQ(first.pixelColor(0, 0), QColor(0, 0, 0));  // transparent GIF on black
  const QImage second = feltran::test::ImageOf(*editor_.edit()->document(), images[1]);
  EXPECT_EQ(second.size(), QSize(6, 4));
  EXPECT_EQ(second.pixelColor(1, 1), QColor(255, 0, 0));
  // A file that is no picture: the message, and nothing changes.
  const fs::path bad = root.root() / "bad.gif";
  velmora::test::WriteFile(bad, "not a picture");
  // Empties the message sink first, so that the one box counted below comes from this command.
  platform::ui::DefaultSink().Clear();
  // Taken with the three good pictures in place. It serves twice: to show that the failed insert
  // changed nothing, and as input for the round trip.
  const std::string before = editor_.GetRtfText();
  dialogs.pictureFiles.push_back(bad.string());
  editor_.OnCommand(CRichEditorWnd::kCmdInsertPicture);
  ASSERT_EQ(platform::ui::DefaultSink().boxes().size(), 1u);
  EXPECT_EQ(platform::ui::DefaultSink().boxes()[0].text, "Could not load image.");
  EXPECT_EQ(editor_.GetRtfText(), before);
  // The picture survives the RTF round trip as PNG.
  auto doc = feltran::test::Load(before);
  EXPECT_EQ(feltran::test::Images(*doc).size(), 3u);
}

}  // namespace
