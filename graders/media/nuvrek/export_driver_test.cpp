// The export driver on a fake desktop and a fake clock: the program is a
// small script started as "Authorware 7.exe" through the process layer; its
// windows are rows of the fake window table; a recording keyboard plays
// Authorware's part (it opens the export dialog on the menu path, writes
// the export with the Python peer and shows "DONE"). Then the grader marks
// that export end to end. Bad input: no program, no piece, a program that
// hangs or ends at once.
#include "graders/media/nuvrek/export_driver.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "graders/media/nuvrek/aw_testkit.h"
#include "platform/time/clock.h"
#include "tests/testkit/wait.h"

namespace nuvrek {
namespace {

namespace win = platform::windows;
using test::AuthwareExam;

// Plays Authorware: records the keys and answers the menu path.
class StandInKeyboard : public ExportKeyboard {
 public:
  explicit StandInKeyboard(std::function<void()> writeExport) : writeExport_(std::move(writeExport)) {}
  void BringToFront(win::WindowId window) override { fronted.push_back(window); }
  void Press(int key, int modifier) override {
    keys.push_back(modifier ? modifier * 1000 + key : key);
    if (key == kKeyReturn && !dialog && keys.size() == 15) {  // the menu path's Enter
      dialog = win::Fake().Add("Export Piece to XML", "#32770");
      win::Fake().AddChild(dialog, "Exporting...");
    } else if (key == kKeyY && dialog) {
      writeExport_();
      win::Fake().AddChild(dialog, "Done");
    }
  }
  std::vector<int> keys;
  std::vector<win::WindowId> fronted;
  win::WindowId dialog = 0;

 private:
  std::function<void()> writeExport_;
};

class ExportDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousBackend_ = win::SetBackend(&win::Fake());
    win::Fake().Clear();
    platform::time::SetClock(&clock_);
  }
  void TearDown() override {
    SetExportKeyboard(nullptr);
    platform::time::SetClock(nullptr);
    win::Fake().Clear();
    win::SetBackend(previousBackend_);
  }

  std::filesystem::path InstallProgram(const std::string& body) { return AuthwareExam::InstallProgram(body); }

  // Whether every program the driver started has ended.
  static bool NoneLeft() {
    return velmora::test::WaitFor([] { return velmora::test::RunningChildren().empty(); });
  }

  AuthwareExam exam_;
  platform::time::FakeClock clock_;
  win::Backend* previousBackend_ = nullptr;
};

TEST_F(ExportDriverTest, NothingStartedWithoutProgramNameOrPiece) {
  exam_.WritePiece(true);
  StandInKeyboard keys([] {});
  SetExportKeyboard(&keys);
  EXPECT_FALSE(RunAuthwareExport(AuthwareExam::kAnswerFolder, "aw.a7p"));  // not configured
  std::filesystem::remove(InstallProgram("exit 0"));
  EXPECT_FALSE(RunAuthwareExport(AuthwareExam::kAnswerFolder, "aw.a7p"));  // program missing
  InstallProgram("exit 0");
  EXPECT_FALSE(RunAuthwareExport(AuthwareExam::kAnswerFolder, "aw"));      // no "."
  EXPECT_FALSE(RunAuthwareExport(AuthwareExam::kAnswerFolder, "x.a7p"));   // no piece
  EXPECT_TRUE(velmora::test::RunningChildren().empty());
  EXPECT_EQ(clock_.slept(), 0u);
}

TEST_F(ExportDriverTest, HangingProgramTimesOutAndIsEnded) {
  exam_.WritePiece(true);
  InstallProgram("exec sleep 600");
  StandInKeyboard keys([] {});
  SetExportKeyboard(&keys);
  EXPECT_FALSE(RunAuthwareExport(AuthwareExam::kAnswerFolder, "aw.a7p"));
  EXPECT_EQ(clock_.slept(), 240u * 500);  // 240 waits of 500 ms, then given up
  EXPECT_TRUE(NoneLeft());
  // The grader: code 3, and the old export on disk gives no grade.
  CAuthwareGrader grader;
  const std::string rule = "&&D&&\r\nOpenFile aw.a7p\r\n&10 RANGE::DOCUMENT MarkDocument\r\n";
  EXPECT_DOUBLE_EQ(grader.Score(rule.c_str(), AuthwareExam::kAnswerFolder, grading::CallerKey()), 0.0);
  EXPECT_EQ(grader.FailureCode(), CAuthwareGrader::kExportFailed);
}

