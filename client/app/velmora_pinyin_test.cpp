// Chinese in the real Velmora program through the input method its own start
// opens: on a display of the test's own with openbox and a session bus but
// no fcitx5, Velmora started for a practice (as the practice shell starts
// it) starts fcitx5; a person's Ctrl+Shift and pinyin keys (xdotool key)
// give 计算机 in the exam screen's fill-in blank, stored when the blank is
// left; and once Velmora has ended, killed as the practice shell ends it,
// the fcitx5 it started is gone. As root and as an ordinary user.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include <QImage>

#include "client/app/practice_testutil.h"
#include "platform/desktop/desktop_apps.h"
#include "platform/desktop/input_method.h"
#include "platform/process/process.h"
#include "tests/fixtures/paper/answer_list_file.h"
#include "tests/testkit/framebuffer.h"
#include "tests/testkit/pinyin_keys.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"
#include "tests/testkit/window_manager.h"
#include "tests/testkit/x_input.h"
#include "tests/testkit/xvfb.h"

namespace {

namespace fsys = std::filesystem;
namespace desk = platform::desktop;

constexpr int kKey = 0x29;

std::string Gbk(const char8_t* utf8) {
  return platform::text::Utf8ToGbk(reinterpret_cast<const char*>(utf8)).value_or("");
}

// One fill-in question of one blank for the practice's candidate.
velmora::test::PaperDescription FillInPaper() {
  velmora::test::PaperDescription p;
  p.candidateId = "2010010001";
  velmora::test::PaperQuestion fill;
  fill.text = Gbk(u8"计算机的英文是____。");
  fill.tag = "TK1";
  fill.score = "3";
  fill.blanks = {{"[HL]computer[/HL]", ""}};
  p.categories = {{Gbk(u8"填空题"), 5, 0, "", {fill}}};
  p.files.push_back({"Temp.TTS", std::string(12, '\0')});
  return p;
}

// The lowest box of white at least 150 pixels wide left of the question
// list (the last blank, below the question's text); null when none shows.
QRect LowestWhiteBox(const QImage& screen) {
  const auto whiteRun = [&](int y, int* left) {
    for (int x = 0, run = 0; x < std::min(screen.width(), 700); ++x) {
      run = screen.pixel(x, y) == qRgb(255, 255, 255) ? run + 1 : 0;
      if (run == 150) *left = x - 149;
      if (run >= 150 && (x + 1 == std::min(screen.width(), 700) || screen.pixel(x + 1, y) != qRgb(255, 255, 255)))
        return x + 1 - *left;
    }
    return 0;
  };
  for (int bottom = screen.height() - 1; bottom >= 0; --bottom) {
    int left = 0;
    const int width = whiteRun(bottom, &left);
    if (width == 0) continue;
    int top = bottom;
    for (int l = 0; top > 0 && whiteRun(top - 1, &l) == width && l == left;) --top;
    return QRect(left, top, width, bottom - top + 1);
  }
  return {};
}

class VelmoraPinyinTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!desk::FindInPath("fcitx5")) GTEST_SKIP() << "fcitx5 is not installed";
  }
};

TEST_P(VelmoraPinyinTest, ItsOwnStartGivesChineseInTheFillInBlankAndEndsItsInputMethodWithIt) {
  if (!velmora::test::RunsHereAs(GetParam())) return;
  velmora::test::TempRoot root;
  const fsys::path home = root.root() / "home";
  fsys::create_directories(home);
  velmora::test::XvfbServer server(300, 40);
  ASSERT_TRUE(server.running());
  setenv("DISPLAY", server.display().c_str(), 1);
  setenv(velmora::test::kFramebufferVariable, server.framebuffer().c_str(), 1);
  velmora::test::WindowManager openbox("openbox");
  ASSERT_TRUE(openbox.running());
  // A desktop session's bus, without an input method on it.
  for (const char* name : {"QT_IM_MODULE", "GTK_IM_MODULE", "XMODIFIERS", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
    unsetenv(name);
  setenv("HOME", home.c_str(), 1);
  std::string bus;
  ASSERT_EQ(velmora::test::Run({"dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"}, &bus), 0);
  std::istringstream busLines(bus);
  std::string address;
  pid_t busPid = 0;
  busLines >> address >> busPid;
  ASSERT_GT(busPid, 0) << bus;
  setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  struct BusEnd {
    pid_t pid;
    ~BusEnd() { kill(pid, SIGTERM); }
  } busEnd{busPid};
  ASSERT_EQ(velmora::test::InputMethodProcess(), 0) << "an input method runs already";

  ASSERT_TRUE(client::testutil::LeaveSmallPractice(root, kKey, FillInPaper()));
  platform::process::StartOptions options;
  options.extraEnv = {"VELMORA_ROOT=" + root.root().string(), "QT_QPA_PLATFORM=xcb"};
  options.nullStdin = true;
  std::optional<platform::process::Process> velmora =
      platform::process::Start({(velmora::test::BinDir() / "Velmora").string(), "[HLX]0123-4567[HLY]"}, options);
  ASSERT_TRUE(velmora);
  pid_t fcitx = 0;
  ASSERT_TRUE(velmora::test::WaitFor([&] { return (fcitx = velmora::test::InputMethodProcess()) != 0; }))
      << "Velmora started no input method";
  EXPECT_EQ(velmora::test::RunningParent(fcitx), velmora->pid()) << "the input method is not Velmora's";
  // A person clicks into the blank (the white box beside "第1空") until it
  // has the input method's focus, steps to pinyin with Ctrl+Shift, types
  // the pinyin and leaves the blank with Tab.
  QRect blank;
  ASSERT_TRUE(velmora::test::WaitFor([&] { return !(blank = LowestWhiteBox(velmora::test::ScreenPicture())).isNull(); }))
      << "no blank shows";
  // Where a click leaves fcitx5 without the focus, a person leaves the blank
  // (Tab) and clicks into it again.
  bool again = false;
  const auto intoTheBlank = [&] {
    if (again) velmora::test::PressKeys("Tab");
    again = true;
    return blank.center();
  };
  ASSERT_TRUE(velmora::test::ClickUntilInputFocus(intoTheBlank, [] { return true; }))
      << "the blank never had the input method's focus";
  ASSERT_TRUE(velmora::test::PressKeys("ctrl+shift"));
  ASSERT_TRUE(velmora::test::WaitFor([] { return desk::CurrentInputMethod() == desk::kPinyinInputMethod; }))
      << "Ctrl+Shift did not step to pinyin";
  ASSERT_TRUE(velmora::test::TypePinyinWord());
  const fsys::path answers = root.drive('d') / "KS" / "hllstbin.Dat";
  EXPECT_TRUE(velmora::test::WaitFor([&] {
    return velmora::test::PressKeys("Tab") &&
           velmora::test::WaitFor([&] { return velmora::test::ReadListFile(answers)[1001] == Gbk(u8"计算机"); }, 3000);
  })) << "stored: " << platform::text::GbkToUtf8Lossy(velmora::test::ReadListFile(answers)[1001]);

  kill(velmora->pid(), SIGKILL);
  velmora->Wait(velmora::test::kEventWaitMs);
  EXPECT_TRUE(velmora::test::WaitFor([&] { return velmora::test::RunningParent(fcitx) == 0; }))
      << "the fcitx5 Velmora started still runs";
}

INSTANTIATE_TEST_SUITE_P(Person, VelmoraPinyinTest, ::testing::Bool(), velmora::test::PersonName);

}  // namespace
