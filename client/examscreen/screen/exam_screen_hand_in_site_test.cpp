// The exam-mode hand-in against a real MariaDB: the time keeping of the
// opening, the stored and verified mark and the steps after the pack. The
// paper (two web-page questions) is marked by the real Quillon with its
// web-page grader; the stored score is read back with the mysql client,
// deciphered by the independent cipher model (tests/peers/kestrin) and
// compared with the item scores of the stored results summed by Python.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "client/app/login_testutil.h"
#include "client/db/exam_site_connection.h"
#include "client/db/exam_site_db.h"
#include "client/examscreen/screen/answer_pack.h"
#include "client/examscreen/screen/exam_screen_dlg.h"
#include "client/examscreen/screen/hand_in_testutil.h"
#include "client/link/client_messages.h"
#include "platform/fs/fs.h"
#include "platform/qt/qt_message_sink.h"
#include "platform/text/text.h"
#include "tests/testkit/file_holder.h"
#include "tests/testkit/qt_app.h"

namespace velmora::examscreen {
namespace {

const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);

namespace fsys = std::filesystem;
using test::HandInPaper;

class HandInSiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!site_.Create("velmora_handin", &why)) VELMORA_DB_SKIP_UNLESS_REQUIRED(why);
    ASSERT_TRUE(paper_.Write(&why)) << why;
    ASSERT_TRUE(client::test::Connect(site_, connection_, &why)) << why;
    ASSERT_TRUE(site_.Sql("insert into systemstate values ('002', '20261214105959')"));
    AddCandidate(0);
    owner_.resize(10, 10);
    ownerHandle_ = platform::ui::MessageBus::Attach(&owner_, [this](uint32_t id, platform::ui::WParam w, platform::ui::LParam) {
      if (id == client::WM_CLIENT_CHILD_CLOSED) closed_.push_back(static_cast<int>(w));
      if (id == client::WM_CLIENT_UPLOAD_ANSWERS) uploads_.push_back(reinterpret_cast<const char*>(w));
      return platform::ui::LParam(1);
    });
  }
  void TearDown() override { platform::ui::MessageBus::Detach(ownerHandle_); }

  void AddCandidate(int extraMinutes) {
    ASSERT_TRUE(site_.Sql("delete from studentinfo; insert into studentinfo set testflag='" + std::string(HandInPaper::kFlag) +
                          "', ExamineeID='0001', ExamineeName='考生', ExamDate='2026-12-14', StartTime='10:00', "
                          "EndTime='11:00', TestCCID='3', CurrCode=1, Code=0, ProNum=5, TestID=1, TestNum=2, delay=" +
                          std::to_string(extraMinutes)));
  }
  StudentInfoRecord Candidate() {
    client::db::CExamSiteDb db;
    db.AttachConnection(connection_.handle());
    StudentInfoRecord record{};
    EXPECT_TRUE(db.GetStudentInfo(HandInPaper::kFlag, "0001", &record)) << db.GetLastErrorText();
    return record;
  }
  std::unique_ptr<CExamScreenDlg> Open() {
    auto screen = std::make_unique<CExamScreenDlg>(&owner_);
    screen->SetExamContext(paper_.Settings(), Candidate(), EnvRuleEntry{}, {});
    screen->SetPaperKey(HandInPaper::kKey);
    screen->SetDatabase(&connection_);
    screen->messageBox = [this](const std::string& text, int, int) {
      messages_.push_back(text);
      return 1;
    };
    screen->Create(354);
    return screen;
  }
  void Drain() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }

  velmora::test::ExamSiteTestDb site_;
  client::db::ExamSiteConnection connection_;
  HandInPaper paper_;
  QWidget owner_;
  platform::ui::WindowHandle ownerHandle_ = 0;
  std::vector<int> closed_;
  std::vector<std::string> uploads_, messages_;
};

// A slot ending at 11:00 with the server at 10:59:59: 60 seconds, the start
// of work (ProNum 5) and state 2 stored; no server time closes with 3002.
TEST_F(HandInSiteTest, ExamModeKeepsTimeByTheSiteClock) {
  auto screen = Open();
  ASSERT_FALSE(screen->windowGone()) << (messages_.empty() ? "" : messages_.back());
  ASSERT_NE(screen->examClock(), nullptr);
  EXPECT_EQ(screen->examClock()->countdown(), 60);
  EXPECT_EQ(screen->examClock()->earlySeconds(), -3599);  // no minimum, the slot began at 10:00:00
  EXPECT_TRUE(screen->examClock()->running());
  EXPECT_EQ(site_.Rows("select UStartTime, CurrCode from studentinfo"), "10:59\t2\n");
  screen->StopTimeKeeping();

  AddCandidate(5);  // extra minutes
  ASSERT_TRUE(site_.Sql("update systemstate set value='20261214113000'"));  // after the slot's end
  screen = Open();
  ASSERT_NE(screen->examClock(), nullptr);
  EXPECT_EQ(screen->examClock()->countdown(), 300);
  screen->StopTimeKeeping();

  ASSERT_TRUE(site_.Sql("delete from systemstate"));
  AddCandidate(0);
  closed_.clear();
  screen = Open();
  Drain();
  EXPECT_TRUE(screen->windowGone());
  EXPECT_EQ(closed_, std::vector<int>{3002});
  EXPECT_EQ(site_.Rows("select UStartTime, CurrCode from studentinfo"), "NULL\t1\n");
}

