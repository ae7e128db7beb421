// The export driver end to end on an Xvfb display of its own: the
// "Authorware 7.exe" it starts through the process layer is a stand-in
// (tests/peers/x11's window client showing the piece window and its
// children), found with the window finder through the X11 window layer; a
// recording keyboard opens the export dialog (a second window client) on
// the menu path and writes the export with the Python peer when the
// overwrite question is answered. The grader then marks the export: every
// rule line of a table on a passing and a failing export.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "graders/media/nuvrek/aw_testkit.h"
#include "graders/media/nuvrek/export_driver.h"
#include "helpers/windowfinder/window_finder.h"
#include "platform/process/process.h"
#include "platform/windows/x11_backend.h"
#include "tests/testkit/wait.h"
#include "tests/testkit/xvfb.h"

namespace nuvrek {
namespace {

namespace win = platform::windows;
namespace fsys = std::filesystem;
using test::AuthwareExam;

fsys::path WindowPeer() { return velmora::test::BinDir() / "x11_window_peer"; }

// Whether no window of the stand-ins is left on the display. The display
// server removes a window some time after its client ended; a window left
// from the first pass would otherwise be found by the second.
bool StandInWindowsGone() {
  CWindowFinder finder;
  for (const char* title : {"Authorware", "Export"}) {
    CWindowFinder::HWND window = 0;
    if (finder.FindWindows(&window, title, -1, -1, false, false, nullptr, nullptr, 0) != 0) return false;
  }
  return true;
}

class StandInKeyboard : public ExportKeyboard {
 public:
  StandInKeyboard(fsys::path folder, bool good) : folder_(std::move(folder)), good_(good) {
    fsys::remove(folder_ / "dialog.ready");
  }
  ~StandInKeyboard() override {
    if (dialog_ && dialog_->Terminate()) dialog_->Wait(60000);
  }
  void BringToFront(win::WindowId window) override { fronted.push_back(window); }
  void Press(int key, int modifier) override {
    keys.push_back(modifier ? modifier * 1000 + key : key);
    if (key == kKeyReturn && keys.size() == 15) {  // the menu path's Enter: the dialog shows
      const fsys::path ready = folder_ / "dialog.ready";
      dialog_ = platform::process::Start(
          {WindowPeer().string(), "Export Piece to XML", "#32770", ready.string(), "Exporting...", "DONE"});
      ASSERT_TRUE(dialog_);
      ASSERT_TRUE(velmora::test::WaitFor([&] { return fsys::exists(ready); }));
    } else if (key == kKeyY) {  // the export is written
      ASSERT_EQ(velmora::test::Run({velmora::test::Python(), test::PeerScript(), "piece",
                                    AuthwareExam::Native(AuthwareExam::kAnswerFolder).string(), "aw",
                                    good_ ? "good" : "bad"}),
                0);
    }
  }
  std::vector<int> keys;
  std::vector<win::WindowId> fronted;

 private:
  fsys::path folder_;
  bool good_;
  std::optional<platform::process::Process> dialog_;
};

TEST(ExportDriverOnXvfb, StartsTheStandInDrivesTheExportAndTheGraderMarksIt) {
  if (!fsys::exists(WindowPeer()) || !fsys::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "no Xvfb or X client";
  velmora::test::XvfbServer server(300);
  ASSERT_TRUE(server.running());
  ::setenv("DISPLAY", server.display().c_str(), 1);  // the stand-in's display
  win::X11Backend x11(server.display());
  ASSERT_TRUE(x11.Available());
  win::Backend* previous = win::SetBackend(&x11);

  AuthwareExam exam;
  // The program: the window client showing the piece window.
  const fsys::path program = AuthwareExam::InstallProgram("");
  const fsys::path ready = program.parent_path() / "main.ready";
  AuthwareExam::InstallProgram("exec '" + WindowPeer().string() + "' 'Authorware 7 - [aw.a7p]' Authorware '" +
                                ready.string() + "' 'Level 1' \"$(basename \"$1\" | tr a-z A-Z)\"");

  for (bool good : {true, false}) {
    exam.WritePiece(!good);  // an older export, replaced by the driven one
    fsys::remove(ready);
    // Waits of the driver end once the stand-in's window is up.
    velmora::test::SettledClock clock([&] { return fsys::exists(ready); });
    platform::time::SetClock(&clock);
    {
      StandInKeyboard keys(program.parent_path(), good);
      SetExportKeyboard(&keys);
      std::string section;
      for (const test::RuleRow& row : test::kRules) section += std::string("&10 ") + row.line + "\r\n";
      const std::string rule = "&&D&&\r\nOpenFile aw.a7p\r\n" + section;
      CAuthwareGrader grader;
      double expected = 0;
      for (const test::RuleRow& row : test::kRules) expected += good ? row.good : row.bad;
      EXPECT_NEAR(grader.Score(rule.c_str(), AuthwareExam::kAnswerFolder, grading::CallerKey()), expected,
                  1e-9)
          << (good ? "good" : "bad");
      EXPECT_EQ(grader.FailureCode(), 0) << (good ? "good" : "bad");
      EXPECT_EQ(keys.keys.size(), 19u) << (good ? "good" : "bad");
      EXPECT_EQ(keys.fronted.size(), 2u) << (good ? "good" : "bad");
      SetExportKeyboard(nullptr);
    }
    platform::time::SetClock(nullptr);
    // The driver ended the stand-in; only the display server is left.
    const pid_t xvfb = server.pid();
    EXPECT_TRUE(velmora::test::WaitFor([xvfb] {
      const std::vector<pid_t> left = velmora::test::RunningChildren();
      return left.empty() || (left.size() == 1 && left[0] == xvfb);
    })) << (good ? "good" : "bad");
    EXPECT_TRUE(velmora::test::WaitFor(StandInWindowsGone)) << (good ? "good" : "bad");
  }
  win::SetBackend(previous);
}

}  // namespace
}  // namespace nuvrek
