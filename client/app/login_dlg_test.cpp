// The login window over a real MariaDB exam-site database (offscreen):
// opening by the test settings, the boxes of each mode, the mock exam's
// paper list, and a typed login handed on to the admission and the photo
// request. The candidate's message boxes and confirmation are recorded.
#include "client/app/login_dlg.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "client/app/login_confirm_dlg.h"
#include "client/db/exam_site_connection.h"
#include "client/app/login_dlg_testutil.h"
#include "client/app/login_testutil.h"
#include "client/app/server_address_file.h"
#include "platform/qt/window_timer.h"
#include "platform/time/clock.h"
#include "tests/fixtures/examsite/exam_site_fixture.h"
#include "tests/peers/sntp/sntp_responder.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/temp_root.h"

namespace {

const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);

using client::test::RecordingLoginDlg;
using client::test::Sets;

class LoginDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!site_.Create("velmora_logindlg", &why)) VELMORA_DB_SKIP_UNLESS_REQUIRED(why);
    ASSERT_TRUE(client::test::Connect(site_, connection_, &why)) << why;
    dialog_ = new RecordingLoginDlg;
    dialog_->SetConnection(&connection_);
  }
  void TearDown() override { delete dialog_.data(); }

  void Settings(const std::string& sets, int mock = 0) {
    ASSERT_TRUE(site_.Sql("delete from testenvset; insert into testenvset set ExamID='T1', PaperFolder='D:\\\\EXAM',"
                          " TestSets='" + sets + "', EnvValue6=" + std::to_string(mock) + ", EnvValue21=1"));
  }

  // Ticket 1001, a new candidate, in the active scene with paper number 6.
  void NewCandidate() {
    ASSERT_TRUE(site_.Sql("insert into sceneno values ('T1','1',2026,12,14,0,0,11,30,6,6,1);"
                          "insert into studentinfo set testflag='T1', ExamineeID='1001', CurrCode=0;"
                          "insert into systemstate values ('002', '20261214090000')"));
  }
  // The login shown for ticket 1001 (mode 0), counting the photo requests.
  void OpenForNewCandidate(int* photos) {
    Settings(Sets({{7, '1'}, {12, '0'}, {8, '0'}}));
    NewCandidate();
    dialog_->SetPaperSteps(CountingPhotos(photos));
    ASSERT_TRUE(dialog_->OnInitDialog());
    dialog_->show();
  }
  // Paper steps that only count the photo requests.
  static client::PaperSteps CountingPhotos(int* photos) {
    client::PaperSteps steps;
    steps.requestPhoto = [photos](client::CLoginDlg&) { return ++*photos, true; };
    return steps;
  }

  velmora::test::TempRoot root_;
  velmora::test::ExamSiteTestDb site_;
  client::db::ExamSiteConnection connection_;
  QPointer<RecordingLoginDlg> dialog_;
};

TEST_F(LoginDlgTest, OpeningWithoutSettingsOrWithABadModeCloses) {
  EXPECT_FALSE(dialog_->OnInitDialog());
  EXPECT_EQ(dialog_->closeCode(), 2001);
  EXPECT_EQ(dialog_->messages,
            std::vector<std::string>{"无法获取考试环境信息。请检测网络联接，并确保服务器数据包已导入后，重新启动。(LOG)"});
  delete dialog_.data();
  dialog_ = new RecordingLoginDlg;
  dialog_->SetConnection(&connection_);
  Settings(Sets({{7, '1'}, {12, '5'}}));
  EXPECT_FALSE(dialog_->OnInitDialog());
  EXPECT_EQ(dialog_->closeCode(), 2002);
  EXPECT_EQ(dialog_->messages, std::vector<std::string>{client::kMsgUnknownMethod});
}