// A fake clock whose every sleep also lets 10 ms of real time pass, so
// that a program started by the driver gets the time to end within the
// first rounds (240 rounds take 2.4 s).
class PacedClock : public platform::time::FakeClock {
 public:
  void Sleep(uint32_t ms) override {
    FakeClock::Sleep(ms);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
};

TEST_F(ExportDriverTest, ProgramThatEndsAtOnceIsNotWaitedFor) {
  exam_.WritePiece(true);
  const std::filesystem::path started =
      std::filesystem::path(::testing::TempDir()) / ("export-driver-started-" + std::to_string(getpid()));
  std::filesystem::remove(started);
  InstallProgram("echo started > '" + started.string() + "'; exit 3");
  StandInKeyboard keys([] {});
  SetExportKeyboard(&keys);
  PacedClock paced;
  platform::time::SetClock(&paced);
  // The rounds stop when the program is seen to have ended, long before the
  // 240 of a program that never shows its window; it may have ended before
  // the first round looked, so no wait at all is as good.
  EXPECT_FALSE(RunAuthwareExport(AuthwareExam::kAnswerFolder, "aw.a7p"));
  platform::time::SetClock(&clock_);
  EXPECT_TRUE(std::filesystem::exists(started)) << "the program was never started";
  EXPECT_LE(paced.slept(), 100u * 500);
  EXPECT_TRUE(keys.keys.empty());
  std::filesystem::remove(started);
}

// Without a keyboard nothing is started and nothing waited for.
TEST_F(ExportDriverTest, NoKeyboardCannotExport) {
  exam_.WritePiece(true);
  InstallProgram("exec sleep 600");
  const win::WindowId main = win::Fake().Add("Authorware 7 - [AW.A7P]");
  win::Fake().AddChild(main, "aw.a7p");
  EXPECT_FALSE(RunAuthwareExport(AuthwareExam::kAnswerFolder, "aw.a7p"));
  EXPECT_EQ(clock_.slept(), 0u);
  EXPECT_TRUE(velmora::test::RunningChildren().empty());
}

// The waits let the thread's events run: a timer due during a wait fires
// within it, as a progress window's repaint would.
TEST(ExportDriverWait, WaitsKeepEventsMoving) {
  int argc = 1;
  char name[] = "export_driver_test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  bool fired = false;
  QTimer::singleShot(20, [&] { fired = true; });
  const auto start = std::chrono::steady_clock::now();
  WaitPumping(300);
  EXPECT_TRUE(fired);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
}

// End to end: the driver starts the program, finds its windows, types the
// menu path and confirms the dialog; the grader marks what was exported.
TEST_F(ExportDriverTest, DrivesTheExportAndTheGraderMarksIt) {
  for (bool good : {true, false}) {
    win::Fake().Clear();
    InstallProgram("exec sleep 600");
    const win::WindowId main = win::Fake().Add("Authorware 7 - [aw.a7p]");
    win::Fake().AddChild(main, "Level 1");
    win::Fake().AddChild(main, "AW.A7P");
    StandInKeyboard keys([&] { exam_.WritePiece(good); });
    SetExportKeyboard(&keys);
    std::filesystem::remove(AuthwareExam::Native(AuthwareExam::InAnswer("aw.xml")));
    ASSERT_EQ(velmora::test::Run({velmora::test::Python(), test::PeerScript(), "piece",
                                  AuthwareExam::Native(AuthwareExam::kAnswerFolder).string(), "aw", "good"}),
              0);
    std::filesystem::remove(AuthwareExam::Native(AuthwareExam::InAnswer("aw.xml")));

    CAuthwareGrader grader;
    const std::string rule =
        "&&D&&\r\nOpenFile aw.a7p\r\n"
        "&10 RANGE::DOCUMENT MarkDocument(背景色=白色, 显示标题栏=是)\r\n"
        "&10 RANGE::DOCUMENT->RANGE::WAITICON(icontitle=等待) MarkIcon(单击鼠标=是, 时限==5)\r\n"
        "&10 RANGE::DOCUMENT->RANGE::CALCULATIONICON(icontitle=计算) MarkCDATA(Data=score:=10)\r\n";
    EXPECT_DOUBLE_EQ(grader.Score(rule.c_str(), AuthwareExam::kAnswerFolder, grading::CallerKey()),
                     good ? 3.0 : 0.0);
    EXPECT_EQ(grader.FailureCode(), 0);

    const int ctrlTab = kKeyControl * 1000 + kKeyTab;
    const std::vector<int> expected = {ctrlTab, kKeyAlt, kKeyF, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown,
                                       kKeyDown, kKeyDown, kKeyRight, kKeyDown, kKeyDown, kKeyDown, kKeyReturn,
                                       kKeyTab, kKeyReturn, kKeyY, kKeyReturn};
    EXPECT_EQ(keys.keys, expected);
    ASSERT_EQ(keys.fronted.size(), 2u);
    EXPECT_EQ(keys.fronted[0], main);
    EXPECT_EQ(keys.fronted[1], keys.dialog);
    EXPECT_TRUE(NoneLeft());
  }
}

}  // namespace
}  // namespace nuvrek
