// The marking dialog's window on an Xvfb display, compared with the golden
// image in golden/ (remade with VELMORA_UPDATE_GOLDEN=1 and looked at
// before it is kept): the step on the line in its own font, the bar, and
// the red notice on the dialog's background.
#include <QCursor>
#include <QLineEdit>
#include <QProgressBar>

#include <gtest/gtest.h>

#include "platform/qt/marking_look_testutil.h"
#include "platform/qt/modal_dialog.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/screenshot.h"

namespace platform::ui {
namespace {

const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kXvfb);

TEST(ModalDialogScreenshotTest, MarkingDialog) {
  constexpr int kW = velmora::test::kScreenWidth, kH = velmora::test::kScreenHeight;
  QCursor::setPos(kW - 5, kH - 5);
  ModalDialogWindow window(MarkingLook());
  window.GiveLineItsFont();
  window.line()->setText(QStringLiteral("正在处理 【FTP操作题】"));
  window.bar()->setValue(40);
  const QImage shot = velmora::test::Grab(&window);
  // On the screen without a window manager: at the bottom middle, 360 ×
  // 160 with no frame.
  EXPECT_EQ(window.geometry(), QRect(kW / 2 - 180, kH - 240, 360, 160));
  EXPECT_TRUE(velmora::test::MatchesGolden(shot, "platform/qt/golden/marking_dialog.png"));
  // The notice's text is red (smoothed edges are lighter), and only there.
  auto reddish = [](QRgb p) { return qRed(p) > 180 && qGreen(p) < 120 && qBlue(p) < 120; };
  int inside = 0, outside = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x)
      if (reddish(shot.pixel(x, y))) ++(QRect(56, 104, 264, 16).contains(x, y) ? inside : outside);
  EXPECT_GT(inside, 150);
  EXPECT_EQ(outside, 0);
}

}  // namespace
}  // namespace platform::ui