TEST_F(LoginDlgTest, BoxesByModeAndTheSeat) {
  std::string address, host;
  client::GetLocalHostAddress(&address, &host);
  ASSERT_TRUE(site_.Sql("insert into computerinfo set IpAddr='" + address + "', WSDirect='A12'"));
  Settings(Sets({{7, '1'}, {12, '1'}}));
  ASSERT_TRUE(dialog_->OnInitDialog());
  EXPECT_EQ(dialog_->loginMode(), 1);
  EXPECT_FALSE(dialog_->passwordBox()->isHidden());
  EXPECT_TRUE(dialog_->cover(1135)->isHidden());
  EXPECT_TRUE(dialog_->secondBox()->isHidden());
  EXPECT_FALSE(dialog_->cover(1136)->isHidden());
  EXPECT_EQ(dialog_->seatLabel()->Text(), "A12");
  EXPECT_EQ(site_.Rows("select State from computerinfo"), "1\n");

  delete dialog_.data();
  dialog_ = new RecordingLoginDlg;
  dialog_->SetConnection(&connection_);
  Settings(Sets({{7, '1'}, {12, '3'}}));
  ASSERT_TRUE(dialog_->OnInitDialog());
  EXPECT_FALSE(dialog_->secondBox()->isHidden());
  EXPECT_TRUE(dialog_->cover(1138)->isHidden());
  EXPECT_TRUE(dialog_->passwordBox()->isHidden());
}

// Timer 4: once, five seconds after opening, a minimised login comes back.
TEST_F(LoginDlgTest, TheLoginComesBackFiveSecondsAfterOpening) {
  platform::time::FakeClock clock;
  platform::ui::ClockTimers timers(clock);
  platform::ui::TimerSource* previous = platform::ui::SetTimerSource(&timers);
  delete dialog_.data();
  dialog_ = new RecordingLoginDlg;  // its timer from the fake source
  dialog_->SetConnection(&connection_);
  Settings(Sets({{7, '1'}, {12, '0'}}));
  ASSERT_TRUE(dialog_->OnInitDialog());
  dialog_->showMinimized();
  timers.Advance(4999);
  EXPECT_TRUE(dialog_->isMinimized());
  timers.Advance(1);
  EXPECT_FALSE(dialog_->isMinimized());
  EXPECT_TRUE(dialog_->isVisible());
  EXPECT_EQ(timers.running(), 0);
  delete dialog_.data();
  platform::ui::SetTimerSource(previous);
}

TEST_F(LoginDlgTest, MockExamPaperList) {
  Settings(Sets({{7, '1'}, {12, '0'}}), 1);
  EXPECT_FALSE(dialog_->OnInitDialog());
  EXPECT_EQ(dialog_->closeCode(), 2002);
  EXPECT_EQ(dialog_->messages, std::vector<std::string>{client::kMsgNoActiveScene});

  // No active scene: the local scene 1 gives the range.
  ASSERT_TRUE(site_.Sql("insert into sceneno values ('T1','1',2026,12,14,0,0,11,30,5,7,0)"));
  delete dialog_.data();
  dialog_ = new RecordingLoginDlg;
  dialog_->SetConnection(&connection_);
  ASSERT_TRUE(dialog_->OnInitDialog());
  ASSERT_EQ(dialog_->paperList()->count(), 3);
  EXPECT_EQ(dialog_->paperList()->itemText(0), "5");
  EXPECT_EQ(dialog_->paperList()->currentText(), "5");
  EXPECT_TRUE(dialog_->cover(1136)->isHidden());

  ASSERT_TRUE(site_.Sql("update sceneno set SceneValue9=8"));
  delete dialog_.data();
  dialog_ = new RecordingLoginDlg;
  dialog_->SetConnection(&connection_);
  EXPECT_FALSE(dialog_->OnInitDialog());
  EXPECT_EQ(dialog_->messages, std::vector<std::string>{"随机试卷号随机范围设置异常"});
}

TEST_F(LoginDlgTest, TypedLoginReachesThePhotoRequest) {
  Settings(Sets({{7, '1'}, {12, '0'}, {8, '0'}}));
  NewCandidate();
  int photos = 0;
  client::PaperSteps steps;
  steps.requestPhoto = [&](client::CLoginDlg& d) {
    ++photos;
    EXPECT_EQ(d.admission().paperNumber, 6);
    return true;
  };
  dialog_->SetPaperSteps(steps);
  ASSERT_TRUE(dialog_->OnInitDialog());
  dialog_->show();

  // A blank is refused by its character, LOGIN comes back.
  dialog_->ticketBox()->setFocus();
  dialog_->ticketBox()->setPlainText(" 1001");
  dialog_->OnOK();
  EXPECT_EQ(dialog_->messages, std::vector<std::string>{client::kMsgBadCharacters});
  EXPECT_TRUE(dialog_->idle());
  EXPECT_FALSE(dialog_->loginButton()->isHidden());

  dialog_->ticketBox()->clear();
  QTest::keyClicks(dialog_->ticketBox(), "10x01");  // digits only
  EXPECT_EQ(dialog_->ticketBox()->Text(), "1001");
  QTest::mouseClick(dialog_->loginButton(), Qt::LeftButton);
  EXPECT_EQ(photos, 1);
  EXPECT_EQ(dialog_->messages.size(), 1u);
  EXPECT_FALSE(dialog_->idle());
  EXPECT_TRUE(dialog_->loginButton()->isHidden());
  dialog_->OnOK();  // a second LOGIN while one runs does nothing
  EXPECT_EQ(photos, 1);
}

