// The small controls on the offscreen platform: progress bar, edits and
// their filters, icon buttons, pictures, palette bitmaps and shaded
// buttons, and the segment display.
#include <QInputMethodEvent>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include "client/examscreen/widgets/bezier_fit.h"
#include "client/examscreen/widgets/gradient_progress.h"
#include "client/examscreen/widgets/hl_btn_st.h"
#include "client/examscreen/widgets/hl_pic_show.h"
#include "client/examscreen/widgets/palette_dib.h"
#include "client/examscreen/widgets/segment_display.h"
#include "client/examscreen/widgets/shade_button.h"
#include "client/examscreen/widgets/toggle_icon_button.h"
#include "client/examscreen/widgets/transparent_edit.h"
#include "platform/qt/message_bus.h"
#include "tests/testkit/qt_app.h"

namespace examscreen {
namespace {

// Checks the controls by driving them with synthetic keys, clicks and text, then comparing exact
// text, pixels, palette bytes or segment masks with worked-out values. Painting controls are
// rendered into an image at a chosen size, so those checks need no window; tests of focus, icons
// and typing show the widget first. Small helpers turn pixels, pixmaps and cell lists into values
// that compare directly. The expected colours rest on the system colours the document's platform
// layer returns, such as a button shadow of 128 grey. The initialiser below runs before any test
// body, so the offscreen screen is chosen before the first widget is built.
const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);

// Types a character that has no key of its own (as an input method or a
// keyboard layout delivers it).
void TypeCharacter(QWidget* widget, const QString& text) {
  // Key code 0 leaves the text as the only thing the widget can judge by. sendEvent delivers at
  // once, so the caller may check the result straight after.
  QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
  QCoreApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, text);
  QCoreApplication::sendEvent(widget, &release);
}

// A QImage pixel holds red above blue while a COLORREF holds blue above red, so the value goes
// through QColor before it can be compared with RGB().
COLORREF At(const QImage& image, int x, int y) { return FromQColor(QColor(image.pixel(x, y))); }

TEST(GradientProgressTest, ColoursDeriveFromPureBlue) {
  CGradientProgress bar;
  const auto& c = bar.colours();
  EXPECT_EQ(c.base, RGB(0, 0, 255));
  // Each step moves a channel by 51, a fifth of 255. Blue is already at 255 and would become 306,
  // so only red and green rise: 51, 102, 153.
  EXPECT_EQ(c.light1, RGB(51, 51, 255));
  EXPECT_EQ(c.light2, RGB(102, 102, 255));
  EXPECT_EQ(c.light3, RGB(153, 153, 255));
  // Darkening works the other way: blue falls from 255 to 204 and then 153, while red and green
  // would go below 0 and stay there.
  EXPECT_EQ(c.dark1, RGB(0, 0, 204));
  EXPECT_EQ(c.dark2, RGB(0, 0, 153));
  // Shadow 2 is halfway between the button shadow (128) and the dark
  // shadow (64).
  EXPECT_EQ(c.shadow2, RGB(96, 96, 96));
  EXPECT_EQ(c.shadow3, RGB(128, 128, 128));
  // Channels that would leave the byte stay as they are.
  EXPECT_EQ(CGradientProgress::Lighten(RGB(210, 204, 10)), RGB(210, 255, 61));
  // 50 - 51 would be -1, so red stays 50; 51 - 51 is exactly 0 and is taken; 200 - 51 is 149.
  // Likewise above, 210 + 51 is 261 and is refused while 204 + 51 just reaches 255.
  EXPECT_EQ(CGradientProgress::Darken(RGB(50, 51, 200)), RGB(50, 0, 149));
}

