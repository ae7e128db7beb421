// The hand-in on an opened exam screen (paper from the paper fixture, the
// dispatcher stand-in loaded by name): the practice ending with its close
// code, the three confirmations of SCROLL, review mode, the countdown that
// the practice opening starts, and the client's pieces around the marking
// (key lock, finish picture, review password, work panel, score dialog).
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "client/app/answer_entry_dlg.h"
#include "client/app/exam_screen_hand_in_ui.h"
#include "client/app/exam_screen_parts_ui.h"
#include "client/app/finish_picture_dlg.h"
#include "client/app/keyboard_lock.h"
#include "client/examscreen/screen/exam_screen_dlg.h"
#include "client/examscreen/screen/exam_screen_testing.h"
#include "client/examscreen/screen/hand_in_screen_testutil.h"
#include "client/examscreen/screen/score_report.h"
#include "foundation/share/practice_result.h"
#include "platform/process/process.h"
#include "platform/qt/qt_text.h"
#include "client/link/client_messages.h"
#include "platform/controlhost/register_server.h"
#include "tests/fixtures/paper/paper_fixture.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/temp_root.h"

namespace velmora::examscreen {
namespace {

static const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);
namespace fsys = std::filesystem;

class ExamScreenHandInTest : public test::HandInScreenTest {
 protected:
  void SetUp() override {
    test::HandInScreenTest::SetUp();
    velmora::test::PaperQuestion q;
    q.text = "word&&Z&&\r\nWord";
    q.tag = "OP1";
    ASSERT_NO_FATAL_FAILURE(WritePaper({{"Word操作题", 4, 2, "", {q}}}));
  }

  std::unique_ptr<CExamScreenDlg> Open(bool practice, bool review, std::vector<int> answers) {
    auto screen = MakeScreen(practice, review);
    screen->messageBox = [this, answers](const std::string& text, int, int) {
      messages_.push_back(text);
      return messages_.size() <= answers.size() ? answers[messages_.size() - 1] : 1;
    };
    EXPECT_TRUE(screen->Create(422));
    return screen;
  }
  void Drain() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }

  std::vector<std::string> messages_;
};

TEST_F(ExamScreenHandInTest, PracticeHandInClosesWithTheScore) {
  auto screen = Open(true, false, {});
  ASSERT_NE(screen->examClock(), nullptr);
  EXPECT_EQ(screen->examClock()->countdown(), 5400);
  EXPECT_TRUE(screen->examClock()->running());
  screen->HandIn(1);
  Drain();
  EXPECT_EQ(StandinCalls(), 1);
  EXPECT_EQ(closed_, std::vector<int>{304250});  // 300000 + 42.5 × 100
  EXPECT_FALSE(screen->examClock()->running());
  EXPECT_TRUE(messages_.empty());
}

TEST_F(ExamScreenHandInTest, BackAtTheSecondConfirmationKeepsWorking) {
  auto screen = Open(true, false, {1, 0});
  screen->HandIn(2);
  Drain();
  EXPECT_EQ(messages_.size(), 2u);
  EXPECT_EQ(StandinCalls(), 0);
  EXPECT_TRUE(closed_.empty());
  EXPECT_TRUE(screen->examClock()->running());
  messages_.clear();
  screen->messageBox = [this](const std::string& text, int, int) {
    messages_.push_back(text);
    return 1;
  };
  screen->HandIn(2);  // three times CONFIRM
  Drain();
  EXPECT_EQ(messages_.size(), 3u);
  EXPECT_EQ(closed_, std::vector<int>{304250});
}

TEST_F(ExamScreenHandInTest, ReviewModeIgnoresEveryTrigger) {
  auto screen = Open(false, true, {});
  for (int type : {1, 2, 3, 4}) screen->HandIn(type);
  Drain();
  EXPECT_EQ(StandinCalls(), 0);
  EXPECT_TRUE(messages_.empty());
  EXPECT_TRUE(closed_.empty());
}

