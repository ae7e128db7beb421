// The client as an exam site runs it, on a 1024 x 768 Xvfb screen: the
// main dialog connected to the exam-server emulator (tests/peers/examserver)
// and a real MariaDB exam-site database. The server's 1204 opens the login;
// every window the road opens (the login, its message boxes) lies inside
// the screen, and the whole screen is compared with its golden image.
// Question applications are stand-ins (copies of sleep under their names).
#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "client/app/client_main_dlg.h"
#include "client/app/login_checks.h"
#include "client/app/login_dlg.h"
#include "client/app/login_testutil.h"
#include "client/app/main_dlg_testutil.h"
#include "client/app/message_box_dlg.h"
#include "client/app/server_address_file.h"
#include "client/app/workstation_setup.h"
#include "client/link/client_messages.h"
#include "platform/fs/fs.h"
#include "platform/process/process.h"
#include "tests/fixtures/examsite/exam_site_fixture.h"
#include "tests/peers/examserver/exam_server_peer.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/screenshot.h"
#include "tests/testkit/temp_root.h"

namespace client {
namespace {

const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kXvfbExam);
namespace fsys = std::filesystem;
using velmora::test::ExamServerPeer;

// Every visible top-level window whose frame leaves the screen, by class.
std::vector<std::string> WindowsOffScreen() {
  std::vector<std::string> off;
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible()) continue;
    if (!screen.contains(w->frameGeometry()))
      off.push_back(std::string(w->metaObject()->className()) + " " + std::to_string(w->frameGeometry().x()) + "," +
                    std::to_string(w->frameGeometry().y()) + " " + std::to_string(w->frameGeometry().width()) + "x" +
                    std::to_string(w->frameGeometry().height()));
  }
  return off;
}

class ExamRoadScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QCursor::setPos(1000, 700);
    platform::fs::SetSystemRoot(root_.root());
    std::string why;
    if (!site_.Create("velmora_examroad", &why)) VELMORA_DB_SKIP_UNLESS_REQUIRED(why);
    haveDatabase_ = true;
    ASSERT_TRUE(peer_.running());
    ASSERT_NO_FATAL_FAILURE(test::SetUpWithoutConnecting(main_, &display_, &power_, &exits_));
    std::string version(200, ' ');
    version.replace(100, 1, "5");
    velmora::test::WriteFile(*platform::fs::ToNative(main_.programFolder() + "CurrVer.dll"), version);
    velmora::test::WriteFile(*platform::fs::ToNative(main_.programFolder() + "HLVMVer.dat"), "  v5.0a \r\n");
    ASSERT_TRUE(WriteEnvironmentMarker(main_.programFolder()));
    std::string address, host;
    GetLocalHostAddress(&address, &host);
    ASSERT_TRUE(site_.Sql(
        "insert into testenvset set ExamID='T1', PaperFolder='D:\\\\EXAM\\\\KS', EnvText16='PAPER-07',"
        " EnvText20='信息技术考试', patchversion='5', EnvValue12=90, EnvValue21=1, TestSets='" +
        test::Sets({{7, '1'}, {12, '0'}, {8, '0'}}) + "';"
        "insert into computerinfo (IpAddr, IsQuesseled) values ('" + address + "', 1);"
        "insert into sceneno values ('T1','1',2026,12,14,0,0,23,59,12,12,1);"
        "insert into studentinfo set testflag='T1', ExamineeID='1001', CurrCode=0;"
        "insert into systemstate values ('002', '20261214090000')"));
    main_.SetDatabaseAccount(test::SiteAccount(site_));
    ASSERT_NO_FATAL_FAILURE(test::LinkToEmulator(main_, peer_, site_.database() + ",,123"));
  }

  // The server asks for the login (1204); the login window once it is up.
  CLoginDlg* OpenLoginAsTheServerDoes() {
    if (!peer_.Command("comm code=1204")) return nullptr;
    CLoginDlg* login = nullptr;
    QTest::qWaitFor([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* l = dynamic_cast<CLoginDlg*>(w); l && l->isVisible()) login = l;
      return login != nullptr;
    }, 30000);
    if (login) QTest::qWaitForWindowExposed(login, 20000);
    return login;
  }

  velmora::test::TempRoot root_;
  velmora::test::ExamSiteTestDb site_;
  bool haveDatabase_ = false;
  ExamServerPeer peer_;
  RecordingDisplay display_{1366, 768};
  RecordingPower power_;
  std::vector<int> exits_;
  CClientMainDlg main_;
};

// The login of the exam mode first ends the previous candidate's question
// applications and sets the exam display mode (1366 x 768 becomes 1024 x 768).
TEST_F(ExamRoadScreenTest, LoginOpensCentredOnTheScreenWithItsMessageBoxes) {
  const fsys::path apps = root_.root() / "apps";
  fsys::create_directories(apps);
  fsys::copy_file("/bin/sleep", apps / "HLDEMO.EXE");
  std::optional<platform::process::Process> previous = platform::process::Start({(apps / "HLDEMO.EXE").string(), "600"});
  ASSERT_TRUE(previous);
  CLoginDlg* login = OpenLoginAsTheServerDoes();
  ASSERT_NE(login, nullptr) << main_.lastError();
  EXPECT_EQ(previous->Wait(10000), platform::process::kWaitObject0);
  if (previous->Wait(0) != platform::process::kWaitObject0) previous->Terminate(), previous->Wait(5000);
  EXPECT_EQ(display_.applied(), (std::vector<std::pair<int, int>>{{1024, 768}}));
  EXPECT_EQ(WindowsOffScreen(), std::vector<std::string>{});
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(login->frameGeometry().center(), screen.center());
  const QRect ticket(login->ticketBox()->mapToGlobal(QPoint(0, 0)), login->ticketBox()->size());
  EXPECT_TRUE(screen.contains(ticket));

  // The whole screen as the candidate sees it.
  QApplication::processEvents();
  const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_TRUE(velmora::test::MatchesGolden(shot, "client/app/golden/login_screen.png"));

  // A message box of the login: inside the screen too.
  std::vector<std::string> boxOff;
  std::string boxText;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = dynamic_cast<CMessageBoxDlg*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    poll.stop();
    QApplication::processEvents();
    boxOff = WindowsOffScreen();
    boxText = box->logic().text();
    box->done(1);
  });
  poll.start(20);
  QTest::keyClicks(login->ticketBox(), "9999");
  QTest::keyClick(login->ticketBox(), Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !boxText.empty(); }, 30000));
  EXPECT_EQ(boxText, kMsgNoTicket);
  EXPECT_EQ(boxOff, std::vector<std::string>{});
}

}  // namespace
}  // namespace client
