// The client as an exam site runs it, on a 1024 x 768 Xvfb screen: the
// main dialog connected to the exam-server emulator (tests/peers/examserver)
// and a real MariaDB exam-site database. The server's 1204 opens the login;
// every window the road opens (the login, its confirmation and message
// boxes) lies inside the screen, and the whole screen is compared with its
// golden image. One candidate then goes the road to the open exam screen,
// which the server's 1205 closes again. Question applications are
// stand-ins (copies of sleep under their names).
#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <typeinfo>
#include <string>
#include <vector>

#include "client/app/client_main_dlg.h"
#include "client/app/keyboard_lock.h"
#include "client/app/login_confirm_dlg.h"
#include "client/app/login_dlg_testutil.h"
#include "client/app/login_checks.h"
#include "client/app/login_dlg.h"
#include "client/app/login_testutil.h"
#include "client/app/main_dlg_testutil.h"
#include "client/app/message_box_dlg.h"
#include "client/app/server_address_file.h"
#include "client/app/workstation_setup.h"
#include "client/examscreen/screen/exam_screen_dlg.h"
#include "client/link/client_messages.h"
#include "helpers/squale/squale.h"
#include "platform/controlhost/register_server.h"
#include "platform/fs/fs.h"
#include "platform/module/module.h"
#include "platform/process/process.h"
#include "tests/fixtures/examsite/exam_site_fixture.h"
#include "tests/fixtures/paper/paper_fixture.h"
#include "tests/peers/examserver/exam_server_peer.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/screenshot.h"
#include "tests/testkit/temp_root.h"