// With the client's pieces connected: the keys are locked and the finish
// picture shows while Quillon marks (here it fails once and succeeds), the
// review password is asked for, the work panel is closed, the retry is
// noted in RunTimeLog.log; the score display unlocks before the dialog.
TEST_F(ExamScreenHandInTest, TheClientsPiecesAroundAPracticeHandIn) {
  settings_.TestSets[10] = '2';  // ask for the review password
  settings_.TestSets[22] = '6';  // heading "%5.1f"
  velmora::test::WriteFile(peer_ / "fail", "1");
  auto screen = Open(true, false, {});
  client::ConnectHandInUi(*screen);
  std::vector<std::string> folders;
  std::vector<std::pair<std::string, std::string>> scores;
  screen->handInUi.reviewPassword = [&](const std::string& folder) { folders.push_back(folder); };
  // The practice's close deletes the paper folder, so the run log is read
  // while the score shows.
  std::string log;
  screen->handInUi.scoreDialog = [&](const std::string& report, const std::string& heading) {
    EXPECT_FALSE(screen->IsKeyboardLocked());
    EXPECT_EQ(client::KeyLock().allKeys.load(), 0);
    scores.emplace_back(report, heading);
    log = velmora::test::ReadFile(folder_ / "RunTimeLog.log");
  };
  QWidget panel;
  panel.show();
  screen->handInUi.workPanel = [&] { return &panel; };
  // What the retry box finds while the marking runs.
  struct Seen {
    int allKeys = -1, escape = -1;
    bool finishShown = false;
    std::string step;
  } seen;
  screen->messageBox = [&](const std::string& text, int, int) {
    messages_.push_back(text);
    seen.allKeys = client::KeyLock().allKeys.load();
    seen.escape = client::KeyLock().escape.load();
    // The dialog classes carry no meta-object of their own, so findChild
    // would take any dialog child (the work panel) for it.
    for (QWidget* child : screen->findChildren<QWidget*>()) {
      if (auto* finish = dynamic_cast<client::CFinishPictureDlg*>(child)) {
        seen.finishShown = finish->isVisible();
        seen.step = platform::ui::ToGbk(finish->stepBox()->text());
      }
    }
    return 1;
  };
  screen->HandIn(1);
  Drain();
  EXPECT_EQ(StandinCalls(), 2);
  EXPECT_EQ(messages_, std::vector<std::string>{kMessageMarkingRetry});
  EXPECT_EQ(seen.allKeys, 1);
  EXPECT_EQ(seen.escape, 1);
  EXPECT_TRUE(seen.finishShown);
  EXPECT_EQ(seen.step, "正在处理考试结果");
  EXPECT_EQ(folders, std::vector<std::string>{"D:\\KS"});
  EXPECT_FALSE(panel.isVisible());
  ASSERT_EQ(scores.size(), 1u);
  EXPECT_EQ(scores[0].first.substr(0, 8), "显示成绩");
  EXPECT_EQ(scores[0].second, " 42.5");
  EXPECT_EQ(closed_, std::vector<int>{304250});
  EXPECT_FALSE(screen->IsKeyboardLocked());
  EXPECT_EQ(client::KeyLock().allKeys.load(), 0);
  EXPECT_EQ(client::KeyLock().escape.load(), 0);
  client::CFinishPictureDlg* finish = nullptr;
  for (QWidget* child : screen->findChildren<QWidget*>())
    if (auto* f = dynamic_cast<client::CFinishPictureDlg*>(child)) finish = f;
  ASSERT_NE(finish, nullptr);
  EXPECT_FALSE(finish->isVisible());  // the close hides it
  // Exactly one line of the failure, none of a second.
  size_t failedOnce = 0;
  for (size_t at = 0; (at = log.find("Quillon Failed 1 Times", at)) != std::string::npos; ++at) ++failedOnce;
  EXPECT_EQ(failedOnce, 1u) << log;
  EXPECT_NE(log.find("ExamID=0001  Quillon Failed 1 Times\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("Quillon Failed 2 Times"), std::string::npos);
}

// A hand-in that comes while an answer-sheet question is open (the time
// ran out, the server collects): the answer-entry dialog ends before the
// marking instead of staying over the finish picture.
TEST_F(ExamScreenHandInTest, AHandInEndsAnOpenAnswerEntryDialog) {
  auto screen = Open(true, false, {});
  client::ConnectHandInUi(*screen);
  client::ConnectScreenParts(*screen);
  ExamQuestionItem item{};
  item.categoryType = foundation::kCategoryOperation;
  item.kind = 1025;
  screen->questionStartHooks.answerEntry(*screen, item, 1, "{\\rtf1 sheet}", 600);
  QPointer<client::CAnswerEntryDlg> entry;
  for (QWidget* child : screen->findChildren<QWidget*>())
    if (auto* dialog = dynamic_cast<client::CAnswerEntryDlg*>(child)) entry = dialog;
  ASSERT_FALSE(entry.isNull());
  ASSERT_TRUE(entry->isVisible());
  bool visibleAtScore = true;
  screen->handInUi.scoreDialog = [&](const std::string&, const std::string&) {
    visibleAtScore = !entry.isNull() && entry->isVisible();
  };
  screen->HandIn(1);
  Drain();
  EXPECT_FALSE(visibleAtScore);
  EXPECT_EQ(StandinCalls(), 1);
  EXPECT_EQ(closed_, std::vector<int>{304250});
}

// Quillon failing twice: both lines, the final message, 3005, and the close
// releases the keys.
TEST_F(ExamScreenHandInTest, MarkingFailingTwiceClosesWith3005) {
  velmora::test::WriteFile(peer_ / "fail", "2");
  auto screen = Open(true, false, {});
  client::ConnectHandInUi(*screen);
  int scores = 0;
  screen->handInUi.scoreDialog = [&](const std::string&, const std::string&) { ++scores; };
  screen->HandIn(1);
  Drain();
  EXPECT_EQ(StandinCalls(), 2);
  EXPECT_EQ(messages_, (std::vector<std::string>{kMessageMarkingRetry, kMessageMarkingFailed}));
  EXPECT_EQ(closed_, std::vector<int>{kCloseHandInFailed});
  EXPECT_EQ(scores, 0);
  EXPECT_FALSE(screen->IsKeyboardLocked());
  EXPECT_EQ(client::KeyLock().allKeys.load(), 0);
  const std::string log = velmora::test::ReadFile(folder_ / "RunTimeLog.log");
  const size_t first = log.find("Quillon Failed 1 Times");
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_NE(log.find("Quillon Failed 2 Times", first), std::string::npos) << log;
}

// A marking whose log is gone by the time the score shows: the score
// display says that its lines cannot be shown, and shows the score.
TEST_F(ExamScreenHandInTest, AScoreWithoutItsMarkingLogSaysSo) {
  fsys::remove(peer_ / "logfolder");
  auto screen = Open(true, false, {});
  std::vector<std::string> reports;
  screen->handInUi.scoreDialog = [&](const std::string& report, const std::string& heading) {
    EXPECT_EQ(heading, "42.50");
    reports.push_back(report);
  };
  screen->HandIn(4);
  Drain();
  EXPECT_EQ(messages_, std::vector<std::string>{kMessageNoScoreReport});
  EXPECT_EQ(reports, std::vector<std::string>{"显示成绩"});
}

// A marking without hand-in shows the score and leaves the exam open; in
// test mode a practice hand-in shows no score dialog.
TEST_F(ExamScreenHandInTest, MarkWithoutHandInAndTestMode) {
  auto screen = Open(true, false, {});
  int scores = 0;
  screen->handInUi.scoreDialog = [&](const std::string&, const std::string& heading) {
    EXPECT_EQ(heading, "42.50");
    ++scores;
  };
  // The finish picture says what is done: the marking, no hand-in.
  std::vector<std::string> headings;
  screen->handInUi.finishHeading = [&](const std::string& heading) { headings.push_back(heading); };
  screen->HandIn(4);
  Drain();
  EXPECT_EQ(scores, 1);
  EXPECT_EQ(headings, std::vector<std::string>{"正在处理考试结果"});
  EXPECT_TRUE(closed_.empty());
  EXPECT_FALSE(screen->IsKeyboardLocked());
  EXPECT_FALSE(screen->windowGone());

  platform::process::SetCommandLine("Velmora.exe [HLX]x[HLY] TUXBEL");
  screen->HandIn(1);
  platform::process::SetCommandLine("Velmora.exe");
  Drain();
  EXPECT_EQ(scores, 1);
  EXPECT_EQ(closed_, std::vector<int>{304250});
  EXPECT_EQ(headings, (std::vector<std::string>{"正在处理考试结果", ""}));  // a hand-in keeps the picture's own
}

// The countdown's hand-in and the server's collection order meet: the
// second trigger arrives while the first hand-in runs (the marking dialog
// and the boxes keep the event loop going). One marking, one close.
TEST_F(ExamScreenHandInTest, ATriggerDuringAHandInIsIgnored) {
  auto screen = Open(true, false, {});
  bool fired = false;
  screen->handInUi.finishStep = [&](const std::string& step) {
    if (step != "正在处理考试结果" || fired) return;
    fired = true;
    platform::ui::MessageBus::Send(screen->handle(), WM_EXAM_FORCE_HANDIN);
  };
  screen->HandIn(1);
  Drain();
  EXPECT_TRUE(fired);
  EXPECT_EQ(StandinCalls(), 1);
  EXPECT_EQ(closed_, std::vector<int>{304250});
  EXPECT_TRUE(messages_.empty());
}

// The collection order that comes while Mark Scroll's score is on show is
// not lost: the hand-in follows once the score has been seen.
TEST_F(ExamScreenHandInTest, ACollectionDuringMarkScrollFollowsIt) {
  settings_.TestSets[5] = '1';  // Mark Scroll in practice
  auto screen = Open(true, false, {});
  int scores = 0;
  screen->handInUi.scoreDialog = [&](const std::string&, const std::string&) {
    if (++scores == 1) screen->HandIn(3);
  };
  screen->OnMarkScroll();
  EXPECT_EQ(StandinCalls(), 1);
  EXPECT_TRUE(closed_.empty());
  Drain();
  EXPECT_EQ(StandinCalls(), 2);
  EXPECT_EQ(scores, 2);
  EXPECT_EQ(closed_, std::vector<int>{304250});
}

// A delete asked while the hand-in is still on the stack (the main dialog
// answers the close inside the score dialog's loop) waits for it to return.
TEST_F(ExamScreenHandInTest, ADeleteDuringTheHandInWaitsForItToReturn) {
  CExamScreenDlg* screen = Open(true, false, {}).release();  // the event loop deletes it
  QPointer<CExamScreenDlg> alive(screen);
  bool stillThere = false;
  screen->handInUi.scoreDialog = [&](const std::string&, const std::string&) {
    screen->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    stillThere = !alive.isNull();
  };
  screen->HandIn(1);
  EXPECT_TRUE(stillThere);
  for (int i = 0; i < 5 && alive; ++i) {
    Drain();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  EXPECT_TRUE(alive.isNull());
  EXPECT_EQ(closed_, std::vector<int>{304250});
}

// The practice shell made its result block before the start: the practice
// hand-in leaves the whole result there (the exit code keeps 8 bits).
TEST_F(ExamScreenHandInTest, APracticeHandInLeavesTheResultForTheShell) {
  std::optional<platform::shm::Block> block = foundation::CreatePracticeResultBlock();
  ASSERT_TRUE(block);
  auto screen = Open(true, false, {});
  screen->HandIn(1);
  Drain();
  EXPECT_EQ(closed_, std::vector<int>{304250});
  EXPECT_EQ(foundation::ReadPracticeResult(), 304250);
}

}  // namespace
}  // namespace velmora::examscreen
