// The practice shell opens the desktop's input method as Velmora does: on a
// display of the test's own with openbox and neither a session bus nor an
// input method, Corvane started for a practice (--practice, as the demo
// starts it) runs an fcitx5 of its own while the practice runs; the Velmora
// it starts (the stand-in) inherits its bus and the toolkits' variables, and
// a session opened with that Velmora's environment, as Velmora's start opens
// one, finds that fcitx5 and starts none; once the shell has ended, the
// fcitx5 and the bus it started are gone. As root and as an ordinary user.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/desktop/desktop_apps.h"
#include "platform/desktop/input_method.h"
#include "platform/process/process.h"
#include "shell/corvane/corvane_testutil.h"
#include "tests/testkit/pinyin_keys.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/wait.h"
#include "tests/testkit/window_manager.h"
#include "tests/testkit/xvfb.h"

namespace corvane::test {
namespace {

namespace desk = platform::desktop;

// The variables a process was started with.
std::map<std::string, std::string> StartEnvironment(pid_t pid) {
  std::map<std::string, std::string> variables;
  const std::string text = platform::process::ProcFileText(pid, "environ");
  for (size_t at = 0, end; at < text.size(); at = end + 1) {
    end = text.find('\0', at);
    if (end == std::string::npos) end = text.size();
    const std::string entry = text.substr(at, end - at);
    const size_t equals = entry.find('=');
    if (equals != std::string::npos) variables[entry.substr(0, equals)] = entry.substr(equals + 1);
  }
  return variables;
}

// A running child of parent that runs program (0: none).
pid_t ChildRunning(pid_t parent, const fsys::path& program) {
  std::error_code ec;
  for (const fsys::directory_entry& entry : fsys::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::stoi(name);
    if (velmora::test::RunningParent(pid) == parent && fsys::read_symlink(entry.path() / "exe", ec) == program)
      return pid;
  }
  return 0;
}

class CorvaneInputMethodTest : public PracticeInstall, public ::testing::WithParamInterface<bool> {};

TEST_P(CorvaneInputMethodTest, ThePracticeShellRunsOneForItsVelmoraAndEndsIt) {
  if (!velmora::test::RunsHereAs(GetParam())) return;
  if (!desk::FindInPath("fcitx5")) GTEST_SKIP() << "fcitx5 is not installed";
  velmora::test::XvfbServer server(340, 40);
  ASSERT_TRUE(server.running());
  setenv("DISPLAY", server.display().c_str(), 1);
  velmora::test::WindowManager openbox("openbox");
  ASSERT_TRUE(openbox.running());
  // A bare X session: no bus, no input method, a home of its own.
  for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "QT_IM_MODULE", "GTK_IM_MODULE", "XMODIFIERS", "XDG_CONFIG_HOME",
                           "XDG_DATA_HOME"})
    unsetenv(name);
  const fsys::path home = root_.root() / "home";
  fsys::create_directories(home);
  setenv("HOME", home.c_str(), 1);

  fsys::copy_file(velmora::test::BinDir() / "Corvane", programs_ / "Corvane");
  WriteEnvRule("D:\\KS\\EXAM");
  AddPaper("G1", "Paper01", {{"SysMenu.tts", "menu"}, {"1/a.txt", "answer"}});
  const fsys::path hold = root_.root() / "hold";
  velmora::test::WriteFile(hold, "");
  platform::process::StartOptions options;
  options.extraEnv = {"CORVANE_STANDIN_HOLD=" + hold.string(), "LD_LIBRARY_PATH=" + velmora::test::BinDir().string(),
                      "QT_QPA_PLATFORM=xcb"};
  options.nullStdin = true;
  std::optional<platform::process::Process> shell =
      platform::process::Start({(programs_ / "Corvane").string(), "--practice", "G1", "1"}, options);
  ASSERT_TRUE(shell);
  struct ShellEnd {
    platform::process::Process& shell;
    const fsys::path& hold;
    ~ShellEnd() {
      std::error_code ec;
      fsys::remove(hold, ec);
      if (shell.Wait(velmora::test::kEventWaitMs) != platform::process::kWaitObject0) shell.Terminate();
    }
  } shellEnd{*shell, hold};

  // The practice's Velmora at work, and the environment the shell gave it.
  pid_t velmora = 0;
  ASSERT_TRUE(velmora::test::WaitFor([&] { return (velmora = ChildRunning(shell->pid(), programs_ / "Velmora")) != 0; }))
      << "the shell started no Velmora";
  std::map<std::string, std::string> given = StartEnvironment(velmora);
  EXPECT_EQ(given["QT_IM_MODULE"], "fcitx");
  EXPECT_EQ(given["XMODIFIERS"], "@im=fcitx");
  ASSERT_FALSE(given["DBUS_SESSION_BUS_ADDRESS"].empty()) << "no bus for Velmora";
  setenv("DBUS_SESSION_BUS_ADDRESS", given["DBUS_SESSION_BUS_ADDRESS"].c_str(), 1);
  const pid_t fcitx = velmora::test::InputMethodProcess();
  ASSERT_NE(fcitx, 0) << "no input method answers on Velmora's bus";
  EXPECT_EQ(velmora::test::RunningParent(fcitx), shell->pid()) << "the input method is not the shell's";
  const pid_t bus = ChildRunning(shell->pid(), "/usr/bin/dbus-daemon");
  EXPECT_NE(bus, 0) << "the shell started no bus";
  {
    std::string why;
    const std::unique_ptr<desk::InputMethodSession> velmoras = desk::InputMethodSession::Open(&why);
    ASSERT_TRUE(velmoras) << why;
    EXPECT_EQ(velmoras->startedPid(), 0) << "Velmora would start an input method of its own";
    EXPECT_EQ(velmora::test::InputMethodProcess(), fcitx);
  }

  // The practice ends, and the shell with it.
  std::error_code ec;
  fsys::remove(hold, ec);
  ASSERT_EQ(shell->Wait(velmora::test::kEventWaitMs), platform::process::kWaitObject0);
  EXPECT_EQ(shell->exitCode(), 0);
  EXPECT_TRUE(velmora::test::WaitFor([&] { return velmora::test::RunningParent(fcitx) == 0; }))
      << "the shell's fcitx5 still runs";
  EXPECT_TRUE(velmora::test::WaitFor([&] { return velmora::test::RunningParent(bus) == 0; }))
      << "the shell's bus still runs";
}

INSTANTIATE_TEST_SUITE_P(Person, CorvaneInputMethodTest, ::testing::Bool(), velmora::test::PersonName);

}  // namespace
}  // namespace corvane::test
