// A clip's pictures land in the player area of the control: a colour-bar
// clip made by GStreamer's own tools plays through the real module on an
// Xvfb display into an X image sink that draws into the dialog's player
// window.
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/controlhost/control_host.h"
#include "platform/controlhost/system_controls.h"
#include "tests/peers/controls/control_testing.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/temp_root.h"

// GLib's constructor keeps a table when GStreamer loads its plugins; the
// full stacks let the suppression for library constructors see that.
extern "C" const char* __lsan_default_options() { return "fast_unwind_on_malloc=0"; }

namespace {

using platform::com::HostedControl;
using platform::com::Variant;

const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kXvfb);

// Strongly coloured pixels (the bars) in the rectangle of the screen.
int ColouredPixels(const QRect& area) {
  const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(),
                                                                   area.height()).toImage();
  int count = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      count += c.saturation() > 150 && c.value() > 120;
    }
  return count;
}

TEST(SambricVideo, ClipPicturesAppearInThePlayerArea) {
  setenv("VELMORA_MEDIA_SINK", "fakesink sync=true", 1);
  setenv("VELMORA_MEDIA_VIDEO_SINK", "ximagesink", 1);
  velmora::test::TempRoot root;
  const std::string clip = (root.drive('d') / "clip.ogg").string();
  ASSERT_EQ(velmora::test::Run({"gst-launch-1.0", "-q", "videotestsrc", "num-buffers=90", "pattern=smpte", "!",
                                "video/x-raw,width=160,height=120,framerate=30/1", "!", "theoraenc", "!", "oggmux",
                                "!", "filesink", "location=" + clip}),
            0);
  ASSERT_EQ(velmora::test::RunRegsvr(root, "Sambric.ocx", false), 0);
  QWidget window;
  // Away from the screen's corner, where a sink's own window would open.
  window.setGeometry(250, 300, 320, 112);
  HostedControl* control = platform::com::CreateControl(platform::com::controls::kSambric.clsid, &window);
  ASSERT_FALSE(control->IsPlaceholder());
  control->setGeometry(0, 0, 320, 112);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QWidget* player = control->findChild<QWidget*>("player");
  ASSERT_NE(player, nullptr);
  const QRect area(player->mapToGlobal(QPoint(0, 0)), player->size());
  // Below the player: the (hidden) buttons and the time text.
  const QRect outside(window.mapToGlobal(QPoint(0, 60)), QSize(150, 52));
  EXPECT_EQ(ColouredPixels(area), 0) << "black before the clip";

  control->invoke(4, {Variant(false), Variant(0)});
  control->invoke(1, {Variant(true)});
  std::vector<Variant> args{Variant(clip)};
  control->invoke(2, args);
  EXPECT_TRUE(QTest::qWaitFor([&] { return ColouredPixels(area) > 1000; }, 60000)) << "no bars in the player area";
  EXPECT_EQ(ColouredPixels(outside), 0) << "pictures only inside the player area";
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return control->invoke(3)->ToInt32() == 1 &&
               control->findChild<QLabel*>("time")->text() == "00:00--00:00";
      },
      60000));
  delete control;
}

}  // namespace
