// The exam screen's box that 返回 on the work panel opens (the client's
// message box, as the exam screen runs it), on a 1024 x 768 Xvfb screen
// with no window manager and under openbox, beside the real LibreOffice
// Writer with its Find & Replace dialog open over the screen's middle,
// where the box opens. The panel lifts that dialog above itself; the box
// stands above it (the X server's stacking order) and its CONFIRM takes a
// person's click before the box's countdown answers by itself; once the
// panel hides, the dialog is back in its program's layer, under the
// manager's under the exam screen that shows again. Answered 返回 (go on with the question), the
// box leaves Writer its keyboard: the person's next click on Writer's menu
// bar opens the menu. Pictures: VELMORA_SHOT_DIR.
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "client/app/message_box_dlg.h"
#include "client/examscreen/screen/exam_screen_testing.h"
#include "client/examscreen/screen/question_apps.h"
#include "client/examscreen/screen/question_start.h"
#include "client/examscreen/screen/question_work_panel.h"
#include "platform/desktop/desktop_apps.h"
#include "platform/windows/windows.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/wait.h"
#include "tests/testkit/window_manager.h"
#include "tests/testkit/x_desktop.h"
#include "tests/testkit/x_input.h"
#include "tests/testkit/x_stacking_order.h"

namespace client {
namespace {

const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kXvfb);

using platform::windows::WindowId;
using velmora::examscreen::CQuestionWorkPanel;
using velmora::test::Below;
using velmora::test::Viewable;

class WorkPanelBoxOnXTest : public velmora::test::ExamScreenSuite, public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    if (GetParam().empty()) return;
    if (!platform::desktop::FindInPath(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
    manager_.emplace(GetParam());
    ASSERT_TRUE(manager_->running()) << GetParam() << " did not take over the display";
  }
  void TearDown() override {
    panel_.reset();
    velmora::examscreen::EndStandIns();
    if (office_) {
      kill(-office_->pid(), SIGKILL);
      office_->Wait(20000);
    }
    manager_.reset();
  }

  // The point of the screen at (x, y) of the window's own area (inside the
  // manager's frame when one runs).
  QPoint At(WindowId window, int x, int y) {
    int width = 0, height = 0, left = 0, top = 0;
    if (std::sscanf(other_.Geometry(window).c_str(), "%dx%d+%d+%d", &width, &height, &left, &top) != 4) return {-1, -1};
    return {left + x, top + y};
  }

  // Writer as a Word question starts it, and the panel over it as the
  // exam screen shows it, whose 返回 runs the exam screen's box; once the
  // box shows, `onBox` (the box) runs and clicks one of its buttons.
  void StartWriterWithThePanel(const std::function<void(CMessageBoxDlg&)>& onBox) {
    if (platform::desktop::ProgramName(platform::desktop::AppRole::kWordProcessor).empty())
      GTEST_SKIP() << "no LibreOffice";
    office_ = velmora::examscreen::StartQuestionProgram("WINWORD.EXE", "");
    ASSERT_TRUE(office_);
    ASSERT_TRUE(velmora::test::PumpUntil([&] { return (writer_ = velmora::test::WindowTitled("LibreOffice Writer")) != 0; }));
    screen_.setGeometry(0, 0, 1024, 768);
    panel_ = std::make_unique<CQuestionWorkPanel>(&screen_);
    panel_->messageBox = [this, onBox](const std::string& text, int mode, int seconds) {
      CMessageBoxDlg box(&screen_);
      QTimer::singleShot(0, &box, [&box, onBox] { onBox(box); });
      answer_ = box.Show(text, mode, seconds, "");
      return answer_;
    };
    panel_->SetAppWindow(writer_);
    ASSERT_TRUE(panel_->ShowPanel());
    ASSERT_TRUE(velmora::test::PumpUntil([&] { return Viewable(panel_->winId()) && Below(writer_, panel_->winId()); }));
  }
  // Clicks 返回 on the panel and waits for the box's answer.
  bool ClickReturn() {
    QWidget* toMain = panel_->button(velmora::examscreen::IDC_PANEL_TO_MAIN);
    return velmora::test::ClickAt(toMain->mapToGlobal(toMain->rect().center())) &&
           velmora::test::PumpUntil([&] { return answer_ != 0; });
  }

  std::optional<velmora::test::WindowManager> manager_;
  velmora::test::DesktopClient other_{std::getenv("DISPLAY")};
  WindowId writer_ = 0;
  int answer_ = 0;
  QDialog screen_;  // the exam screen, the panel's owner and the box's
  std::optional<platform::process::Process> office_;
  std::unique_ptr<CQuestionWorkPanel> panel_;
};

TEST_P(WorkPanelBoxOnXTest, TheBoxOfReturnStandsAboveALiftedDialogWhichGoesBackWhenThePanelHides) {
  bool boxOnTop = false;
  WindowId dialog = 0;
  ASSERT_NO_FATAL_FAILURE(StartWriterWithThePanel([&](CMessageBoxDlg& box) {
    boxOnTop = velmora::test::PumpUntil([&] { return Viewable(box.winId()) && Below(dialog, box.winId()); });
    velmora::test::SaveScreen(std::string("work_panel_box_over_find_and_replace_") +
                              (GetParam().empty() ? "bare" : GetParam()));
    QWidget* confirm = box.confirmButton();
    EXPECT_TRUE(velmora::test::ClickAt(confirm->mapToGlobal(confirm->rect().center())));
  }));
  const WindowId writer = writer_, panel = panel_->winId();

  // Find & Replace as a person opens it, dragged over the screen's middle.
  const pid_t office = platform::windows::Describe(writer)->pid;
  const std::vector<platform::windows::WindowInfo> shown = platform::windows::List();
  ASSERT_TRUE(velmora::test::Xdo({"windowfocus", "--sync", std::to_string(writer)}));
  ASSERT_TRUE(velmora::test::PressKeys("ctrl+h"));
  ASSERT_TRUE(velmora::test::PumpUntil([&] {
    for (const platform::windows::WindowInfo& w : platform::windows::List())
      if (w.pid == office && w.visible && std::none_of(shown.begin(), shown.end(), [&](const auto& s) { return s.id == w.id; }))
        dialog = w.id;
    return dialog != 0;
  })) << "Find & Replace did not open";
  ASSERT_TRUE(velmora::test::Xdo({"windowmove", "--sync", std::to_string(dialog), "212", "184"}));
  ASSERT_TRUE(velmora::test::PumpUntil([&] { return Below(panel, dialog); })) << "the dialog under the panel";

  ASSERT_TRUE(ClickReturn()) << "no box";
  EXPECT_TRUE(boxOnTop) << "the box under Find & Replace";
  EXPECT_EQ(answer_, 1) << "CONFIRM did not take the click";
  // The panel hid; the exam screen shows, under a manager over the dialog
  // back in its layer (without one LibreOffice restacks its dialog itself).
  EXPECT_TRUE(velmora::test::PumpUntil([&] { return !Viewable(panel) && Viewable(screen_.winId()); }));
  EXPECT_TRUE(velmora::test::PumpUntil([&] {
    return velmora::test::XProperty(dialog, "_NET_WM_STATE").find("_NET_WM_STATE_ABOVE") == std::string::npos &&
           (GetParam().empty() || Below(dialog, screen_.winId()));
  })) << "Find & Replace left above the exam screen";
  velmora::test::SaveScreen(std::string("exam_screen_after_return_over_writer_") +
                            (GetParam().empty() ? "bare" : GetParam()));
}

TEST_P(WorkPanelBoxOnXTest, AfterTheBoxOfReturnIsAnsweredBackTheFirstClickOnTheMenuBarOpensTheMenu) {
  ASSERT_NO_FATAL_FAILURE(StartWriterWithThePanel([](CMessageBoxDlg& box) {
    EXPECT_TRUE(velmora::test::PumpUntil([&] { return Viewable(box.winId()); }));
    QWidget* back = box.backButton();
    EXPECT_TRUE(velmora::test::ClickAt(back->mapToGlobal(back->rect().center())));
  }));
  const WindowId writer = writer_;
  const auto menuBar = [&] { return At(writer, 20, 12); };
  // Writer takes clicks on its menu bar once it has drawn it: a person
  // whose click did nothing clicks again (Escape closes the menu).
  const auto menuOpensOnClick = [&](int clicks, int boundMs) {
    const std::vector<WindowId> before = platform::windows::StackingOrder();
    for (int click = 0; click < clicks; ++click) {
      if (!velmora::test::ClickAt(menuBar())) return false;
      if (QTest::qWaitFor([&] {
            for (WindowId w : platform::windows::StackingOrder())
              if (std::find(before.begin(), before.end(), w) == before.end() && Viewable(w)) return true;
            return false;
          }, boundMs)) {
        return velmora::test::PressKeys("Escape");
      }
    }
    return false;
  };
  ASSERT_TRUE(menuOpensOnClick(5, 4000)) << "no menu after five clicks on Writer's menu bar";
  ASSERT_TRUE(velmora::test::ClickAt(At(writer, 300, 300)));
  ASSERT_TRUE(ClickReturn()) << "no box";
  EXPECT_EQ(answer_, 2);
  EXPECT_TRUE(menuOpensOnClick(1, static_cast<int>(velmora::test::kEventWaitMs)))
      << "the first click on the menu bar after the box did nothing";
}

INSTANTIATE_TEST_SUITE_P(, WorkPanelBoxOnXTest, ::testing::Values(std::string(), std::string("openbox")),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return info.param.empty() ? std::string("NoWindowManager") : info.param;
                         });

}  // namespace
}  // namespace client
