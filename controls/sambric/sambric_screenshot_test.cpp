// The player panel on an Xvfb display, compared with the golden image in
// golden/ (remade with VELMORA_UPDATE_GOLDEN=1 and looked at before it is
// kept): the tiled background, the dark player area, Play disabled and Stop
// enabled while a file plays, the volume trackbar at the player's volume and
// the time text.
#include <QCursor>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include "controls/sambric/fake_media_backend_testutil.h"
#include "controls/sambric/sambric_ctrl.h"
#include "platform/qt/window_timer.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/screenshot.h"
#include "tests/testkit/temp_root.h"

namespace sambric {
namespace {

using platform::com::Variant;

const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kXvfb);

TEST(SambricScreenshot, PanelWhilePlaying) {
  QCursor::setPos(600, 460);
  velmora::test::TempRoot root;
  velmora::test::WriteFile(root.drive('d') / "a.wav", "RIFF....WAVE");
  test::FakeBackendScope fake;
  platform::time::FakeClock clock;
  platform::ui::ClockTimers timers(clock);
  platform::ui::TimerSource* previous = platform::ui::SetTimerSource(&timers);
  {
    CSambricCtrl control(nullptr);
    control.invoke(4, {Variant(true), Variant(3)});
    std::vector<Variant> args{Variant((root.drive('d') / "a.wav").string())};
    control.invoke(2, args);
    control.dialog()->findChild<QPushButton*>("play")->click();
    fake.media().duration = 75;
    fake.media().position = 12;
    timers.Advance(CPlayerDialog::kTimerAfterPlayMs);
    ASSERT_EQ(control.dialog()->findChild<QLabel*>("time")->text(), "01:15--00:12");
    const QImage shot = velmora::test::Grab(&control);
    EXPECT_EQ(shot.size(), QSize(CPlayerDialog::kWidth, CPlayerDialog::kHeight));
    EXPECT_TRUE(velmora::test::MatchesGolden(shot, "controls/sambric/golden/player_panel.png"));
  }
  platform::ui::SetTimerSource(previous);
}

}  // namespace
}  // namespace sambric
