// The time-limit refresh of a running exam: the main dialog, connected to
// a real MariaDB, opens the exam screen in exam mode; the site's clock
// (its system-state row, set with the mysql client) moves, and the
// refresh message to the main dialog sets the screen's countdown from the
// candidate's slot against the new server time. The countdown runs on
// window timers driven by a fake clock; the expected values are worked
// out by hand from the slot (10:00 to 11:00, no extra minutes).
#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

#include "client/app/client_main_dlg.h"
#include "client/app/login_testutil.h"
#include "client/app/machine_layers.h"
#include "client/app/server_requests.h"
#include "client/db/exam_site_db.h"
#include "client/examscreen/screen/exam_screen_dlg.h"
#include "client/examscreen/screen/hand_in_testutil.h"
#include "client/link/client_messages.h"
#include "platform/process/process.h"
#include "platform/qt/window_timer.h"
#include "platform/time/clock.h"
#include "tests/testkit/qt_app.h"

namespace velmora::examscreen {
namespace {

const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);

using test::HandInPaper;

class TimeLimitRefreshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!site_.Create("velmora_timelimit", &why)) VELMORA_DB_SKIP_UNLESS_REQUIRED(why);
    ASSERT_TRUE(paper_.Write(&why)) << why;
    ASSERT_TRUE(site_.Sql(
        "insert into testenvset set ExamID='" + std::string(HandInPaper::kFlag) +
        "', PaperFolder='D:\\\\KS\\\\0001', EnvText16='PAPER-07', EnvValue9=0, EnvValue25=1, TestSets='" +
        client::test::Sets({}) + "', patchversion='0';"
        "insert into inputmethod values ('微软拼音'), ('智能ABC');"
        "insert into studentinfo set testflag='" + HandInPaper::kFlag +
        "', ExamineeID='0001', ExamineeName='考生', ExamDate='2026-12-14', StartTime='10:00', EndTime='11:00', "
        "TestCCID='3', CurrCode=1, Code=0, ProNum=1, TestID=1, TestNum=2, delay=0;"
        "insert into systemstate values ('002', '20261214100000')"));
    platform::time::SetClock(&clock_);
    previousTimers_ = platform::ui::SetTimerSource(&timers_);

    main_ = std::make_unique<client::CClientMainDlg>();
    main_->SetDisplay(&display_);
    main_->SetPower(&power_);
    main_->SetExitFunction([this](int code) { exits_.push_back(code); });
    main_->SetControlRegistrar([](const std::string&) { return true; });  // the paper registered the screen's controls
    // A refused practice start sets the dialog up without its own connection.
    platform::process::SetCommandLine("Velmora.exe [HLX]1,x[HLY]");
    ASSERT_TRUE(main_->OnInitDialog());
    ASSERT_EQ(exits_, std::vector<int>{0});
    exits_.clear();
    platform::process::SetCommandLine("Velmora.exe");
    client::db::ExamSiteAccount account;
    account.user = site_.user();
    account.password = site_.password();
    account.port = site_.port();
    main_->SetDatabaseAccount(account);
    // The server's version reply names the database, as the link posts it.
    const std::string reply = site_.database() + ",," + std::to_string(HandInPaper::kKey + client::kPaperKeyOffset);
    platform::ui::MessageBus::Send(main_->handle(), client::WM_CLIENT_VERSION_REPLY,
                                   reinterpret_cast<platform::ui::WParam>(reply.c_str()));
    ASSERT_TRUE(main_->ConnectDatabase("127.0.0.1")) << main_->lastError();
    ASSERT_TRUE(main_->LoadTestSettings());

    client::db::CExamSiteDb db;
    db.AttachConnection(main_->databaseHandle());
    StudentInfoRecord candidate{};
    ASSERT_TRUE(db.GetStudentInfo(HandInPaper::kFlag, "0001", &candidate)) << db.GetLastErrorText();
    screen_ = &main_->ExamScreen();
    screen_->SetExamContext(main_->testSettings(), candidate, EnvRuleEntry{}, {});
    screen_->messageBox = [this](const std::string& text, int, int seconds) {
      messages_.emplace_back(text, seconds);
      return 1;
    };
    platform::ui::MessageBus::Send(main_->handle(), client::WM_CLIENT_OPEN_EXAM_SCREEN);
    ASSERT_FALSE(screen_->windowGone()) << (messages_.empty() ? "" : messages_.back().first);
    ASSERT_NE(screen_->examClock(), nullptr);
  }
  void TearDown() override {
    main_.reset();
    platform::ui::SetTimerSource(previousTimers_);
    platform::time::SetClock(nullptr);
  }

  void SiteClock(const std::string& time) {
    ASSERT_TRUE(site_.Sql("update systemstate set value='" + time + "'"));
  }
  void Refresh() { platform::ui::MessageBus::Send(main_->handle(), client::WM_CLIENT_REFRESH_TIME_LIMIT); }
  // Seconds of the exam's time pass on the screen's timers.
  void Pass(int seconds) { timers_.Advance(static_cast<uint32_t>(seconds) * 1000); }
  int Countdown() const { return screen_->examClock()->countdown(); }
  std::string Shown() const { return screen_->clock()->text(); }

  velmora::test::ExamSiteTestDb site_;
  HandInPaper paper_;
  platform::time::FakeClock clock_;
  platform::ui::ClockTimers timers_{clock_};
  platform::ui::TimerSource* previousTimers_ = nullptr;
  client::RecordingDisplay display_{1366, 768};
  client::RecordingPower power_;
  std::vector<int> exits_;
  std::unique_ptr<client::CClientMainDlg> main_;
  CExamScreenDlg* screen_ = nullptr;
  std::vector<std::pair<std::string, int>> messages_;
};