// The whole exam-mode ending short of the upload: end time, marking, mark
// stored and verified, the archive packed, its size and state 3 stored and
// the upload asked of the owner; then the upload's result ends the screen.
TEST_F(HandInSiteTest, HandInStoresAVerifiedMarkAndPacksTheAnswers) {
  paper_.AnswerQuestions();
  auto screen = Open();
  ASSERT_FALSE(screen->windowGone());
  std::vector<std::string> steps;
  int locked = 0;
  screen->handInUi.finishStep = [&](const std::string& step) {
    steps.push_back(step);
    if (screen->IsKeyboardLocked()) ++locked;
  };
  screen->HandIn(1);
  ASSERT_TRUE(velmora::test::WaitFor([&] {
    QApplication::processEvents();
    return !uploads_.empty() || !closed_.empty();
  })) << (messages_.empty() ? "" : messages_.back());
  ASSERT_EQ(uploads_, std::vector<std::string>{"0001"}) << (messages_.empty() ? "" : messages_.back());
  EXPECT_TRUE(messages_.empty()) << messages_[0];
  EXPECT_TRUE(screen->IsKeyboardLocked());
  EXPECT_EQ(screen->marking().total(), paper_.kExpectedTotal);

  // The stored row, read and checked without the client's code.
  const test::StoredMark stored = test::ReadStoredMark(site_, HandInPaper::kFlag, "0001", HandInPaper::kKey);
  EXPECT_EQ(stored.endTime, "10:59");
  EXPECT_EQ(stored.plainScore, "10.00");
  EXPECT_DOUBLE_EQ(stored.resultSum, 10.0);
  EXPECT_EQ(stored.log.substr(0, 6), screen->marking().log().substr(0, 6));
  EXPECT_EQ(site_.Rows("select CurrCode, UEndTime from studentinfo"), "3\t10:59\n");
  const auto size = platform::fs::FileSize(AnswerArchivePath(HandInPaper::kFolder, "0001"));
  ASSERT_TRUE(size);
  EXPECT_EQ(site_.Rows("select Remark from studentinfo"), std::to_string(*size) + "\n");
  EXPECT_EQ(test::UnpackedAnswer(AnswerArchivePath(HandInPaper::kFolder, "0001"), "WEB1\\index.htm"), paper_.PassingPage());
  EXPECT_EQ(steps, (std::vector<std::string>{"正在处理考试结果", "正在上传考试结果", "正在验证信息完整性", "正在更新考生状态",
                                             "正在处理考生答卷", "正在更新考生状态", "正在上传考生答卷"}));
  EXPECT_EQ(locked, static_cast<int>(steps.size()) - 1);  // locked after the first step

  // A failed upload: abnormal state "006", the backup, the station row, 100.
  std::vector<std::pair<std::string, std::string>> scores;
  screen->handInUi.scoreDialog = [&](const std::string& report, const std::string& heading) {
    scores.emplace_back(report, heading);
  };
  screen->handInUi.stationAddress = [](std::string* address, std::string* host) {
    *address = "10.0.0.9";
    *host = "pc9";
    return true;
  };
  ASSERT_TRUE(site_.Sql("insert into computerinfo (IpAddr, WSDirect, State) values ('10.0.0.9', 'old', 1)"));
  platform::ui::MessageBus::Send(screen->handle(), WM_EXAM_UPLOAD_DONE, 0);
  Drain();
  EXPECT_EQ(messages_, std::vector<std::string>{"无法上传答卷包。请监考机处理。"});
  EXPECT_EQ(site_.Rows("select Code from studentinfo"), "6\n");
  EXPECT_EQ(site_.Rows("select WSDirect, State from computerinfo"), "pc9\t0\n");
  EXPECT_TRUE(platform::fs::Exists(BackupArchivePath(HandInPaper::kFolder, "0001")));
  EXPECT_TRUE(platform::fs::Exists(AnswerArchivePath(HandInPaper::kFolder, "0001")));
  EXPECT_EQ(closed_, std::vector<int>{100});
  EXPECT_FALSE(screen->IsKeyboardLocked());
  EXPECT_TRUE(scores.empty());  // the show-score byte is '0'
}