namespace client {
namespace {

const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kXvfbExam);
constexpr int kKey = 0x40;
namespace fsys = std::filesystem;
using velmora::test::ExamServerPeer;
using velmora::test::ServerEvent;

// Every visible top-level window whose frame leaves the screen, by class.
std::vector<std::string> WindowsOffScreen() {
  std::vector<std::string> off;
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible()) continue;
    if (!screen.contains(w->frameGeometry()))
      off.push_back(std::string(typeid(*w).name()) + " " + std::to_string(w->frameGeometry().x()) + "," +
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
    ASSERT_NO_FATAL_FAILURE(
        test::LinkToEmulator(main_, peer_, site_.database() + ",," + std::to_string(kKey + kPaperKeyOffset)));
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

// Answers every modal window the road opens once it is up, after noting its
// class and any window off the screen: the login's confirmation by Enter,
// the others with 1 (their confirming button).
class ModalAnswerer {
 public:
  ModalAnswerer() {
    QObject::connect(&poll_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      auto* dialog = dynamic_cast<QDialog*>(modal);
      if (!dialog || !dialog->isVisible() || dialog == last_) return;
      last_ = dialog;
      QApplication::processEvents();
      seen.push_back(dynamic_cast<CLoginConfirmDlg*>(dialog)  ? "CLoginConfirmDlg"
                     : dynamic_cast<CMessageBoxDlg*>(dialog) ? "CMessageBoxDlg"
                                                              : typeid(*dialog).name());
      for (const std::string& w : WindowsOffScreen()) off.push_back(w);
      if (auto* box = dynamic_cast<CMessageBoxDlg*>(dialog)) texts.push_back(box->logic().text());
      if (dynamic_cast<CLoginConfirmDlg*>(dialog))
        QTest::keyClick(dialog, Qt::Key_Return);
      else
        dialog->done(1);
    });
    poll_.start(20);
  }
  std::vector<std::string> seen, off, texts;

 private:
  QTimer poll_;
  QPointer<QDialog> last_;
};

// The road of one candidate: the server opens the login (1204), the ticket
// typed and Enter, the confirmation (217) by Enter, the photo (6002) and
// the paper (6001, packed by Squale) from the server, the candidate marked
// ready and the exam screen over the whole screen; the server's stop (1205)
// closes the screen, and with it the key lock.
TEST_F(ExamRoadScreenTest, ACandidateLogsInWorksAndTheServerStopsTheExam) {
  for (const char* file : {"Feltran.ocx", "HLHL.OCX", "Tarnwick.ocx"})
    ASSERT_TRUE(platform::com::registerServer(file).ok()) << file;
  // The paper the server holds, packed by Squale, and the photo.
  std::string why;
  const fsys::path source = root_.drive('D') / "SRC" / "SUBTEST.0012", store = root_.drive('D') / "STORE";
  ASSERT_TRUE(velmora::test::WritePaperFolder(test::ThreeCategories("PAPER-07"), kKey, source, &why)) << why;
  fsys::create_directories(store);
  {
    platform::module::Library squale("Squale.dll");
    auto pack = squale.Function<HlCompressFunction>("HlCompress");
    ASSERT_TRUE(pack && pack("D:\\SRC\\SUBTEST.0012", "D:\\STORE\\SUBTEST.0012.HLC", 0));
  }
  velmora::test::WriteFile(store / "1001.JPG", "photo bytes");
  // The next file request after event `from`, the windows' messages running
  // meanwhile; none when it does not come.
  auto fileRequest = [&](size_t from) {
    std::optional<ServerEvent> found;
    (void)QTest::qWaitFor([&] {
      const std::vector<ServerEvent> events = peer_.Events();
      for (size_t i = from; i < events.size() && !found; ++i)
        if (events[i].kind == "comm" && events[i].Field("code") == "1303") found = events[i];
      return found.has_value();
    }, 60000);
    return found;
  };

  CLoginDlg* login = OpenLoginAsTheServerDoes();
  ASSERT_NE(login, nullptr) << main_.lastError();
  ModalAnswerer answerer;
  size_t from = peer_.EventCount();
  QTest::keyClicks(login->ticketBox(), "1001");
  QTest::keyClick(login->ticketBox(), Qt::Key_Return);
  auto photo = fileRequest(from);
  ASSERT_TRUE(photo) << (answerer.texts.empty() ? "" : answerer.texts.back()) << answerer.seen.size();
  EXPECT_EQ(photo->Bytes("text").substr(0, 4), "6002");
  from = peer_.EventCount();
  ASSERT_TRUE(peer_.Command("file client=last type=6002 target=" + ExamServerPeer::Hex("D:\\EXAM\\KS\\1001.JPG") +
                            " source=" + (store / "1001.JPG").string()));
  auto paper = fileRequest(from);
  ASSERT_TRUE(paper);
  EXPECT_EQ(paper->Bytes("text"), "6001SUBTEST.0012\\SUBTEST.0012.HLC");
  ASSERT_TRUE(peer_.Command("file client=last type=6001 target=" +
                            ExamServerPeer::Hex("D:\\EXAM\\KS\\SUBTEST.0012.HLC") +
                            " source=" + (store / "SUBTEST.0012.HLC").string()));
  velmora::examscreen::CExamScreenDlg* screen = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* s = dynamic_cast<velmora::examscreen::CExamScreenDlg*>(w); s && s->isVisible()) screen = s;
    return screen && screen->questions().size() == 4;
  }, 60000)) << (answerer.texts.empty() ? "" : answerer.texts.back());
  EXPECT_EQ(answerer.seen.front(), "CLoginConfirmDlg");
  ASSERT_TRUE(QTest::qWaitForWindowExposed(screen, 20000));
  QApplication::processEvents();
  // The login's windows lay inside the screen; the exam screen covers it.
  EXPECT_EQ(answerer.off, std::vector<std::string>{});
  EXPECT_TRUE(screen->frameGeometry().contains(QGuiApplication::primaryScreen()->geometry()));
  EXPECT_EQ(site_.Rows("select CurrCode from studentinfo"), "1\n");

  // The server stops the exam: the screen closes as its own close does.
  ASSERT_TRUE(screen->SetKeyboardLock(true));
  ASSERT_NE(KeyLock().allKeys.load(), 0);
  QPointer<velmora::examscreen::CExamScreenDlg> watched(screen);
  ASSERT_TRUE(peer_.Command("comm code=1205"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return watched.isNull(); }, 30000));
  EXPECT_EQ(KeyLock().allKeys.load(), 0);
  EXPECT_EQ(KeyLock().hook.load(), 0);
  EXPECT_TRUE(exits_.empty());
}

}  // namespace
}  // namespace client