// The main dialog closes and reopens its connection on a lost link or a new
// server address while the login stays open: the login follows the object,
// refuses while it is closed (as out of reach) and logs in on the new one.
TEST_F(LoginDlgTest, LoginFollowsTheConnectionAcrossAReconnect) {
  int photos = 0;
  ASSERT_NO_FATAL_FAILURE(OpenForNewCandidate(&photos));

  connection_.Close();
  QTest::keyClicks(dialog_->ticketBox(), "1001");
  QTest::keyClick(dialog_->ticketBox(), Qt::Key_Return);
  EXPECT_EQ(dialog_->messages, std::vector<std::string>{client::kMsgSiteUnreachable});
  EXPECT_TRUE(dialog_->idle());
  EXPECT_EQ(photos, 0);

  std::string why;
  ASSERT_TRUE(client::test::Connect(site_, connection_, &why)) << why;
  QTest::keyClick(dialog_->ticketBox(), Qt::Key_Return);
  EXPECT_EQ(photos, 1);
  EXPECT_EQ(dialog_->messages.size(), 1u);
}

// Enter in a box is the LOGIN command; while a login runs Enter does
// nothing, and Esc never closes the dialog.
TEST_F(LoginDlgTest, EnterLogsInAndEscNeverCloses) {
  int photos = 0;
  ASSERT_NO_FATAL_FAILURE(OpenForNewCandidate(&photos));
  QTest::keyClick(dialog_->ticketBox(), Qt::Key_Escape);
  EXPECT_TRUE(dialog_->isVisible());
  EXPECT_TRUE(dialog_->messages.empty());

  QTest::keyClick(dialog_->ticketBox(), Qt::Key_Return);  // nothing typed
  EXPECT_EQ(dialog_->messages, std::vector<std::string>{client::kMsgIncomplete});
  EXPECT_TRUE(dialog_->idle());

  QTest::keyClicks(dialog_->ticketBox(), "1001");
  QTest::keyClick(dialog_->ticketBox(), Qt::Key_Return);
  EXPECT_EQ(photos, 1);
  EXPECT_FALSE(dialog_->idle());
  QTest::keyClick(dialog_->ticketBox(), Qt::Key_Enter);
  QTest::keyClick(dialog_->ticketBox(), Qt::Key_Escape);
  EXPECT_EQ(photos, 1);
  EXPECT_EQ(dialog_->messages.size(), 1u);
  EXPECT_TRUE(dialog_->isVisible());
  EXPECT_EQ(dialog_->closeCode(), -1);
}

