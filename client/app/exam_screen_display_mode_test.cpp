// The exam display mode as a candidate meets it, on a wide exam computer:
// Xorg's dummy driver with a 1366 x 768 screen that also offers 1024 x 768
// (qt_app.h, kWideXorg), the client's own display object (RandR), and a
// practice started from a launch record of the independent Python writer.
// The window system is the judge: xrandr reads the screen's size, xwininfo
// the exam screen window's place, xwd the picture. While the exam screen
// shows, the screen is 1024 x 768 and the window covers it from (0, 0);
// after the candidate leaves (LEAVE and the confirmation, clicked through
// the X server) the screen has its own 1366 x 768 back, also when the
// exam mode was asked for a second time meanwhile. The pictures are
// left in the build folder (exam_display_mode_*.png).
#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "client/app/client_main_dlg.h"
#include "client/app/practice_testutil.h"
#include "client/app/message_box_dlg.h"
#include "client/app/start_mode.h"
#include "client/examscreen/screen/exam_screen_dlg.h"
#include "client/examscreen/screen/exam_screen_testing.h"
#include "client/examscreen/widgets/hl_btn_st.h"
#include "platform/fs/fs.h"
#include "platform/process/process.h"
#include "platform/shm/shm.h"
#include "tests/fixtures/paper/paper_fixture.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/x_input.h"
#include "tests/testkit/xvfb.h"

namespace client {
namespace {

const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kWideXorg);

constexpr int kKey = 0x29;

// A window's place on the screen as xwininfo reads it from the X server,
// "x,y WxH"; empty while the window is not viewable.
std::string WindowPlace(WId window) {
  std::string out;
  if (velmora::test::Run({"xwininfo", "-id", std::to_string(window)}, &out) != 0) return "";
  std::smatch x, y, w, h;
  if (!std::regex_search(out, x, std::regex("Absolute upper-left X:\\s+(-?\\d+)")) ||
      !std::regex_search(out, y, std::regex("Absolute upper-left Y:\\s+(-?\\d+)")) ||
      !std::regex_search(out, w, std::regex("Width:\\s+(\\d+)")) || !std::regex_search(out, h, std::regex("Height:\\s+(\\d+)")) ||
      out.find("IsViewable") == std::string::npos)
    return "";
  return x[1].str() + "," + y[1].str() + " " + w[1].str() + "x" + h[1].str();
}

// The whole screen read back by xwd, as a PNG in the build folder.
bool SaveScreenPicture(const std::string& name) {
  const std::string xwd = (velmora::test::BinDir() / (name + ".xwd")).string();
  std::string ppm, png;
  const bool ok = velmora::test::Run({"xwd", "-root", "-silent", "-out", xwd}) == 0 &&
                  velmora::test::Run({"xwdtopnm", xwd}, &ppm) == 0 && !ppm.empty();
  std::remove(xwd.c_str());
  if (!ok) return false;
  const std::string ppmPath = (velmora::test::BinDir() / (name + ".ppm")).string();
  velmora::test::WriteFile(ppmPath, ppm);
  const bool converted = velmora::test::Run({"pnmtopng", ppmPath}, &png) == 0 && !png.empty();
  std::remove(ppmPath.c_str());
  if (converted) velmora::test::WriteFile(velmora::test::BinDir() / (name + ".png"), png);
  return converted;
}

// The centre of a widget on the screen.
QPoint Centre(const QWidget* widget) { return widget->mapToGlobal(widget->rect().center()); }

class ExamScreenDisplayModeTest : public velmora::test::ExamScreenSuite {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testutil::LeaveSmallPractice(*root_, kKey));
    main_ = std::make_unique<CClientMainDlg>();  // with the client's own display object
    main_->SetExitFunction([this](int code) { exits_.push_back(code); });
    main_->SetControlRegistrar([](const std::string&) { return true; });
  }
  void TearDown() override {
    main_.reset();
    shm_unlink(platform::shm::PosixName(kLaunchShareName).c_str());
  }

  std::vector<int> exits_;
  std::unique_ptr<CClientMainDlg> main_;
};

TEST_F(ExamScreenDisplayModeTest, TheExamScreenCoversTheExamModeAndTheScreenGetsItsOwnModeBack) {
  ASSERT_EQ(velmora::test::XrandrCurrentSize(), "1366x768");
  ASSERT_TRUE(main_->OnInitDialog());
  ASSERT_EQ(main_->startMode(), kModePractice);
  velmora::examscreen::CExamScreenDlg& screen = main_->ExamScreen();
  ASSERT_FALSE(screen.windowGone());
  EXPECT_EQ(screen.templateId(), 354);

  EXPECT_EQ(velmora::test::XrandrCurrentSize(), "1024x768");
  std::string place;
  EXPECT_TRUE(velmora::test::PumpUntil([&] {
    place = WindowPlace(screen.winId());
    return place == "0,0 1024x768";
  })) << place;
  EXPECT_EQ(velmora::test::XrandrCurrentSize(), "1024x768");
  // The login asked for again while the exam mode is set (a second 开启登录
  // from the server) leaves the screen as it is and keeps the site's mode.
  main_->SetExamDisplayMode();
  EXPECT_EQ(velmora::test::XrandrCurrentSize(), "1024x768");
  QApplication::processEvents();
  EXPECT_TRUE(SaveScreenPicture("exam_display_mode_exam"));

  // The candidate leaves: LEAVE, then CONFIRM on the box that asks.
  std::string asked;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = dynamic_cast<CMessageBoxDlg*>(QApplication::activeModalWidget());
    // Clicked once the server shows it: a click before goes to the screen.
    if (!box || !box->isVisible() || WindowPlace(box->winId()).empty()) return;
    poll.stop();
    asked = box->logic().text();
    QApplication::processEvents();
    SaveScreenPicture("exam_display_mode_leave");
    velmora::test::ClickAt(Centre(box->confirmButton()));
  });
  poll.start(20);
  ASSERT_TRUE(screen.button(velmora::examscreen::IDC_LEAVE)->isVisible());
  ASSERT_TRUE(velmora::test::ClickAt(Centre(screen.button(velmora::examscreen::IDC_LEAVE))));
  EXPECT_TRUE(velmora::test::PumpUntil([&] { return !exits_.empty(); })) << asked;
  EXPECT_EQ(asked, "执行“关闭”将不交卷，并直接退出考试。\r\n确认：退出\r\n返回：继续答题");
  EXPECT_EQ(exits_, std::vector<int>{400000}) << "a practice left without a hand-in";
  EXPECT_TRUE(screen.windowGone());
  EXPECT_EQ(velmora::test::XrandrCurrentSize(), "1366x768");
  EXPECT_TRUE(SaveScreenPicture("exam_display_mode_after"));
}

}  // namespace
}  // namespace client
