// What a dialog with hosted controls looks like on a real X server (Xvfb):
// a typing control (the stand-in) with text typed into it, and below it the
// empty placeholder of a control that is not registered, which must draw
// nothing. Compared with the golden picture beside this test; set
// VELMORA_UPDATE_GOLDEN=1 to write it anew (and look at it before keeping
// it).
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyleFactory>
#include <QTest>

#include <cstdlib>
#include <filesystem>

#include "platform/controlhost/control_host.h"
#include "platform/controlhost/register_server.h"
#include "platform/controlhost/system_controls.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/xvfb.h"

namespace {

using platform::com::HostedControl;
using platform::com::Variant;

// Pixels whose channels differ by more than `levels`.
int DifferentPixels(const QImage& a, const QImage& b, int levels) {
  int count = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      if (std::abs(qRed(p) - qRed(q)) > levels || std::abs(qGreen(p) - qGreen(q)) > levels ||
          std::abs(qBlue(p) - qBlue(q)) > levels)
        ++count;
    }
  return count;
}

TEST(HostedControlsScreenshot, DialogMatchesTheGoldenPicture) {
  if (!std::filesystem::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "no Xvfb";
  velmora::test::XvfbServer server(200, 20);
  ASSERT_TRUE(server.running());
  setenv("DISPLAY", server.display().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  int argc = 1;
  char name[] = "screenshot_test";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  QApplication::setFont(QFont("DejaVu Sans", 9));

  velmora::test::TempRoot root;
  ASSERT_TRUE(platform::com::registerServer("Tarnwick.ocx").ok());
  QWidget dialog;
  dialog.setFixedSize(320, 200);
  dialog.setPalette(QPalette(QColor(0xE8, 0xEE, 0xF4)));
  dialog.setAutoFillBackground(true);
  HostedControl* typing = platform::com::CreateControl(platform::com::controls::kTarnwickClsid, &dialog);
  ASSERT_FALSE(typing->IsPlaceholder());
  typing->setGeometry(10, 10, 300, 120);
  typing->invoke(6, {Variant("0101")});
  typing->invoke(5, {Variant(7)});
  typing->invoke(2, {Variant("{\\rtf1 The quick brown fox\\par}")});
  typing->invoke(3, {Variant("10")});
  typing->invoke(15, {Variant("D:\\")});
  typing->invoke(1);
  typing->invoke(14);
  typing->invoke(10);
  typing->findChild<QPlainTextEdit*>("typing")->setPlainText("The quick br");
  HostedControl* missing = platform::com::CreateControl("{00000000-0000-0000-0000-0000000000AA}", &dialog);
  ASSERT_TRUE(missing->IsPlaceholder());
  missing->setGeometry(10, 140, 300, 50);

  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  dialog.setFocus();  // no blinking caret in the picture
  QApplication::processEvents();
  const QImage shot = dialog.screen()->grabWindow(dialog.winId()).toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shot.size(), QSize(320, 200));

  // The placeholder's area is the dialog's background, nothing else.
  const QImage area = shot.copy(10, 140, 300, 50);
  QImage background(area.size(), QImage::Format_RGB32);
  background.fill(QColor(0xE8, 0xEE, 0xF4));
  EXPECT_EQ(DifferentPixels(area, background, 0), 0);

  const std::filesystem::path golden =
      velmora::test::SourceDir() / "platform/controlhost/golden/hosted_controls.png";
  if (std::getenv("VELMORA_UPDATE_GOLDEN")) {
    std::filesystem::create_directories(golden.parent_path());
    ASSERT_TRUE(shot.save(QString::fromStdString(golden.string())));
    GTEST_SKIP() << "golden picture written: " << golden;
  }
  QImage expected(QString::fromStdString(golden.string()));
  ASSERT_FALSE(expected.isNull()) << golden;
  expected = expected.convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(expected.size(), shot.size());
  // Font hinting may move a few pixels; a moved frame or a changed text
  // moves hundreds.
  EXPECT_LE(DifferentPixels(shot, expected, 24), shot.width() * shot.height() / 200);
}

}  // namespace
