// The Corvane program as a candidate uses it, on a 1024 x 768 Xvfb screen
// with clicks and keys through the X server: after a practice and after the
// environment check the main dialog comes back and the shell goes on
// running until 退出. Velmora is the stand-in, the check a script; both run
// while a hold file exists, so the test sees the dialog hidden meanwhile.
#include <gtest/gtest.h>

#include <QRect>

#include <signal.h>

#include <algorithm>
#include <sstream>

#include "platform/process/process.h"
#include "shell/corvane/corvane_dlg.h"
#include "shell/corvane/corvane_testutil.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/wait.h"
#include "tests/testkit/x_input.h"

namespace corvane::test {
namespace {

const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kXvfb);

using velmora::test::Xdo;

class CorvaneProgramTest : public PracticeInstall {
 protected:
  void SetUp() override {
    PracticeInstall::SetUp();
    // The shell's folder is its program's: a copy beside the stand-in.
    fsys::copy_file(velmora::test::BinDir() / "Corvane", programs_ / "Corvane");
    WriteEnvRule("D:\\KS\\EXAM");
    AddPaper("G1", "Paper01", {{"SysMenu.tts", "menu"}, {"1/a.txt", "answer"}});
    velmora::test::WriteFile(hold_, "");
    platform::process::StartOptions options;
    options.extraEnv = {"CORVANE_STANDIN_HOLD=" + hold_.string(),
                        "LD_LIBRARY_PATH=" + velmora::test::BinDir().string()};
    auto shell = platform::process::Start({(programs_ / "Corvane").string()}, options);
    ASSERT_TRUE(shell);
    shell_process_ = *shell;
    ASSERT_TRUE(velmora::test::WaitFor([&] { return ShownAt(&origin_); })) << "the main dialog never showed";
  }
  void TearDown() override {
    if (shell_process_.valid() && shell_process_.Wait(0) != platform::process::kWaitObject0) {
      shell_process_.Terminate();
      shell_process_.Wait(60000);
    }
    PracticeInstall::TearDown();
  }