TEST_F(TimeLimitRefreshTest, TheCountdownFollowsTheSitesClock) {
  // Opened at 10:00:00: the hour to 11:00.
  EXPECT_EQ(Countdown(), 3600);
  Pass(1);
  EXPECT_EQ(Shown(), "01:00:00");
  EXPECT_EQ(Countdown(), 3599);

  // Twenty minutes on this PC, while the site's clock says 10:45:30: the
  // refresh gives the quarter of an hour that the slot has left (the
  // server's seconds are dropped).
  Pass(1200);
  EXPECT_EQ(Countdown(), 2399);
  SiteClock("20261214104530");
  Refresh();
  EXPECT_EQ(Countdown(), 900);
  Pass(1);
  EXPECT_EQ(Shown(), "15:00");

  // No server time: the refresh leaves the countdown as it runs.
  ASSERT_TRUE(site_.Sql("delete from systemstate"));
  Refresh();
  EXPECT_EQ(Countdown(), 899);
  ASSERT_TRUE(site_.Sql("insert into systemstate values ('002', '20261214105800')"));

  // Two minutes left by the site's clock: the one-minute warning comes on
  // the tick that leaves 60 seconds, and only then.
  Refresh();
  EXPECT_EQ(Countdown(), 120);
  Pass(59);
  EXPECT_TRUE(messages_.empty()) << messages_[0].first;
  EXPECT_EQ(Shown(), "01:02");
  Pass(1);
  EXPECT_EQ(Countdown(), 60);
  EXPECT_EQ(messages_, (std::vector<std::pair<std::string, int>>{{kMessageOneMinute, 20}}));
  EXPECT_TRUE(screen_->examClock()->running());
  EXPECT_TRUE(exits_.empty());
}

// The opening reads the site's input-method list (EnvValue25 is 1) over
// the main dialog's connection, and five seconds after it timer 4 shows
// the main dialog once.
TEST_F(TimeLimitRefreshTest, TheOpeningReadsTheInputMethodsAndTimer4ShowsTheOwner) {
  EXPECT_EQ(screen_->inputMethodList(), "微软拼音,智能ABC,");
  main_->hide();
  Pass(4);
  EXPECT_FALSE(main_->isVisible());
  Pass(1);
  EXPECT_TRUE(main_->isVisible());
  main_->hide();
  Pass(10);
  EXPECT_FALSE(main_->isVisible()) << "timer 4 ends after its first tick";
}

}  // namespace
}  // namespace velmora::examscreen