TEST(GradientProgressTest, PaintsTheBevelledBar) {
  CGradientProgress bar;
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // The lower limit is not zero on purpose: position 60 is (60 - 10) / (110 - 10), one half, so a
  // bar that forgot to subtract the lower limit would end in the wrong column.
  bar.SetRange(10, 110);
  bar.SetPos(10);
  QImage empty = bar.Render(QSize(100, 20));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 100; ++x) ASSERT_EQ(At(empty, x, y), face) << x << "," << y;

  bar.SetPos(60);  // half: the bar ends at x = 50
  QImage half = bar.Render(QSize(100, 20));
  const auto& c = bar.colours();
  // e is the first column past the bar, so e - 1 and below are its right edge and e and e + 1 its
  // shadow; b is the height, so b - 1 is the bottom row.
  const int e = 50, b = 20;
  EXPECT_EQ(At(half, 0, 0), c.base);
  EXPECT_EQ(At(half, 1, 0), c.base);
  EXPECT_EQ(At(half, 2, 0), c.dark1);          // the base line ends before it
  EXPECT_EQ(At(half, 0, b - 1), c.base);
  EXPECT_EQ(At(half, 1, b - 1), c.dark1);      // pixel l+1,b-1
  EXPECT_EQ(At(half, 1, 1), c.light1);
  EXPECT_EQ(At(half, 1, 2), c.light2);
  EXPECT_EQ(At(half, 10, 2), c.light1);
  EXPECT_EQ(At(half, 10, 3), c.light2);
  // Column 10 is clear of both ends, so it shows the plain section of the bar: base at row 1, then
  // lighter rows down to the light3 fill, and from row b - 4 to the bottom edge steadily darker
  // ones.
  EXPECT_EQ(At(half, 10, 1), c.base);
  EXPECT_EQ(At(half, 10, 10), c.light3);       // the fill
  EXPECT_EQ(At(half, 10, b - 1), c.dark2);
  EXPECT_EQ(At(half, 10, b - 2), c.dark1);
  EXPECT_EQ(At(half, 10, b - 3), c.base);
  EXPECT_EQ(At(half, 10, b - 4), c.light1);
  // The right end darkens outwards over three columns, light2, dark1, dark2, but its top corner
  // belongs to the top row's dark1.
  EXPECT_EQ(At(half, e - 1, 0), c.dark1);
  EXPECT_EQ(At(half, e - 1, 1), c.dark2);
  EXPECT_EQ(At(half, e - 1, 10), c.dark2);
  EXPECT_EQ(At(half, e - 2, 10), c.dark1);
  EXPECT_EQ(At(half, e - 3, 10), c.light2);
  EXPECT_EQ(At(half, e, 0), c.shadow2);
  EXPECT_EQ(At(half, e, b - 1), c.shadow2);
  EXPECT_EQ(At(half, e + 1, 5), c.shadow3);
  // The shadow is two columns wide, so e + 2 must already be the untouched face.
  EXPECT_EQ(At(half, e + 2, 5), face);
  EXPECT_EQ(At(half, 99, 10), face);

  // Positions are kept within the range.
  bar.SetPos(500);
  EXPECT_EQ(bar.GetPos(), 110);
  bar.SetRange(0, 0);  // an empty range shows the face alone
  QImage none = bar.Render(QSize(50, 10));
  EXPECT_EQ(At(none, 0, 0), face);

  // The colours in c belong to the first bar; they serve here because both bars keep the default
  // blue.
  CGradientProgress vertical(nullptr, true);
  vertical.SetRange(0, 100);
  vertical.SetPos(0);
  EXPECT_EQ(At(vertical.Render(QSize(20, 100)), 10, 99), face);
  // The vertical bar grows from the bottom: 2 of 100 on a height of 100 covers rows 98 and 99. Row
  // 97 is still face, so a bar this low casts no shadow.
  vertical.SetPos(2);  // 2 pixels high: a plain outlined rectangle
  QImage low = vertical.Render(QSize(20, 100));
  EXPECT_EQ(At(low, 10, 97), face);
  EXPECT_EQ(At(low, 10, 98), c.dark1);
  // Half of 100 rows fills rows 50 to 99, which puts the bar's end at row 50 and the two shadow
  // rows at 49 and 48.
  vertical.SetPos(50);
  QImage tall = vertical.Render(QSize(20, 100));
  EXPECT_EQ(At(tall, 10, 30), face);
  EXPECT_EQ(At(tall, 10, 75), c.light3);
  EXPECT_EQ(At(tall, 10, 50), c.dark2);  // the bar's end, now its top row
  EXPECT_EQ(At(tall, 10, 49), c.shadow2);  // and its shadow above it
  EXPECT_EQ(At(tall, 10, 48), c.shadow3);
}

TEST(TransparentEditTest, DigitsOnlyPassesDigitsAndBackspace) {
  CTransparentEdit edit;
  edit.SetDigitsOnly(true);
  edit.show();
  // The letters, the full stop and the space are dropped one by one, without stopping the digits
  // that follow them.
  QTest::keyClicks(&edit, "a1b2.3 Z");
  EXPECT_EQ(edit.Text(), "123");
  QTest::keyClick(&edit, Qt::Key_Backspace);
  EXPECT_EQ(edit.Text(), "12");
  TypeCharacter(&edit, QStringLiteral("汉"));
  EXPECT_EQ(edit.Text(), "12") << "a double-byte character is no digit";
  // Ctrl+V types code 22: swallowed, so nothing is pasted by key.
  edit.selectAll();
  // Everything is selected first, so any text that this key put in would replace "12" and show up
  // in the check.
  QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit.Text(), "12");
  // Text that arrives otherwise (paste, input method) is filtered alike.
  edit.moveCursor(QTextCursor::End);
  QInputMethodEvent ime;
  // The commit arrives as one string, so the filter has to pick it apart: 7 and 6 are kept and
  // appended to "12", and the two characters between them go.
  ime.setCommitString(QStringLiteral("7汉字6"));
  QCoreApplication::sendEvent(&edit, &ime);
  EXPECT_EQ(edit.Text(), "1276");
  // A paste goes through the filter too.
  edit.moveCursor(QTextCursor::End);
  // The clipboard is filled only now, for the direct paste() call; "9x8" loses its x and adds 98
  // at the end.
  QGuiApplication::clipboard()->setText("9x8");
  edit.paste();
  EXPECT_EQ(edit.Text(), "127698");
  edit.SetText("1276");
  // Keys that type nothing move the cursor as usual.
  QTest::keyClick(&edit, Qt::Key_Home);
  // The 5 lands in front only if Home got past the filter and moved the cursor there.
  QTest::keyClicks(&edit, "5");
  EXPECT_EQ(edit.Text(), "51276");
}

TEST(TransparentEditTest, LettersAndDigitsPassDoubleByteCharacters) {
  CTransparentEdit edit;
  edit.SetLettersAndDigitsOnly(true);
  edit.show();
  QTest::keyClicks(&edit, "aB3.-_ z");
  EXPECT_EQ(edit.Text(), "aB3z");
  TypeCharacter(&edit, QStringLiteral("汉"));
  QInputMethodEvent ime;
  // The exclamation mark is dropped while the character before it stays, so one commit string
  // shows both verdicts.
  ime.setCommitString(QStringLiteral("字!"));
  QCoreApplication::sendEvent(&edit, &ime);
  // 汉字 in GBK: BA BA D7 D6.
  EXPECT_EQ(edit.Text(), "aB3z\xBA\xBA\xD7\xD6");
  // Passes() judges a single code. 128 is the first value past ASCII and must pass for double-byte
  // text to work. Control codes do not share one verdict: 16 passes, while 22, the code of Ctrl+V,
  // does not.
  EXPECT_TRUE(edit.Passes(128));
  EXPECT_TRUE(edit.Passes(16));
  EXPECT_FALSE(edit.Passes(22));

  CTransparentEdit open;
  EXPECT_TRUE(open.Passes('.')) << "no filter set";
  open.show();
  QTest::keyClicks(&open, "a.b");
  EXPECT_EQ(open.Text(), "a.b");
}