// The verification of a stored mark: the score text must be digits and
// "." within 0.01 of the stored results' sum.
TEST_F(HandInSiteTest, VerificationOfTheStoredMark) {
  paper_.AnswerQuestions();
  auto screen = Open();
  ASSERT_TRUE(screen->MarkAnswers(1)) << (messages_.empty() ? "" : messages_.back());
  ASSERT_TRUE(screen->StoreMarkResult());
  EXPECT_TRUE(screen->VerifyStoredMark());
  const std::string key = test::StoredScoreKey(site_, HandInPaper::kFlag, "0001");
  struct Case {
    const char* score;
    bool verifies;
  } cases[] = {{"10.00", true}, {"10.01", true}, {"9.99", true}, {"10.011", false}, {"9.989", false},
               {"1O.00", false}, {"10.00 ", false}, {"", false}};
  for (const Case& c : cases) {
    ASSERT_TRUE(site_.Sql("update studentinfo set HMark='" + test::EncipherScore(c.score, key) + "'"));
    EXPECT_EQ(screen->VerifyStoredMark(), c.verifies) << c.score;
  }
  // A blob longer than the read-back block is refused, although the
  // sections it begins with still add up to the score.
  ASSERT_TRUE(site_.Sql("update studentinfo set HMark='" + test::EncipherScore("10.00", key) + "'"));
  ASSERT_TRUE(site_.Sql("update studentinfo set Mark=concat(Mark, repeat(char(0), 102400 - length(Mark)))"));
  EXPECT_TRUE(screen->VerifyStoredMark()) << "a blob of the block's size";
  ASSERT_TRUE(site_.Sql("update studentinfo set Mark=concat(Mark, char(0))"));
  EXPECT_FALSE(screen->VerifyStoredMark());
  // A mark blob that was not stored.
  ASSERT_TRUE(site_.Sql("update studentinfo set HMark='" + test::EncipherScore("10.00", key) + "', Mark=NULL"));
  EXPECT_FALSE(screen->VerifyStoredMark());
}

// The make-up state refuses the hand-in before anything is stored.
TEST_F(HandInSiteTest, MakeUpStateRefusesTheHandIn) {
  auto screen = Open();
  ASSERT_TRUE(site_.Sql("update studentinfo set CurrCode=5"));
  screen->HandIn(1);
  Drain();
  EXPECT_EQ(closed_, std::vector<int>{kCloseHandInFailed});
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "当前考生已被设定为“补考”状态。当前试卷已声明作废，拒绝交卷。请考生重新登录，参加补考。");
  EXPECT_EQ(site_.Rows("select UEndTime, HMark from studentinfo"), "NULL\tNULL\n");
  EXPECT_FALSE(screen->IsKeyboardLocked());
}

// A file of the answers that another program holds at the backup is told
// in a real box of the screen's own thread, and the backup waits for the
// person: the screen closes only after the box has been answered.
TEST_F(HandInSiteTest, AFileInUseAtTheBackupWaitsForThePersonsAnswer) {
  paper_.AnswerQuestions();
  platform::ui::InstallQtUi();
  const fsys::path held = *platform::fs::ToNative(std::string(HandInPaper::kFolder) + "\\WEB1\\index.htm");
  auto holder = velmora::test::HoldOpen(held);
  ASSERT_TRUE(holder);
  auto screen = Open();
  ASSERT_FALSE(screen->windowGone());
  bool answered = false, closedAfterAnswer = false;
  screen->handInUi.stationAddress = [&](std::string*, std::string*) {
    closedAfterAnswer = answered;
    return false;
  };
  // The box is answered from the event loop it runs in, as a person does,
  // a while after it showed: a backup that went on without the answer
  // would have ended by then.
  std::string text;
  bool onUiThread = false, closedBeforeAnswer = false;
  QTimer person;
  QObject::connect(&person, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !text.empty()) return;
    text = box->text().toStdString();
    onUiThread = box->thread() == QApplication::instance()->thread();
    QTimer::singleShot(3000, box, [&, box] {
      closedBeforeAnswer = !closed_.empty();
      answered = true;
      if (!box->buttons().isEmpty()) box->buttons().front()->click();  // its one button, OK
    });
  });
  person.start(20);
  platform::ui::MessageBus::Post(screen->handle(), WM_EXAM_UPLOAD_DONE, 1);
  ASSERT_TRUE(velmora::test::WaitFor([&] {
    QApplication::processEvents();
    return answered && !closed_.empty();
  }));
  person.stop();
  EXPECT_EQ(text, platform::text::GbkToUtf8Lossy("检测到有文件被占用！文件名为\nD:\\KS\\0001\\WEB1\\index.htm"));
  EXPECT_TRUE(onUiThread);
  EXPECT_FALSE(closedBeforeAnswer);
  EXPECT_EQ(closed_, std::vector<int>{100});
  EXPECT_TRUE(closedAfterAnswer);
  holder->Terminate();
  holder->Wait(velmora::test::kEventWaitMs);
  platform::ui::UninstallQtUi();
}

}  // namespace
}  // namespace velmora::examscreen
