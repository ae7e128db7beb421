// The hidden main dialog on a 1024 x 768 Xvfb screen with no window manager
// and under openbox, in a practice started as the practice shell starts it:
// the exam screen shows its owner, the main dialog, which a person must not
// see, so the manager gives it no frame (what stands on the screen for it
// is its own 1 x 1) and not the keyboard. Read from the X server (the
// root's children, xdotool).
#include <QApplication>

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/app/client_main_dlg.h"
#include "client/app/practice_testutil.h"
#include "client/app/start_mode.h"
#include "client/examscreen/screen/exam_screen_dlg.h"
#include "client/examscreen/screen/exam_screen_testing.h"
#include "platform/desktop/desktop_apps.h"
#include "platform/fs/fs.h"
#include "platform/process/process.h"
#include "platform/shm/shm.h"
#include "platform/windows/windows.h"
#include "platform/windows/x11_stacking.h"
#include "tests/fixtures/paper/paper_fixture.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"
#include "tests/testkit/window_manager.h"
#include "tests/testkit/x_desktop.h"
#include "tests/testkit/x_input.h"

namespace client {
namespace {

const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kXvfb);

constexpr int kKey = 0x29;

bool Viewable(WId window) {
  const auto info = platform::windows::Describe(window);
  return info && info->visible;
}

// The window manager of a row: "" none, else the program run on the
// test's display for the test.
class MainDialogOnXTest : public velmora::test::ExamScreenSuite, public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    if (!GetParam().empty()) {
      if (!platform::desktop::FindInPath(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
      manager_.emplace(GetParam());
      ASSERT_TRUE(manager_->running()) << GetParam() << " did not take over the display";
    }
    ASSERT_TRUE(testutil::LeaveSmallPractice(*root_, kKey));
    main_ = std::make_unique<CClientMainDlg>();
    main_->SetExitFunction([this](int code) { exits_.push_back(code); });
    main_->SetControlRegistrar([](const std::string&) { return true; });
  }
  void TearDown() override {
    main_.reset();
    shm_unlink(platform::shm::PosixName(kLaunchShareName).c_str());
    manager_.reset();
  }

  std::optional<velmora::test::WindowManager> manager_;
  velmora::test::DesktopClient reader_{std::getenv("DISPLAY")};
  std::vector<int> exits_;
  std::unique_ptr<CClientMainDlg> main_;
};

TEST_P(MainDialogOnXTest, TheMainDialogTheExamScreenShowsHasNoFrame) {
  ASSERT_TRUE(main_->OnInitDialog());
  ASSERT_EQ(main_->startMode(), kModePractice);
  velmora::examscreen::CExamScreenDlg& screen = main_->ExamScreen();
  ASSERT_FALSE(screen.windowGone());
  ASSERT_TRUE(velmora::test::PumpUntil([&] { return Viewable(screen.winId()); }));
  // Shown by the screen: on the screen in its 1 x 1, framed by nobody.
  ASSERT_TRUE(velmora::test::PumpUntil([&] { return Viewable(main_->winId()); }));
  std::string shows;
  EXPECT_TRUE(velmora::test::PumpUntil([&] {
    shows = reader_.Geometry(platform::windows::TopLevelOf(main_->winId()));
    return shows.rfind("1x1+", 0) == 0;
  })) << "the main dialog shows as " << shows;
  // Nor does the manager give it the keyboard (without one the keyboard
  // follows the pointer).
  if (!GetParam().empty()) {
    std::string focus;
    ASSERT_TRUE(velmora::test::Xdo({"getwindowfocus"}, &focus));
    EXPECT_NE(std::strtoul(focus.c_str(), nullptr, 10), static_cast<unsigned long>(main_->winId()))
        << "the hidden main dialog has the keyboard";
  }
  velmora::test::SaveScreen("main_dialog_beside_the_practice_" + (GetParam().empty() ? std::string("bare") : GetParam()));
}

INSTANTIATE_TEST_SUITE_P(, MainDialogOnXTest, ::testing::Values(std::string(), std::string("openbox")),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return info.param.empty() ? std::string("NoWindowManager") : info.param;
                         });

}  // namespace
}  // namespace client