TEST(TransparentEditTest, FontColourTextAndFocus) {
  QWidget parent;
  // The parent on the stack owns the edit and deletes it, so there is no delete here.
  auto* edit = new CTransparentEdit(&parent, true);
  edit->SetText("\xC8\xB7\xC8\xCF\r\nOK");  // 确认 / OK on two lines
  EXPECT_EQ(edit->toPlainText(), QStringLiteral("确认\nOK"));
  // Qt holds a line break as a single \n. The edit takes CR LF in and gives CR LF back, so GBK
  // text makes the round trip byte for byte.
  EXPECT_EQ(edit->Text(), "\xC8\xB7\xC8\xCF\r\nOK");
  // The description's height is the cell, as the font mapper reads it.
  EXPECT_EQ(QFontMetrics(edit->font()).height(), 22) << "the default description: height 22";
  edit->SetEditFont(550, 15, 7, "\xBA\xDA\xCC\xE5");  // 黑体
  // The largest size whose cell fits 15 (the next one up is taller).
  EXPECT_LE(QFontMetrics(edit->font()).height(), 15);
  // The lower bound keeps the check honest: without it a tiny font would also satisfy "fits into
  // 15".
  EXPECT_GE(QFontMetrics(edit->font()).height(), 14);
  EXPECT_EQ(edit->font().weight(), 550);
  EXPECT_EQ(edit->font().family(), QStringLiteral("黑体"));
  edit->SetTextColour(RGB(255, 255, 0));
  EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(255, 255, 0));
  EXPECT_EQ(edit->palette().color(QPalette::Base).alpha(), 0) << "no background of its own";
  // Keyboard focus needs a shown window, so the parent comes up before either focus check, and
  // events are processed so that a pending focus change has taken effect.
  parent.show();
  edit->DisableFocus();
  edit->setFocus();
  QCoreApplication::processEvents();
  EXPECT_FALSE(edit->hasFocus());
  // The same steps with focus allowed must succeed; this shows that the refusal above came from
  // DisableFocus() and not from a window that could not take focus at all.
  edit->EnableFocus();
  edit->setFocus();
  QCoreApplication::processEvents();
  EXPECT_TRUE(edit->hasFocus());
}

// The rows of an image that hold dark ink: first and last, (-1, -1) when none.
std::pair<int, int> InkRows(const QImage& image) {
  // Both stay -1 when no pixel is darker than mid grey, which lets a caller tell a blank image
  // from ink in row 0.
  int first = -1, last = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 128) {
        // The first row is set once and the last is overwritten by each later row with ink; one
        // dark pixel settles a row, so the scan of that row stops there.
        if (first < 0) first = y;
        last = y;
        break;
      }
  return {first, last};
}

