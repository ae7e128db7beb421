// Screenshots of the small controls on an Xvfb display, compared with the
// golden images in golden/ (remade with VELMORA_UPDATE_GOLDEN=1 and looked
// at before they are kept).
#include <QCursor>
#include <QPainter>

#include <gtest/gtest.h>

#include "client/examscreen/widgets/gradient_progress.h"
#include "client/examscreen/widgets/hl_btn_st.h"
#include "client/examscreen/widgets/hl_pic_show.h"
#include "client/examscreen/widgets/segment_display.h"
#include "client/examscreen/widgets/shade_button.h"
#include "client/examscreen/widgets/toggle_icon_button.h"
#include "client/examscreen/widgets/transparent_edit.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/screenshot.h"

namespace examscreen {
namespace {

// Initialised at namespace scope so that the application is set up before a test body runs; Qt
// allows no widget without a QApplication.
const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kXvfb);

// A window painted with the dialogs' background picture.
class PictureHost : public QWidget {
 public:
  // The fixed size keeps the grabbed image the same size as its golden image, and no frame is
  // added by a window manager.
  PictureHost(int width, int height) {
    setFixedSize(width, height);
    setWindowFlag(Qt::FramelessWindowHint);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    CHLPicShow::ShowPicture(&painter, 318, rect(), "HLJPG");
  }
};

// A plain window in the button face colour.
class PlainHost : public QWidget {
 public:
  PlainHost(int width, int height) {
    setFixedSize(width, height);
    setWindowFlag(Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    QPalette p = palette();
    // The same system colour is the middle of the shade buttons' ramp, so their untinted mid-tones
    // match the window around them.
    p.setColor(QPalette::Window, ToQColor(GetSysColor(COLOR_BTNFACE)));
    setPalette(p);
  }
};

// The path is relative, and the name has to match a PNG in the golden directory.
std::string Golden(const char* name) { return std::string("client/examscreen/widgets/golden/") + name + ".png"; }

class ScreenshotTest : public ::testing::Test {
 protected:
  // The pointer far from the windows, so that nothing shows hover.
  void SetUp() override { QCursor::setPos(635, 475); }
};

TEST_F(ScreenshotTest, GradientProgress) {
  PlainHost host(260, 110);
  // Controls are created with new and never deleted here: the host on the stack is their parent
  // and destroys them at the end of the test.
  auto* bar = new CGradientProgress(&host);
  bar->setGeometry(10, 10, 200, 20);
  bar->SetRange(0, 100);
  bar->SetPos(40);
  auto* empty = new CGradientProgress(&host);
  empty->setGeometry(10, 40, 200, 20);
  // No range is set on this bar or the vertical one, so both also show the control's default
  // range.
  empty->SetPos(0);
  auto* vertical = new CGradientProgress(&host, true);
  vertical->setGeometry(220, 10, 20, 90);
  vertical->SetPos(70);
  EXPECT_TRUE(velmora::test::MatchesGolden(velmora::test::Grab(&host), Golden("gradient_progress")));
}

TEST_F(ScreenshotTest, IconButtonsOnThePicture) {
  PictureHost host(240, 60);
  auto* confirm = new CHLBtnST(&host);
  confirm->setGeometry(20, 18, 66, 24);
  confirm->SetSkin(266, 264, 0, 265, 0, "", true);
  auto* back = new CHLBtnST(&host);
  back->setGeometry(110, 18, 66, 24);
  back->SetSkin(300, 298, 0, 299, 0, "", true);
  auto* off = new CToggleIconButton(&host);
  off->setGeometry(190, 6, 40, 24);
  off->SetIcons(300, 266);
  auto* on = new CToggleIconButton(&host);
  on->setGeometry(190, 32, 40, 24);
  on->SetIcons(300, 266);
  // Has to follow SetIcons(), which ends by switching the button off. The two toggles share their
  // icons, so the picture shows icon 300 for off and 266 for on.
  on->SetOn();
  EXPECT_TRUE(velmora::test::MatchesGolden(velmora::test::Grab(&host), Golden("icon_buttons")));
}

TEST_F(ScreenshotTest, TransparentEditsOnThePicture) {
  PictureHost host(300, 100);
  auto* message = new CTransparentEdit(&host, true);
  message->setGeometry(100, 8, 190, 60);
  message->setReadOnly(true);
  // Texts and face names are given as GBK bytes, since the edit converts them itself. The height
  // of 15 is also the least line distance, unless the font's cell is taller.
  message->SetEditFont(550, 15, 7, "\xBA\xDA\xCC\xE5");  // 黑体
  message->SetTextColour(RGB(255, 255, 0));
  // The "\r\n" checks that a dialog-style break becomes one new line; the hex escape before "!"
  // ends there because "!" is no hex digit.
  message->SetText("\xD4\xD9\xB4\xCE\xC8\xB7\xC8\xCF!\r\nSeat 0012");  // 再次确认!
  auto* digits = new CTransparentEdit(&host);
  digits->setGeometry(100, 70, 120, 24);
  digits->SetDigitsOnly(true);
  digits->SetTextColour(RGB(255, 255, 255));
  digits->SetText("20261213");
  // Without focus no blinking caret can get into the image and make it differ between runs.
  digits->DisableFocus();
  EXPECT_TRUE(velmora::test::MatchesGolden(velmora::test::Grab(&host), Golden("transparent_edit")));
}

TEST_F(ScreenshotTest, ShadeButtons) {
  PlainHost host(260, 50);
  auto* vshade = new CShadeButton(&host);
  vshade->setGeometry(10, 10, 110, 30);
  // Seed and geometry both come before SetShade(), which draws the random numbers and fixes the
  // face size at once. The same seed and size give the same pixels.
  vshade->SeedRandom(7);
  vshade->SetShade(CShadeButton::SHS_VSHADE, 8, 20, 5, RGB(55, 55, 255));
  auto* hard = new CShadeButton(&host);
  hard->setGeometry(140, 10, 110, 30);
  hard->SeedRandom(7);
  // A colouring of 0 goes with the hard bump here, so the second button shows the texture without
  // the blue given to the first. At 110 x 30 its side frame reaches the full 16 columns.
  hard->SetShade(CShadeButton::SHS_HARDBUMP, 8, 10, 0, 0);
  EXPECT_TRUE(velmora::test::MatchesGolden(velmora::test::Grab(&host), Golden("shade_buttons")));
}

TEST_F(ScreenshotTest, SegmentDisplays) {
  PlainHost host(320, 150);
  auto* clock = new CSegmentDisplay(&host);
  clock->setGeometry(10, 10, 300, 80);
  clock->SetText("12:34");
  // Proportional is on by default, so the style becomes 4 | 1 = 5. Setting it after the text is
  // fine, as the cells are built only at the paint.
  clock->ModifyDisplayStyle(0, kSegmentStyleSmooth);
  auto* letters = new CSegmentDisplay(&host);
  letters->setGeometry(10, 100, 200, 40);
  letters->SetColours(RGB(60, 0, 0), RGB(255, 40, 40));
  letters->SetText("AB-9.");
  // The style is now 4 | 2 = 6. The cells total 4 * 49 + 18 = 214 units, and in 200 x 40 the
  // height limits the scale to 0.48, leaving margins of about 48 pixels left and right.
  letters->ModifyDisplayStyle(0, kSegmentStyleFourteen);
  auto* straight = new CSegmentDisplay(&host);
  straight->setGeometry(220, 100, 90, 40);
  straight->SetText("-8 ");
  // Removing the proportional bit leaves style 0: straight outlines stretched to the box. Three
  // cells make 147 units, so the scales differ, 90 / 147 = 0.61 across and 40 / 83 = 0.48 down.
  // The final blank still takes a cell, drawn with its segments off.
  straight->ModifyDisplayStyle(kSegmentStyleProportional, 0);
  EXPECT_TRUE(velmora::test::MatchesGolden(velmora::test::Grab(&host), Golden("segment_display")));
}

}  // namespace
}  // namespace examscreen