  // Whether the shell's window is mapped; its place on the screen then.
  bool ShownAt(QPoint* origin) {
    std::string found;
    if (!Xdo({"search", "--all", "--onlyvisible", "--pid", std::to_string(shell_process_.pid()), "--name", "Velmora"},
             &found) ||
        found.empty()) {
      return false;
    }
    std::string geometry;
    std::istringstream ids(found);
    std::string id;
    ids >> id;
    if (!Xdo({"getwindowgeometry", "--shell", id}, &geometry)) return false;
    int x = 0, y = 0;
    std::istringstream lines(geometry);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("X=", 0) == 0) x = std::stoi(line.substr(2));
      if (line.rfind("Y=", 0) == 0) y = std::stoi(line.substr(2));
    }
    *origin = QPoint(x, y);
    return true;
  }
  // The dialog shown again, where it now is.
  bool Shown() { return ShownAt(&origin_); }
  // Whether a box of the shell's is on the screen (all conditions: a search
  // by pid or name alone also finds the dialog); its window id then.
  bool FindBox(std::string* box) {
    return Xdo({"search", "--all", "--onlyvisible", "--pid", std::to_string(shell_process_.pid()), "--name", "^Corvane$"},
               box) &&
           !box->empty();
  }
  bool BoxShown() {
    std::string ignored;
    return FindBox(&ignored);
  }
  // Whether the window has the keys.
  bool HasFocus(const std::string& window) {
    std::string focus;
    return Xdo({"getwindowfocus"}, &focus) && focus.substr(0, focus.find('\n')) == window;
  }
  bool Click(int control) { return velmora::test::ClickAt(origin_ + ControlPixels(control).center()); }
  bool ShellRuns() { return shell_process_.Wait(0) == platform::process::kWaitTimeout; }

  // Writes the environment check: it notes each run in the log, runs while
  // the hold file exists and ends with the code.
  void WriteCheck(int code) {
    velmora::test::WriteFile(programs_ / "Quessel", "#!/bin/sh\necho ran >> '" + log_.string() +
                                                        "'\nwhile [ -e '" + hold_.string() +
                                                        "' ]; do sleep 0.05; done\nexit " + std::to_string(code) + "\n");
    fsys::permissions(programs_ / "Quessel", fsys::perms::owner_all);
  }
  int Runs() {
    if (!fsys::exists(log_)) return 0;
    const std::string log = velmora::test::ReadFile(log_);
    return static_cast<int>(std::count(log.begin(), log.end(), '\n'));
  }
  // The window id of a box the shell shows under its name (the dialog is
  // hidden meanwhile); "" when none came or the shell ended.
  std::string ShellBox() {
    std::string box;
    velmora::test::WaitFor([&] { return !ShellRuns() || FindBox(&box); });
    return box.substr(0, box.find('\n'));
  }
  // The shell still answers a click: a further check runs (it fails, so
  // no message) and the dialog is back afterwards.
  ::testing::AssertionResult StillAnswers() {
    WriteCheck(1);
    const int before = Runs();
    if (!Click(IDC_ENV_CHECK)) return ::testing::AssertionFailure() << "xdotool failed";
    if (!velmora::test::WaitFor([&] { return !ShellRuns() || Runs() > before; })) {
      velmora::test::SaveScreen("corvane_check_not_run");
      return ::testing::AssertionFailure() << "the click ran no check" << (BoxShown() ? " (a box is shown)" : "");
    }
    if (!ShellRuns())
      return ::testing::AssertionFailure() << "the shell had ended (exit code " << shell_process_.exitCode().value_or(-1)
                                           << ")";
    if (!velmora::test::WaitFor([&] { return !ShellRuns() || Shown(); }) || !ShellRuns())
      return ::testing::AssertionFailure() << "the shell ended after a check";
    return ::testing::AssertionSuccess();
  }

  // Ends with 退出 and checks that the shell ends as it should.
  void ExitWithTheButton() {
    ASSERT_TRUE(Click(IDC_EXIT));
    ASSERT_EQ(shell_process_.Wait(60000), platform::process::kWaitObject0);
    EXPECT_EQ(shell_process_.exitCode(), 0);
  }

  fsys::path hold_ = root_.root() / "hold", log_ = root_.root() / "check.log";
  platform::process::Process shell_process_;
  QPoint origin_;
};

TEST_F(CorvaneProgramTest, TheDialogComesBackAfterAPractice) {
  // 随机试卷, then the group with the keyboard: its one paper is drawn.
  ASSERT_TRUE(Click(IDC_RANDOM));
  ASSERT_TRUE(velmora::test::PressKeys("Tab"));
  ASSERT_TRUE(velmora::test::PressKeys("Down"));
  velmora::test::SaveScreen("corvane_before_start");
  ASSERT_TRUE(Click(IDC_START));
  ASSERT_TRUE(velmora::test::WaitFor([&] { return fsys::exists(report_); })) << "Velmora was not started";
  EXPECT_TRUE(velmora::test::WaitFor([&] { return !Shown(); })) << "the dialog stayed shown during the practice";
  fsys::remove(hold_);
  ASSERT_TRUE(velmora::test::WaitFor([&] { return !ShellRuns() || Shown(); }));
  velmora::test::SaveScreen("corvane_after_practice");
  EXPECT_TRUE(StillAnswers());
  ExitWithTheButton();
}

TEST_F(CorvaneProgramTest, TheDialogComesBackAfterTheEnvironmentCheck) {
  WriteCheck(0);
  ASSERT_TRUE(Click(IDC_ENV_CHECK));
  EXPECT_TRUE(velmora::test::WaitFor([&] { return !Shown(); })) << "the dialog stayed shown during the check";
  fsys::remove(hold_);
  // The fit environment is told in a message box; Return closes it.
  const std::string box = ShellBox();
  ASSERT_TRUE(ShellRuns()) << "the shell ended with the check";
  velmora::test::SaveScreen("corvane_environment_fit");
  ASSERT_TRUE(Xdo({"windowfocus", "--sync", box, "key", "Return"}));
  ASSERT_TRUE(velmora::test::WaitFor([&] { return !ShellRuns() || Shown(); }));
  EXPECT_TRUE(StillAnswers());
  ExitWithTheButton();
}