TEST(TransparentEditTest, MultiLineEditShowsItsFirstLineWhole) {
  // Black text on white; the first line's ink must be as tall as the same
  // text drawn freely with the same font, for cells given as the height
  // (positive) and as the character height (negative).
  for (int height : {22, 15, -22, -15}) {
    QWidget parent;
    // The edit has no background of its own, so the parent must paint white behind it; otherwise
    // InkRows() could take a dark background for ink.
    parent.setAutoFillBackground(true);
    QPalette white = parent.palette();
    white.setColor(QPalette::Window, Qt::white);
    parent.setPalette(white);
    parent.resize(300, 120);
    auto* edit = new CTransparentEdit(&parent, true);
    edit->setGeometry(10, 10, 280, 100);
    edit->SetEditFont(400, height, 0, "\xCB\xCE\xCC\xE5");  // 宋体
    edit->SetTextColour(RGB(0, 0, 0));
    edit->SetText("\xB9\xFA\xC8\xB7\xC8\xCF");  // 国确认
    edit->setReadOnly(true);
    edit->DisableFocus();  // no text cursor in the picture
    parent.show();
    QCoreApplication::processEvents();
    // The picture is grabbed from the parent, cut to the edit's rectangle, so that it includes the
    // white behind the transparent edit. Row 0 of the shot is then the edit's top edge.
    const QImage shot = parent.grab(edit->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
    QImage free(200, 120, QImage::Format_RGB32);
    free.fill(Qt::white);
    {
      QPainter painter(&free);
      painter.setFont(edit->font());
      painter.setPen(Qt::black);
      // The baseline at row 80 of 120 leaves ample room above and below, so this reference ink
      // cannot be cut off at these sizes.
      painter.drawText(10, 80, QStringLiteral("国确认"));
    }
    const auto [top, bottom] = InkRows(shot);
    const auto [freeTop, freeBottom] = InkRows(free);
    ASSERT_GE(top, 0) << height;
    EXPECT_GT(top, 0) << height << ": ink at the very top edge is a cut glyph";
    // Only the heights are compared, since the two pictures place the baseline differently. One
    // row of difference is allowed for edge pixels that fall on either side of the grey limit.
    EXPECT_NEAR(bottom - top, freeBottom - freeTop, 1) << height;
  }
}

// Both sides of a comparison are brought to one format, because images with the same look but
// different formats do not compare equal.
QImage Pixels(const QPixmap& p) { return p.toImage().convertToFormat(QImage::Format_ARGB32); }

TEST(IconButtonTest, SkinPressAndDisable) {
  QWidget parent;
  auto* button = new CHLBtnST(&parent);
  button->setGeometry(0, 0, 66, 24);
  // Of the numbers passed here, 266 is shown at rest and 265 while the button is held down; 7 is
  // checked only as the stored third icon.
  EXPECT_TRUE(button->SetSkin(266, 264, 7, 265, 3, "", true));
  EXPECT_EQ(button->state(), 1);
  EXPECT_EQ(button->mode(), 3);
  EXPECT_EQ(button->thirdIcon(), 7);
  EXPECT_TRUE(button->transparent());
  EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
  parent.show();
  // This has to stop the test: if the icons were absent, the comparisons below could match one
  // empty image with another and prove nothing.
  ASSERT_FALSE(LoadIconResource(266).isNull()) << "the client's icons are linked in";
  EXPECT_EQ(Pixels(button->CurrentIcon()), Pixels(LoadIconResource(266)));
  QTest::mousePress(button, Qt::LeftButton);
  EXPECT_EQ(Pixels(button->CurrentIcon()), Pixels(LoadIconResource(265)));
  QTest::mouseRelease(button, Qt::LeftButton);
  EXPECT_EQ(Pixels(button->CurrentIcon()), Pixels(LoadIconResource(266)));
  // Disabling switches transparency off, and enabling must bring the earlier setting back without
  // another SetSkin() call.
  button->setEnabled(false);
  EXPECT_FALSE(button->transparent());
  button->setEnabled(true);
  EXPECT_TRUE(button->transparent());
}

TEST(IconButtonTest, ToggleReportsToItsParentOnlyOnAReleaseInside) {
  QWidget parent;
  std::vector<std::pair<uint32_t, platform::ui::WParam>> got;
  // The handler on the parent records each message, so the test can count the reports as well as
  // read them.
  platform::ui::MessageBus::Attach(&parent, [&](uint32_t id, platform::ui::WParam w, platform::ui::LParam l) {
    EXPECT_EQ(l, 0);
    got.push_back({id, w});
    return platform::ui::LParam(0);
  });
  auto* toggle = new CToggleIconButton(&parent);
  toggle->setGeometry(10, 10, 30, 30);
  EXPECT_TRUE(toggle->SetIcons(300, 266));
  // The letter is what the parent receives as the message's first parameter, which tells it which
  // option was toggled.
  EXPECT_TRUE(toggle->SetLetter('C'));
  EXPECT_EQ(Pixels(toggle->CurrentIcon()), Pixels(LoadIconResource(300)));
  parent.show();
  QTest::mouseClick(toggle, Qt::LeftButton);
  EXPECT_TRUE(toggle->IsOn());
  EXPECT_EQ(Pixels(toggle->CurrentIcon()), Pixels(LoadIconResource(266)));
  // The toggle's own state is checked right after the click, but its report is waited for while
  // events run, so it may arrive later than the click itself.
  ASSERT_TRUE(QTest::qWaitFor([&] { return got.size() == 1; }, 30000));
  EXPECT_EQ(got[0], std::make_pair(WM_OPTION_TOGGLED, platform::ui::WParam('C')));

  // Pressed inside, released outside: nothing.
  QTest::mousePress(toggle, Qt::LeftButton, {}, QPoint(5, 5));
  // The toggle is 30 pixels square, so (60, 60) in its own coordinates is outside. The earlier
  // "on" state and the single recorded message must both survive.
  QTest::mouseRelease(toggle, Qt::LeftButton, {}, QPoint(60, 60));
  QCoreApplication::processEvents();
  EXPECT_TRUE(toggle->IsOn());
  EXPECT_EQ(got.size(), 1u);
  EXPECT_TRUE(toggle->SetOff());
  EXPECT_FALSE(toggle->IsOn());
}

TEST(PicShowTest, DrawsAResourcePictureOrNothing) {
  QImage canvas(100, 40, QImage::Format_RGB32);
  canvas.fill(Qt::magenta);
  const QImage before = canvas;
  {
    QPainter painter(&canvas);
    // Three separate reasons to draw nothing: an unknown number, an unknown resource type and no
    // painter. Each is reported by the return value.
    EXPECT_FALSE(CHLPicShow::ShowPicture(&painter, 999, 0, 0, 100, 40, "HLJPG"));
    EXPECT_FALSE(CHLPicShow::ShowPicture(&painter, 318, 0, 0, 100, 40, "NOTYPE"));
    EXPECT_FALSE(CHLPicShow::ShowPicture(nullptr, 318, 0, 0, 100, 40, "HLJPG"));
  }
  EXPECT_EQ(canvas, before) << "a missing picture draws nothing";
  {
    // The braces end the painter before the canvas is read.
    QPainter painter(&canvas);
    // The last four numbers are left, top, right and bottom, not a size: (59, 34) is the last
    // pixel painted and (60, 35) is outside. With 60 as a width the picture would reach column 69.
    EXPECT_TRUE(CHLPicShow::ShowPicture(&painter, 318, 10, 5, 60, 35, "HLJPG"));
  }
  EXPECT_EQ(canvas.pixel(5, 5), QColor(Qt::magenta).rgb()) << "outside the rectangle";
  EXPECT_NE(canvas.pixel(30, 20), QColor(Qt::magenta).rgb()) << "stretched into it";
  EXPECT_NE(canvas.pixel(59, 34), QColor(Qt::magenta).rgb());
  EXPECT_EQ(canvas.pixel(60, 35), QColor(Qt::magenta).rgb());
}

TEST(PaletteDibTest, LayoutAndPalette) {
  CPaletteDib dib;
  ASSERT_NE(dib.Create(3, 2, 8), nullptr);
  // Rows are padded to whole 4-byte units: 3 pixels of 8 bits take 3 bytes and are stored in 4.
  EXPECT_EQ(dib.lineWidth(), 4);
  EXPECT_EQ(dib.paletteEntries(), 256);
  // One block holds the 40-byte header, 256 palette entries of 4 bytes and two rows of 4 bytes, in
  // that order; the offsets further down rely on it.
  ASSERT_EQ(dib.block().size(), 40u + 1024u + 8u);
  const auto& h = dib.block();
  // The header fields are little-endian and the values small, so checking the lowest byte of each
  // is enough.
  EXPECT_EQ(h[0], 40);
  EXPECT_EQ(h[4], 3);
  EXPECT_EQ(h[8], 2);
  EXPECT_EQ(h[12], 1);
  EXPECT_EQ(h[14], 8);
  EXPECT_EQ(h[20], 8);  // image size = line width × height
  CPaletteDib one;
  one.Create(33, 1, 1);
  // 33 pixels of 1 bit need 5 bytes, padded to 8. The 4-bit case below is alike: 36 bits, again 5
  // bytes.
  EXPECT_EQ(one.lineWidth(), 8);
  EXPECT_EQ(one.paletteEntries(), 2);
  CPaletteDib four;
  four.Create(9, 1, 4);
  EXPECT_EQ(four.lineWidth(), 8);
  EXPECT_EQ(four.paletteEntries(), 16);
  CPaletteDib deep;
  deep.Create(2, 2, 24);
  EXPECT_EQ(deep.paletteEntries(), 0);
  // 2 pixels of 24 bits make 6 bytes, padded to 8; at this depth the pixels carry their colours
  // themselves, so there are no palette entries.
  EXPECT_EQ(deep.lineWidth(), 8);

  dib.Clear(9);
  dib.SetPixelIndex(0, 0, 1);   // the top line is the last stored row
  dib.SetPixelIndex(2, 1, 2);
  // Column 3 still lies in the padded 4-byte row, so the limit must be the width and not the line
  // width.
  dib.SetPixelIndex(3, 0, 7);   // outside: ignored
  dib.SetPixelIndex(-1, 0, 7);
  const uint8_t* rows = dib.block().data() + 40 + 1024;
  // With two rows stored bottom up, y = 0 starts at byte 4 and y = 1 at byte 0. The 9 at rows[0]
  // shows that Clear() filled the pixels not set since.
  EXPECT_EQ(rows[4 + 0], 1);
  EXPECT_EQ(rows[2], 2);
  EXPECT_EQ(rows[0], 9);

  dib.SetPaletteIndex(5, 10, 20, 30);
  // Entry 5 starts 5 × 4 = 20 bytes into the palette, which itself follows the 40-byte header.
  EXPECT_EQ(dib.block()[40 + 20], 30) << "blue first";
  EXPECT_EQ(dib.block()[40 + 21], 20);
  EXPECT_EQ(dib.block()[40 + 22], 10);
  EXPECT_EQ(dib.PaletteColour(5), RGB(10, 20, 30));
  // 0x105 & 0xFF is 5, so this overwrites the entry set above.
  dib.SetPaletteIndex(0x105, 1, 1, 1);  // the low byte counts
  EXPECT_EQ(dib.PaletteColour(5), RGB(1, 1, 1));
  four.SetPaletteIndex(16, 1, 2, 3);  // past a 16-entry palette: ignored
  // Entry 16 would lie where the pixel rows begin, just after the 16 × 4 = 64 palette bytes.
  EXPECT_EQ(four.block().size(), 40u + 64u + 8u);
  deep.SetPaletteIndex(0, 1, 2, 3);

  dib.SetPaletteIndex(5, 100, 0, 200);
  CPaletteDib blended;
  blended.Clone(dib);
  blended.BlendPalette(RGB(200, 100, 0), 25);
  // Entry 5 is (100, 0, 200), so a quarter of the new colour gives (125, 25, 150).
  EXPECT_EQ(blended.PaletteColour(5), RGB((200 * 25 + 100 * 75) / 100, (100 * 25) / 100, (200 * 75) / 100));
  // BlendPalette() changes the palette in place, so a fresh copy is taken before the next blend.
  blended.Clone(dib);
  blended.BlendPalette(RGB(1, 2, 3), 150);  // capped at 100
  EXPECT_EQ(blended.PaletteColour(5), RGB(1, 2, 3));
  EXPECT_EQ(blended.PaletteColour(200), RGB(1, 2, 3));
  // Clone() returns the number of bytes in the copied block, which is 0 for a bitmap that was
  // never created.
  EXPECT_EQ(CPaletteDib().Clone(CPaletteDib()), 0);
  EXPECT_EQ(blended.Clone(dib), static_cast<int>(dib.block().size()));
  EXPECT_EQ(blended.GetPixelIndex(2, 1), 2);

  QImage target(5, 4, QImage::Format_RGB32);
  target.fill(Qt::black);
  {
    QPainter painter(&target);
    dib.SetPaletteIndex(1, 255, 0, 0);
    dib.Draw(&painter, 1, 1);
  }
  // The pixel (0, 0) was given index 1 earlier and that entry is now red; drawn at offset (1, 1)
  // it lands here, and the canvas before it stays black.
  EXPECT_EQ(target.pixel(1, 1), qRgb(255, 0, 0));
  EXPECT_EQ(target.pixel(0, 0), qRgb(0, 0, 0));
}

TEST(ShadeButtonTest, FacesFollowTheFormulas) {
  CShadeButton button;
  button.resize(40, 20);
  // After the type come the granularity of the noise, the highlight in percent, the colouring in
  // percent and the tint. The size is set first, as the faces take the button's size.
  button.SetShade(CShadeButton::SHS_VSHADE, 0, 150, 0, 0);
  const CPaletteDib& face = button.normalFace();
  ASSERT_EQ(face.width(), 40);
  ASSERT_EQ(face.height(), 20);
  const COLORREF S = GetSysColor(COLOR_BTNSHADOW), F = GetSysColor(COLOR_BTNFACE), L = GetSysColor(COLOR_BTNHIGHLIGHT);
  EXPECT_EQ(face.PaletteColour(0), S);
  EXPECT_EQ(face.PaletteColour(255), L);
  // The palette runs from shadow to face over its lower half and from face to highlight over its
  // upper half. Entry 64 is midway in the first: (170, 168, 164).
  EXPECT_EQ(face.PaletteColour(64), RGB((128 * 64 + 212 * 64) / 128, (128 * 64 + 208 * 64) / 128, (128 * 64 + 200 * 64) / 128));
  // Entry 192 mixes 63 parts of face with 65 of highlight, and integer division rounds down: (233,
  // 231, 227).
  EXPECT_EQ(face.PaletteColour(192), RGB((212 * 63 + 255 * 65) / 128, (208 * 63 + 255 * 65) / 128, (200 * 63 + 255 * 65) / 128));
  (void)F;
  // Granularity 0: no noise (but for the one largest random value).
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) {
      // The shade falls from left to right: 255 in column 0, 127 in column 20 and 6 in column 39,
      // the same in each row.
      const int expected = 255 * (40 - x) / 40;
      const int got = face.GetPixelIndex(x, y);
      // An index is a byte, so the one step up that noise may add to 255 wraps to 0; the mask
      // allows for that.
      EXPECT_TRUE(got == (expected & 0xFF) || got == ((expected + 1) & 0xFF)) << x << "," << y << " " << got;
    }
  // A highlight above 100 is 100: the hover face is all highlight colour.
  for (int i = 0; i < 256; ++i) ASSERT_EQ(button.hoverFace().PaletteColour(i), L) << i;
  // The pressed face equals the hover face and the disabled face equals the normal one, compared
  // as whole blocks with header, palette and pixels.
  EXPECT_EQ(button.pressedFace().block(), button.hoverFace().block());
  EXPECT_EQ(button.disabledFace().block(), face.block());
  // The patterns alternate 0 and 255.
  EXPECT_EQ(button.horizontalPattern().width(), 40);
  EXPECT_EQ(button.horizontalPattern().GetPixelIndex(0, 0), 0);
  EXPECT_EQ(button.horizontalPattern().GetPixelIndex(1, 0), 255);
  EXPECT_EQ(button.verticalPattern().height(), 20);
  EXPECT_EQ(button.verticalPattern().GetPixelIndex(0, 19), 0) << "the bottom row is row 0";
  EXPECT_EQ(button.verticalPattern().GetPixelIndex(0, 18), 255);

  // Colouring tints the normal face only.
  button.SetShade(CShadeButton::SHS_NOISE, 0, 0, 50, RGB(0, 0, 255));
  // Half tint and half shadow: red and green drop from 128 to 64, and blue becomes (255 × 50 + 128
  // × 50) / 100 = 191.
  EXPECT_EQ(button.normalFace().PaletteColour(0),
            RGB(GetRValue(S) / 2, GetGValue(S) / 2, (255 * 50 + GetBValue(S) * 50) / 100));
  EXPECT_EQ(button.horizontalPattern().PaletteColour(0), S);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) EXPECT_LE(std::abs(button.normalFace().GetPixelIndex(x, y) - 128), 1);

  // Noise with granularity 8 stays within ±8 of the middle.
  button.SetShade(CShadeButton::SHS_NOISE, 8, 0, 0, 0);
  int lowest = 255, highest = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) {
      lowest = std::min<int>(lowest, button.normalFace().GetPixelIndex(x, y));
      highest = std::max<int>(highest, button.normalFace().GetPixelIndex(x, y));
    }
  EXPECT_GE(lowest, 120);
  EXPECT_LE(highest, 136);
  // A flat face would meet both limits above, so this makes sure that some noise is really there.
  EXPECT_LT(lowest, highest);

  // Every texture computes without fault at awkward sizes.
  for (QSize size : {QSize(1, 1), QSize(5, 1), QSize(1, 7), QSize(7, 3), QSize(120, 33)})
    for (int type = 0; type <= 9; ++type) {
      // The new size comes before SetShade(), so that each of the ten types is computed for it.
      button.resize(size);
      button.SetShade(type, 8, 10, 5, RGB(55, 55, 255));
      EXPECT_EQ(button.normalFace().width(), size.width());
    }
}