// The Internet watch byte makes the real dialog ask its two time servers:
// here two SNTP responders on loopback addresses sharing one port.
TEST_F(LoginDlgTest, InternetProbeAsksTheSecondServerOnlyWhenTheFirstIsSilent) {
  Settings(Sets({{7, '1'}, {12, '0'}, {8, '0'}, {19, '1'}}));
  NewCandidate();
  int photos = 0;
  const client::PaperSteps steps = CountingPhotos(&photos);
  struct Case {
    const char* first;   // pattern of the first server; null: nothing listens
    const char* second;
    const char* firstAsked;
    const char* secondAsked;
    bool refused;
  } cases[] = {
      {"1", "1", "1", "", true},     // the first answers: the second is never asked
      {"0", "1", "0", "1", true},    // silence from the first: the second answers
      {nullptr, nullptr, "", "", false},  // no time server at all: the login goes on
  };
  for (const Case& c : cases) {
    std::unique_ptr<velmora::test::SntpResponder> first, second;
    uint16_t port = 0;
    if (c.first) {
      first = std::make_unique<velmora::test::SntpResponder>(c.first, "127.0.0.2");
      ASSERT_TRUE(first->ok());
      port = first->port();
      second = std::make_unique<velmora::test::SntpResponder>(c.second, "127.0.0.3", port);
      ASSERT_TRUE(second->ok());
    } else {
      velmora::test::SntpResponder closed("", "127.0.0.2");  // a port nobody listens on once it ends
      ASSERT_TRUE(closed.ok());
      port = closed.port();
    }
    delete dialog_.data();
    dialog_ = new RecordingLoginDlg;
    dialog_->SetConnection(&connection_);
    dialog_->SetPaperSteps(steps);
    dialog_->realProbe = true;
    dialog_->SetTimeServers("127.0.0.2", "127.0.0.3", port);
    ASSERT_TRUE(dialog_->OnInitDialog());
    photos = 0;
    dialog_->ticketBox()->setPlainText("1001");
    dialog_->OnOK();
    if (c.refused) {
      EXPECT_EQ(dialog_->messages, std::vector<std::string>{client::kMsgInternet}) << c.first;
      EXPECT_EQ(photos, 0);
      EXPECT_TRUE(dialog_->idle());
    } else {
      EXPECT_TRUE(dialog_->messages.empty()) << dialog_->messages.front();
      EXPECT_EQ(photos, 1);
    }
    if (first) {
      EXPECT_EQ(first->requests(), c.firstAsked);
      EXPECT_EQ(second->requests(), c.secondAsked);
    }
  }
}

TEST(LoginConfirmTest, BoxTexts) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"", "---"}, {"0", "---"}, {"null", "---"}, {" a12 ", "A12"}, {"xNULLx", "---"}, {"07", "07"}};
  for (const Case& c : cases) EXPECT_EQ(client::ConfirmBoxText(c.in), c.out) << c.in;
  EXPECT_EQ(client::ExamTimeText("08:00", "10:00"), "08:00 - 10:00");
  EXPECT_EQ(client::ExamTimeText("08:00", ""), "---");
  EXPECT_EQ(client::ExamTimeText("null", "10:00"), "---");
}

TEST(LoginConfirmTest, DialogShowsTheRecordsAndEnds) {
  EnvRuleInfo settings{};
  std::strcpy(settings.EnvText20, "模拟考试");
  StudentInfoRecord candidate{};
  std::strcpy(candidate.ExamineeID, "1001");
  std::strcpy(candidate.ExamineeName, "张三");
  std::strcpy(candidate.ClientID, "null");
  std::strcpy(candidate.TestCCID, "2");
  ElectModRecord module{};
  client::CLoginConfirmDlg dialog;
  dialog.SetRecords(settings, candidate, module);
  dialog.SetNotice("须知");
  dialog.Prepare();
  EXPECT_EQ(dialog.windowTitle(), "HLVM_CONFIRM");
  EXPECT_EQ(dialog.box(1063)->Text(), "模拟考试");
  EXPECT_EQ(dialog.box(1053)->Text(), "张三");
  EXPECT_EQ(dialog.box(1055)->Text(), "---");
  EXPECT_EQ(dialog.box(1058)->Text(), "---");
  EXPECT_EQ(dialog.box(1057)->Text(), "2");
  EXPECT_EQ(dialog.box(1142)->Text(), "须知");
  EXPECT_TRUE(dialog.box(1071)->isHidden());
  dialog.open();
  EXPECT_FALSE(dialog.close());  // the close command is ignored
  QTest::mouseClick(dialog.backButton(), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), 2);
  client::CLoginConfirmDlg escaped;
  escaped.Prepare();
  escaped.open();
  QTest::keyClick(&escaped, Qt::Key_Escape);
  EXPECT_EQ(escaped.result(), 2);  // Esc is BACK
  EXPECT_FALSE(escaped.isVisible());
  // Enter and the keypad's Enter confirm, with the focus anywhere.
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    client::CLoginConfirmDlg entered;
    entered.Prepare();
    entered.open();
    entered.setResult(0);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &entered, key);
    EXPECT_EQ(entered.result(), 1) << key;
    EXPECT_FALSE(entered.isVisible()) << key;
  }

  client::CConfirmTextDlg text;
  text.SetText("再次确认");
  text.Prepare();
  EXPECT_EQ(text.textBox()->Text(), "再次确认");
  text.open();
  QTest::mouseClick(text.confirmButton(), Qt::LeftButton);
  EXPECT_EQ(text.result(), 1);
}

}  // namespace