// Without the check program the person is told so in a box of the
// shell's, instead of the dialog only hiding and coming back.
TEST_F(CorvaneProgramTest, AMissingCheckProgramIsTold) {
  fsys::remove(programs_ / "Quessel");
  fsys::remove(hold_);  // the later check ends at once
  ASSERT_TRUE(Click(IDC_ENV_CHECK));
  const std::string box = ShellBox();
  ASSERT_TRUE(ShellRuns());
  velmora::test::SaveScreen("corvane_environment_check_missing");
  EXPECT_EQ(Runs(), 0);
  // A click on the box's free corner gives it the keys, then Return.
  ASSERT_TRUE(Xdo({"mousemove", "--window", box, "5", "5", "click", "1"}));
  ASSERT_TRUE(velmora::test::WaitFor([&] { return HasFocus(box); })) << "the click gave the box no keys";
  ASSERT_TRUE(velmora::test::PressKeys("Return"));
  ASSERT_TRUE(velmora::test::WaitFor([&] { return !ShellRuns() || (!BoxShown() && Shown()); }));
  EXPECT_TRUE(StillAnswers());
  ExitWithTheButton();
}

// Corvane --practice tells how Velmora ended: a Velmora killed (SIGKILL,
// whose 128 + 9 looks like an exit code of 137) is said to be ended by that
// signal and the shell ends with 1; one that ends by itself has its exit
// code's low byte explained and the shell ends with 0.
class CorvanePracticeRunTest : public PracticeInstall {};

TEST_F(CorvanePracticeRunTest, SaysWhetherVelmoraEndedItselfOrWasEndedByASignal) {
  WriteEnvRule("D:\\KS\\EXAM");
  AddPaper("G1", "Paper01", {{"SysMenu.tts", "menu"}, {"1/a.txt", "answer"}});
  fsys::copy_file(velmora::test::BinDir() / "Corvane", programs_ / "Corvane");
  const fsys::path hold = root_.root() / "hold";
  const struct {
    bool killed;
    int exitCode;
    std::string said;
  } rows[] = {{true, 1, "was ended by the signal SIGKILL (9"}, {false, 0, "ended with exit code 137 (the low byte"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.killed ? "killed" : "ended itself");
    fsys::remove(report_);
    velmora::test::WriteFile(hold, "");
    const fsys::path output = root_.root() / "corvane.out";
    platform::process::StartOptions options;
    options.stdoutPath = output.string();
    options.extraEnv = {"CORVANE_STANDIN_HOLD=" + hold.string(), "LD_LIBRARY_PATH=" + velmora::test::BinDir().string()};
    // 300000 + 100 x 1.69: the low byte of 300169 is 137, as SIGKILL's code.
    if (!row.killed) options.extraEnv.push_back("CORVANE_STANDIN_RESULT=300169");
    std::optional<platform::process::Process> shell =
        platform::process::Start({(programs_ / "Corvane").string(), "--practice", "G1", "1"}, options);
    ASSERT_TRUE(shell);
    ASSERT_TRUE(velmora::test::WaitFor([&] { return fsys::exists(report_); })) << "Velmora was not started";
    if (row.killed) {
      int killed = 0;
      for (const platform::process::ProcessInfo& p : platform::process::List())
        if (p.exePath == programs_ / "Velmora" && ::kill(p.pid, SIGKILL) == 0) ++killed;
      ASSERT_EQ(killed, 1);
    } else {
      fsys::remove(hold);
    }
    ASSERT_EQ(shell->Wait(60000), platform::process::kWaitObject0);
    const std::string said = velmora::test::ReadFile(output);
    EXPECT_EQ(shell->exitCode(), row.exitCode) << said;
    EXPECT_NE(said.find(row.said), std::string::npos) << said;
  }
}

}  // namespace
}  // namespace corvane::test