TEST(ShadeButtonTest, ZeroWidthMakesOnePixelPatternsAndNoFace) {
  CShadeButton button;
  button.resize(0, 10);
  button.SetShade(CShadeButton::SHS_HARDBUMP, 8, 10, 0, 0);
  // A width of 0 still gives the horizontal pattern one pixel, while the vertical one depends on
  // the height alone and keeps its 10 rows.
  EXPECT_EQ(button.horizontalPattern().width(), 1);
  EXPECT_EQ(button.horizontalPattern().height(), 1);
  EXPECT_EQ(button.verticalPattern().height(), 10);
  EXPECT_EQ(button.normalFace().width(), 0);
  EXPECT_EQ(button.hoverFace().width(), 0);
  QImage canvas(4, 4, QImage::Format_RGB32);
  canvas.fill(Qt::white);
  const QImage before = canvas;
  {
    QPainter painter(&canvas);
    CPaletteDib copy;
    // Copying and drawing a face without pixels must be harmless and leave the canvas as it was.
    copy.Clone(button.normalFace());
    copy.Draw(&painter, 0, 0);
  }
  EXPECT_EQ(canvas, before);
}

// ---- segment display ----

std::string Kinds(const std::vector<CSegmentChar>& cells) {
  // One letter per cell makes a whole display comparable as text: "12:34" in seven segments reads
  // "77:77", and E stands for a fourteen-segment cell.
  std::string s;
  for (const auto& c : cells)
    s += c.kind() == CSegmentChar::Kind::kSeven ? '7' : c.kind() == CSegmentChar::Kind::kFourteen ? 'E' : ':';
  return s;
}

