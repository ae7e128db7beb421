// Screenshots of the work panel (corner and bar) and of the play and record
// panels on an Xvfb display, compared with the golden images in golden/
// (remade with VELMORA_UPDATE_GOLDEN=1 and looked at before they are kept).
#include <QApplication>
#include <QCursor>
#include <QTest>

#include <gtest/gtest.h>

#include "client/examscreen/screen/media_panels.h"
#include "client/examscreen/screen/question_work_panel.h"
#include "platform/controlhost/register_server.h"
#include "platform/qt/window_timer.h"
#include "platform/time/clock.h"
#include "platform/windows/windows.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/screenshot.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"

namespace velmora::examscreen {
namespace {

const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kXvfb);

class PanelShots : public ::testing::Test {
 protected:
  void SetUp() override {
    QCursor::setPos(1200, 900);
    // The real player: the play panel is taken with it, not with an empty area.
    setenv("VELMORA_MEDIA_SINK", "fakesink sync=true", 1);
    for (const char* file : {"Feltran.ocx", "HLRecodeWav.ocx", "Sambric.ocx"})
      ASSERT_TRUE(platform::com::registerServer(file).ok()) << file;
    previousTimers_ = platform::ui::SetTimerSource(&timers_);  // the clock stands still
    platform::time::SetClock(&clock_);
    previousBackend_ = platform::windows::SetBackend(&platform::windows::Fake());
  }
  void TearDown() override {
    platform::windows::SetBackend(previousBackend_);
    platform::time::SetClock(nullptr);
    platform::ui::SetTimerSource(previousTimers_);
  }
  // The window is on the screen and the display server has answered every
  // request made so far: a late answer to an earlier move or resize would
  // lay the panel out again after the picture was taken.
  static void Settle(QWidget* window) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, velmora::test::kEventWaitMs));
    ASSERT_TRUE(velmora::test::WaitFor([window] {
      const QRect before = window->geometry();
      QGuiApplication::sync();
      return window->geometry() == before;
    }));
  }
  static void Check(QWidget* window, const char* golden) {
    Settle(window);
    const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(velmora::test::MatchesGolden(shot, std::string("client/examscreen/screen/golden/") + golden + ".png",
                                             0.03, 12));
  }

  velmora::test::TempRoot root_;
  platform::time::FakeClock clock_;
  platform::ui::ClockTimers timers_{clock_};
  platform::ui::TimerSource* previousTimers_ = nullptr;
  platform::windows::Backend* previousBackend_ = nullptr;
};

TEST_F(PanelShots, WorkPanelCornerAndBar) {
  QWidget screen;
  CQuestionWorkPanel panel(&screen);
  panel.desktopRect = [] { return QRect(0, 0, 640, 480); };
  panel.SetQuestionText(
      "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\\f0\\fs24 "
      "\\b Word\\b0  operation: open the document, set the title in bold and save it.\\par}");
  panel.SetWorkFolderText("本题工作目录：D:\\KS\\0001\\WORD1");
  panel.StartClock(1500);
  timers_.Advance(1000);
  panel.ShowPanel();
  Check(&panel, "work_panel_corner");
  panel.OnZoom();
  Check(&panel, "work_panel_bar");
}

TEST_F(PanelShots, PlayAndRecordPanels) {
  CPlayPanelDlg play;
  play.SetPlayInfo(true, "D:\\KS\\0001\\TL1\\听力一.wma", 0, 1);
  play.show();
  ASSERT_FALSE(play.player().GetControl()->IsPlaceholder());
  Check(&play, "play_panel");
  CRecordPanelDlg record;
  record.SetFileName("D:\\KS\\0001\\KY1\\口语.wav");
  record.show();
  Check(&record, "record_panel");
}

}  // namespace
}  // namespace velmora::examscreen