TEST(SegmentDisplayTest, MasksForEveryCharacter) {
  const char* seven = " 0123456789-";
  // Bit n lights segment n: "1" is 36 = 4 + 32, segments 2 and 5; "-" is 8, the middle segment 3;
  // "0" is 119, all seven but the middle.
  const uint16_t sevenMasks[] = {0, 119, 36, 93, 109, 46, 107, 123, 37, 127, 111, 8};
  const char* fourteen = " 0123456789-ABCDEFGHIJKLMNOPQRSTUVWXYZ*+";
  // Some characters share a picture: O has the mask of 0 and S that of 5. The middle bar is
  // 0x00c0, which is the difference between 8 (0x3fc0) and 0 (0x3f00).
  const uint16_t fourteenMasks[] = {0x0000, 0x3f00, 0x1800, 0x36c0, 0x3cc0, 0x19c0, 0x2dc0, 0x2fc0, 0x3800, 0x3fc0,
                                    0x3dc0, 0x00c0, 0x3bc0, 0x3ca1, 0x2700, 0x3c21, 0x27c0, 0x23c0, 0x2f80, 0x1bc0,
                                    0x2421, 0x1e00, 0x0354, 0x0700, 0x1b06, 0x1b12, 0x3f00, 0x33c0, 0x3f10, 0x33d0,
                                    0x2dc0, 0x2021, 0x1f00, 0x030c, 0x1b18, 0x001e, 0x11e0, 0x240c, 0x00ff, 0x00e1};
  CSegmentDisplay display;
  for (int i = 0; seven[i]; ++i) {
    display.SetText(std::string(1, seven[i]));
    const auto& cells = display.Characters();
    ASSERT_EQ(cells.size(), 1u) << seven[i];
    EXPECT_EQ(cells[0].kind(), CSegmentChar::Kind::kSeven) << seven[i];
    EXPECT_EQ(cells[0].mask(), sevenMasks[i]) << seven[i];
    EXPECT_EQ(cells[0].segments().size(), 7u);
    EXPECT_EQ(cells[0].width(), 49);
  }
  // The first argument names the style bits to remove and the second those to add. With this bit
  // set, digits get fourteen segments as well.
  EXPECT_TRUE(display.ModifyDisplayStyle(0, kSegmentStyleFourteen));
  for (int i = 0; fourteen[i]; ++i) {
    display.SetText(std::string(1, fourteen[i]));
    const auto& cells = display.Characters();
    ASSERT_EQ(cells.size(), 1u) << fourteen[i];
    EXPECT_EQ(cells[0].kind(), CSegmentChar::Kind::kFourteen) << fourteen[i];
    EXPECT_EQ(cells[0].mask(), fourteenMasks[i]) << fourteen[i];
    EXPECT_EQ(cells[0].segments().size(), 14u);
  }
  display.SetText(".");
  ASSERT_EQ(display.Characters().size(), 1u);
  EXPECT_EQ(display.Characters()[0].kind(), CSegmentChar::Kind::kDots);
  // The dots cell holds three dots: bit 2 is the full stop, and bits 0 and 1 together make the
  // colon, mask 3.
  EXPECT_EQ(display.Characters()[0].mask(), 4);
  EXPECT_EQ(display.Characters()[0].width(), 18);
  display.SetText(":");
  EXPECT_EQ(display.Characters()[0].mask(), 3);
  // Every other byte gets no cell.
  for (int c = 1; c < 256; ++c) {
    const char ch = static_cast<char>(c);
    // Small letters count as shown because the display turns them into capitals before it picks
    // the cells.
    const bool shown = std::string_view(fourteen).find(ch) != std::string_view::npos || ch == '.' || ch == ':' ||
                       (ch >= 'a' && ch <= 'z');
    display.SetText(std::string(1, ch));
    EXPECT_EQ(display.Characters().size(), shown ? 1u : 0u) << c;
  }
}

TEST(SegmentDisplayTest, CellsFollowTextAndStyle) {
  CSegmentDisplay display;
  EXPECT_EQ(display.text(), "EMPTY");
  EXPECT_EQ(display.style(), 4);
  EXPECT_EQ(display.offColour(), RGB(0, 52, 0));
  EXPECT_EQ(display.onColour(), RGB(0, 255, 0));
  EXPECT_EQ(display.backColour(), RGB(0, 0, 0));
  EXPECT_EQ(Kinds(display.Characters()), "EEEEE");
  display.SetText("12:34");
  EXPECT_TRUE(display.ModifyDisplayStyle(0, kSegmentStyleSmooth));
  EXPECT_EQ(Kinds(display.Characters()), "77:77");
  EXPECT_EQ(display.Characters()[2].mask(), 3);
  display.SetText("ab");
  // The fourteen-segment bit is not set here; letters have no seven-segment form, so they bring in
  // the larger cells by themselves.
  EXPECT_EQ(Kinds(display.Characters()), "EE");
  EXPECT_EQ(display.text(), "AB") << "upper-cased in place";
  display.SetText("a#b");
  EXPECT_EQ(Kinds(display.Characters()), "EE");
  display.SetText(" ");
  ASSERT_EQ(Kinds(display.Characters()), "7");
  // A space is a real cell with nothing lit, so it keeps its place, unlike "#", which takes no
  // room at all.
  EXPECT_EQ(display.Characters()[0].mask(), 0);
  // The literal is split because a hex escape takes in every hex digit that follows: "\xBA1" would
  // be read as one number.
  display.SetText("\xBA\xBA" "1");  // a Chinese character is skipped
  EXPECT_EQ(Kinds(display.Characters()), "7");

  const int before = display.repaintRequests();
  // Bit 1 is both removed and added: 5 loses it and gets it back, so nothing changes, and the call
  // says so and asks for no repaint.
  EXPECT_FALSE(display.ModifyDisplayStyle(1, 1));
  EXPECT_EQ(display.style(), 5);
  EXPECT_EQ(display.repaintRequests(), before);
  display.SetText(display.text());
  EXPECT_EQ(display.repaintRequests(), before) << "the same text again does not repaint";
  display.SetColours(display.offColour(), display.onColour());
  display.SetBackColour(display.backColour());
  EXPECT_EQ(display.repaintRequests(), before);
  display.SetColours(RGB(1, 1, 1), display.onColour());
  // One changed colour out of the two is enough for a repaint, and it is requested exactly once.
  EXPECT_EQ(display.repaintRequests(), before + 1);
  EXPECT_TRUE(display.ModifyDisplayStyle(kSegmentStyleSmooth, 0));
  EXPECT_EQ(display.style(), 4);
}

TEST(SegmentDisplayTest, TwelveThirtyFourRendersCentredWithTheUpperDotsLit) {
  CSegmentDisplay display;
  display.SetText("12:34");
  display.ModifyDisplayStyle(0, kSegmentStyleSmooth);
  ASSERT_EQ(Kinds(display.Characters()), "77:77");
  const QSize size(300, 100);
  const QImage image = display.Render(size);
  // Scale: min(300 / 214, 100 / 83) = 1.2048…; the cells span 257.8 pixels
  // from x = 21.1, the full height.
  const double s = std::min(300.0 / 214, 100.0 / 83);
  // 214 is the width of four cells of 49 and one colon of 18. The height sets the scale here, so
  // the spare room is split between left and right and y needs no offset.
  const double left = (300 - 214 * s) / 2;
  const COLORREF back = RGB(0, 0, 0), on = RGB(0, 255, 0), off = RGB(0, 52, 0);
  auto colourAt = [&](double ux, double uy) {
    return At(image, static_cast<int>(ux), static_cast<int>(uy));
  };
  // The colon's cell starts after two seven-segment cells.
  const double colon = left + 98 * s;
  EXPECT_EQ(colourAt(colon + 8.5 * s, 27.5 * s), on);   // upper dot
  EXPECT_EQ(colourAt(colon + 8.5 * s, 54.5 * s), on);   // middle dot
  EXPECT_EQ(colourAt(colon + 8.5 * s, 72.5 * s), off);  // the full stop's dot
  // "1": segments 2 and 5 lit, 0 off.
  EXPECT_EQ(colourAt(left + 40.5 * s, 25 * s), on);
  EXPECT_EQ(colourAt(left + 24 * s, 8 * s), off);
  // "4": the top (0) off, the middle (3) on.
  EXPECT_EQ(colourAt(left + 165 * s + 24 * s, 8 * s), off);
  // The "4" starts at 165 units: three digits of 49 and the colon's 18.
  EXPECT_EQ(colourAt(left + 165 * s + 24 * s, 41 * s), on);
  // Centred: as much background left as right.
  auto firstColumnOf = [&](const QImage& image, int from, int step) {
    for (int x = from; x >= 0 && x < size.width(); x += step)
      for (int y = 0; y < size.height(); ++y)
        if (At(image, x, y) != back) return x;
    // Returned when every column from the start to the edge holds background only.
    return -1;
  };
  auto firstColumn = [&](int from, int step) { return firstColumnOf(image, from, step); };
  const int leftmost = firstColumn(0, 1), rightmost = firstColumn(size.width() - 1, -1);
  EXPECT_NEAR(leftmost, 300 - 1 - rightmost, 3);
  // The first segment starts 4 units into its cell. Unlit segments are painted in the off colour,
  // so the left side of the "1" counts as well.
  EXPECT_NEAR(leftmost, left + 4 * s, 2);

  // A control narrower than its cells still scales them.
  const QImage narrow = display.Render(QSize(40, 20));
  // Counts whatever is not background, unlit segments included; the scale here is 40 / 214, about
  // 0.19, set by the width.
  int lit = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) lit += At(narrow, x, y) != back;
  EXPECT_GT(lit, 20);

  // Without the proportional bit the cells fill the control.
  display.ModifyDisplayStyle(kSegmentStyleProportional, 0);
  const QImage stretched = display.Render(size);
  // The width now scales on its own by 300 / 214, about 1.4, so the 4 blank units at either end
  // come to some 6 pixels.
  EXPECT_LE(firstColumnOf(stretched, 0, 1), 8);
  EXPECT_GE(firstColumnOf(stretched, 299, -1), 290);
}

TEST(SegmentDisplayTest, BezierFitFollowsThePoints) {
  // Points on a known curve: the fit passes close to them.
  const QPointF p0(0, 0), c1(10, 30), c2(40, 30), e(50, 0);
  auto at = [&](double s) {
    const double r = 1 - s;
    return r * r * r * p0 + 3 * r * r * s * c1 + 3 * r * s * s * c2 + s * s * s * e;
  };
  // Only inner points go in; the two ends are passed separately and stay fixed.
  const std::vector<QPointF> run = {at(0.25), at(0.5), at(0.75)};
  const BezierControls fit = FitBezier(p0, run, e);
  // The yardstick is a simple guess: each end is mirrored through the nearest point of the run to
  // give a control point. The fit may not be worse than that.
  const double start = BezierFitError(p0, 2 * run.front() - p0, 2 * run.back() - e, e, run);
  const double error = BezierFitError(p0, fit.c1, fit.c2, e, run);
  EXPECT_LE(error, start);
  EXPECT_LT(error, 1.0);
  // The true control points must give an error of practically zero, which checks the error measure
  // itself, as the other expectations depend on it.
  EXPECT_NEAR(BezierFitError(p0, c1, c2, e, run), 0.0, 1e-6);
  // A single point, and points on a straight line.
  const BezierControls single = FitBezier(QPointF(0, 0), {QPointF(5, 5)}, QPointF(10, 0));
  EXPECT_LT(BezierFitError(QPointF(0, 0), single.c1, single.c2, QPointF(10, 0), {QPointF(5, 5)}), 0.5);
  // The points sit at a quarter and a half of the way, unevenly spaced, and the curve still has to
  // run along the straight line through them.
  const BezierControls line = FitBezier(QPointF(0, 0), {QPointF(5, 5), QPointF(10, 10)}, QPointF(20, 20));
  EXPECT_LT(BezierFitError(QPointF(0, 0), line.c1, line.c2, QPointF(20, 20), {QPointF(5, 5), QPointF(10, 10)}), 0.01);
}

}  // namespace
}  // namespace examscreen
