// The client as an exam site runs it, on a 1024 x 768 Xvfb screen: the
// main dialog connected to the exam-server emulator (tests/peers/examserver)
// and a real MariaDB exam-site database. The server's 1204 opens the login;
// every window the road opens (the login, its confirmation and message
// boxes) lies inside the screen, and the whole screen is compared with its
// golden image. One candidate then goes the road to the open exam screen,
// which the server's 1205 closes again; another finds the server by "WHO",
// answers with the mouse, writes a Word document with python-docx, does a
// Windows operation and hands in, marked by Quillon, packed by Squale and
// uploaded to the emulator; a third moves to another computer and gets
// back the paper files his first one uploaded (QUIZ, then 6003). Question
// applications are stand-ins (copies of sleep under their names). Each
// test leaves its screenshots (exam_road_*.png) in the build folder.
#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <typeinfo>
#include <string>
#include <thread>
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
#include "client/examscreen/screen/answer_pack.h"
#include "client/examscreen/screen/exam_screen_dlg.h"
#include "client/examscreen/screen/hosts_block.h"
#include "client/servers/servers_testing.h"
#include "client/examscreen/screen/question_nav_panel.h"
#include "client/examscreen/screen/stored_mark_testutil.h"
#include "client/link/client_messages.h"
#include "helpers/squale/squale.h"
#include "platform/controlhost/register_server.h"
#include "platform/fs/fs.h"
#include "platform/module/module.h"
#include "platform/process/process.h"
#include "platform/qt/message_bus.h"
#include "platform/registry/registry.h"
#include "platform/text/text.h"
#include "tests/fixtures/examsite/exam_site_fixture.h"
#include "tests/fixtures/paper/paper_fixture.h"
#include "tests/fixtures/paper/quillon_marking.h"
#include "tests/peers/examserver/exam_server_await.h"
#include "tests/peers/examserver/exam_server_peer.h"
#include "tests/testkit/program_folder.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/screenshot.h"
#include "tests/testkit/tcp_relay.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"
#include "tests/testkit/x_input.h"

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

// Answers every modal window the road opens as a person does, once it is
// up, after noting its class and any window off the screen: the login's
// confirmation by Enter, a message box by a click on its CONFIRM. Other
// windows (Quillon's marking) are only noted.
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
      if (onShown) onShown(dialog);
      if (auto* box = dynamic_cast<CMessageBoxDlg*>(dialog)) {
        texts.push_back(box->logic().text());
        QTest::mouseClick(box->confirmButton(), Qt::LeftButton);
      } else if (dynamic_cast<CLoginConfirmDlg*>(dialog)) {
        QTest::keyClick(dialog, Qt::Key_Return);
      }
    });
    poll_.start(20);
  }
  std::string last() const { return texts.empty() ? std::string() : texts.back(); }
  std::vector<std::string> seen, off, texts;
  std::function<void(QDialog*)> onShown;  // before the answer

 private:
  QTimer poll_;
  QPointer<QDialog> last_;
};

// One COMM frame as the protocol lays it out: "COMM", the code, the text,
// zero fill to 1040 bytes.
std::string CommFrame(const std::string& code, const std::string& text = "") {
  std::string frame(1040, '\0');
  frame.replace(0, 4, "COMM");
  frame.replace(4, 4, code);
  frame.replace(8, text.size(), text);
  return frame;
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
    ASSERT_NO_FATAL_FAILURE(UseOwnProgramFolder());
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
  }
  std::string VersionReply() const { return site_.database() + ",," + std::to_string(kKey + kPaperKeyOffset); }
  // The link to the server at its known address.
  void Link() { ASSERT_NO_FATAL_FAILURE(test::LinkToEmulator(main_, peer_, VersionReply())); }
  // The link through a relay in front of the emulator; the address file
  // names it too, for the reconnection.
  void LinkThrough(const velmora::test::TcpRelay& relay) {
    ASSERT_GT(relay.port(), 0);
    velmora::test::WriteFile(*platform::fs::ToNative(main_.programFolder() + kServerAddressFile),
                             "<IP>127.0.0.1</IP>");
    ASSERT_NO_FATAL_FAILURE(test::LinkToEmulator(main_, peer_, VersionReply(), relay.port()));
  }
  // The emulator answers the next version request (from event `from` on)
  // with `frames` (the reply, and what the server sends with it).
  std::thread AnswerVersion(size_t from, std::string frames, std::atomic<bool>* answered) {
    return std::thread([this, from, frames, answered] {
      if (peer_.WaitEvent("comm", [](const ServerEvent& e) { return e.Field("code") == "1501"; }, from))
        *answered = peer_.Command("raw client=last data=" + ExamServerPeer::Hex(frames));
    });
  }
  // The relay carries again; the client's next attempt links and asks for
  // the version, which the emulator answers.
  void PutTheCableBack(velmora::test::TcpRelay& relay) {
    std::atomic<bool> answered{false};
    std::thread answer = AnswerVersion(peer_.EventCount(), CommFrame("1502", VersionReply()), &answered);
    const bool mended = relay.Mend();
    const bool back = mended && QTest::qWaitFor([&] { return answered && main_.IsServerConnected(); }, 60000);
    answer.join();
    ASSERT_TRUE(back);
  }
  // The tray icons shown since the first `from`.
  std::vector<int> TraysSince(size_t from) const {
    const std::vector<int>& all = main_.trayIconHistory();
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
  }
  // The link as an installed client finds the server: its address file
  // says 0.0.0.0, the client broadcasts "WHO", the server answers 1202
  // with its address, and the client connects there and asks for the
  // version. The reply (1502) comes from a thread, as the client waits for
  // it inside the connection.
  void DiscoverTheServer() {
    velmora::test::WriteFile(*platform::fs::ToNative(main_.programFolder() + kServerAddressFile), "<IP>0.0.0.0</IP>");
    main_.SetServerPort(std::to_string(peer_.tcpPort()));
    main_.SetDiscoveryPorts("0", std::to_string(peer_.udpPort()));
    main_.OnCommand(kCmdStartDiscovery);
    const size_t from = peer_.EventCount();
    std::atomic<bool> answered{false};
    std::thread answer([&] {
      if (peer_.WaitEvent("comm", [](const ServerEvent& e) { return e.Field("code") == "1501"; }, from))
        answered = peer_.Command("comm client=last code=1502 text=" + ExamServerPeer::Hex(VersionReply()));
    });
    main_.ConnectToServer();
    const bool connected =
        QTest::qWaitFor([&] { return answered && main_.IsServerConnected(); }, velmora::test::kEventWaitMs);
    answer.join();
    ASSERT_TRUE(connected) << main_.lastError();
    // The link came after the broadcast, to the announced address.
    const std::vector<ServerEvent> events = peer_.Events();
    std::optional<size_t> whoAt, connectedAt;
    for (size_t i = from; i < events.size(); ++i) {
      if (!whoAt && events[i].kind == "udp" && events[i].Field("code") == "9999" && events[i].Bytes("text") == "WHO")
        whoAt = i;
      if (!connectedAt && events[i].kind == "connected") connectedAt = i;
    }
    ASSERT_TRUE(whoAt && connectedAt);
    EXPECT_LT(*whoAt, *connectedAt);
    EXPECT_EQ(velmora::test::ReadFile(*platform::fs::ToNative(main_.programFolder() + kServerAddressFile)),
              "<IP>127.0.0.1</IP>");
  }

  void TearDown() override {
    velmora::examscreen::SetHostsFilePath({});
    program_.reset();
  }

  // The program folder the build made, seen through links, with copies of
  // the files the road writes (the version files, the environment marker,
  // the server's address), so that other tests never see them changed.
  void UseOwnProgramFolder() {
    program_.emplace(root_.root() / "program",
                     std::set<std::string>{kServerAddressFile, "CurrVer.dll", "HLVMVer.dat", kEnvironmentMarkerFile});
  }

  // The server asks for the login (1204); the login window once it is up.
  CLoginDlg* OpenLoginAsTheServerDoes() {
    if (!peer_.Command("comm code=1204")) return nullptr;
    return ShownLogin();
  }
  // The login window once it is up (nullptr when none comes).
  CLoginDlg* ShownLogin() {
    CLoginDlg* login = nullptr;
    // A login that does not come (or is never shown) fails the caller's check.
    (void)QTest::qWaitFor([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* l = dynamic_cast<CLoginDlg*>(w); l && l->isVisible()) login = l;
      return login != nullptr;
    }, 30000);
    if (login && !QTest::qWaitForWindowExposed(login, 20000)) return nullptr;
    return login;
  }

  // The paper the server holds, packed by Squale, and the candidate's photo.
  void PublishPaper(const velmora::test::PaperDescription& paper) {
    for (const char* file : {"Feltran.ocx", "HLHL.OCX", "Tarnwick.ocx"})
      ASSERT_TRUE(platform::com::registerServer(file).ok()) << file;
    std::string why;
    const fsys::path source = root_.drive('D') / "SRC" / "SUBTEST.0012";
    ASSERT_TRUE(velmora::test::WritePaperFolder(paper, kKey, source, &why)) << why;
    fsys::create_directories(store());
    platform::module::Library squale("Squale.dll");
    auto pack = squale.Function<HlCompressFunction>("HlCompress");
    ASSERT_TRUE(pack && pack("D:\\SRC\\SUBTEST.0012", "D:\\STORE\\SUBTEST.0012.HLC", 0));
    velmora::test::WriteFile(store() / "1001.JPG", "photo bytes");
  }
  fsys::path store() const { return root_.drive('D') / "STORE"; }

  std::optional<ServerEvent> Await(const std::string& kind, const std::function<bool(const ServerEvent&)>& match,
                                   size_t from) {
    return velmora::test::AwaitWithEvents(peer_, kind, match, from);
  }
  // The first computer's upload (QUIZ) of a paper file or a question's
  // file, by its name below his backup, from event index `from` on.
  std::optional<ServerEvent> PaperFileUpload(const std::string& name, size_t from) {
    return Await("file", [&](const ServerEvent& e) {
      return e.Field("type") == "QUIZ" && e.Bytes("target") == "AnswersBak\\1001\\" + name;
    }, from);
  }
  std::optional<ServerEvent> FileRequest(size_t from) {
    return Await("comm", [](const ServerEvent& e) { return e.Field("code") == "1303"; }, from);
  }

  // The road from the server's 1204 to the open exam screen with its first
  // question shown: the ticket typed, Enter, the confirmation answered by
  // `answerer`, the photo and the paper sent as the client asks for them.
  // With `savedPaper`, the candidate has moved here: after the paper the
  // client asks for his saved paper (6003), and the server sends that file
  // as the paper's KSSJ.TTS; an empty path leaves the answer to the
  // server's own store.
  velmora::examscreen::CExamScreenDlg* LogInToTheExamScreen(const ModalAnswerer& answerer, size_t questions,
                                                            const std::optional<fsys::path>& savedPaper = {});
  // The road on an open login up to the saved paper's request (when the
  // candidate has moved) or the paper: false when a step did not come.
  bool ServeTheLogin(CLoginDlg* login, const ModalAnswerer& answerer, const std::optional<fsys::path>& savedPaper);
  // The exam screen once it shows its first question, or none.
  static velmora::examscreen::CExamScreenDlg* OpenExamScreen(size_t questions);
  // The candidate answers B to the first choice question, goes on to the
  // second, and once its work time has run (ten seconds from the first
  // move) picks the category's first question: leaving the choice
  // questions uploads the paper files. *from: the server's events before.
  // The exam of the choice paper with the site's database behind `relay`:
  // DX1 answered, the cable pulled, the switch to DX2 given up with its
  // boxes, the cable put back, DX2 answered and left for PD1 (another
// category). Null when a
  // step did not come.
  velmora::examscreen::CExamScreenDlg* SwitchWhileTheDatabaseIsAway(ModalAnswerer& answerer,
                                                                    velmora::test::TcpRelay& relay);
  // The hand-in that follows it: uploaded, finished, the marks stored.
  void ExpectTheHandInThrough(const ModalAnswerer& answerer, size_t from);
  void AnswerBAndLeaveTheChoices(velmora::examscreen::CExamScreenDlg* screen, int category, const char* quiz,
                                 size_t* from);

  velmora::test::TempRoot root_;
  std::optional<velmora::test::OwnProgramFolder> program_;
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
  ASSERT_NO_FATAL_FAILURE(Link());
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

// A candidate who reads the screen a while before typing: the login that
// comes back to the front five seconds after opening keeps the keyboard,
// so a ticket typed at six seconds with real keys logs in.
TEST_F(ExamRoadScreenTest, ATicketTypedSixSecondsAfterTheLoginOpensLogsIn) {
  ASSERT_NO_FATAL_FAILURE(Link());
  ModalAnswerer answerer;
  CLoginDlg* login = OpenLoginAsTheServerDoes();
  ASSERT_NE(login, nullptr) << main_.lastError();
  QTest::qWait(6000);  // the person's pause is the point of the test
  const size_t from = peer_.EventCount();
  ASSERT_TRUE(velmora::test::Xdo({"type", "--delay", "50", "1001"}));
  ASSERT_TRUE(velmora::test::PressKeys("Return"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !answerer.seen.empty(); }, velmora::test::kEventWaitMs))
      << "the ticket box holds \"" << login->ticketBox()->Text() << "\"";
  EXPECT_EQ(answerer.seen, std::vector<std::string>{"CLoginConfirmDlg"});
  EXPECT_TRUE(FileRequest(from)) << "the login did not go on to the photo";
  EXPECT_FALSE(main_.isVisible()) << "the main dialog was shown";
}

velmora::examscreen::CExamScreenDlg* ExamRoadScreenTest::LogInToTheExamScreen(
    const ModalAnswerer& answerer, size_t questions, const std::optional<fsys::path>& savedPaper) {
  CLoginDlg* login = OpenLoginAsTheServerDoes();
  EXPECT_NE(login, nullptr) << main_.lastError();
  if (!login || !ServeTheLogin(login, answerer, savedPaper)) return nullptr;
  velmora::examscreen::CExamScreenDlg* screen = OpenExamScreen(questions);
  EXPECT_TRUE(screen) << answerer.last();
  return screen;
}

bool ExamRoadScreenTest::ServeTheLogin(CLoginDlg* login, const ModalAnswerer& answerer,
                                       const std::optional<fsys::path>& savedPaper) {
  size_t from = peer_.EventCount();
  QTest::keyClicks(login->ticketBox(), "1001");
  QTest::keyClick(login->ticketBox(), Qt::Key_Return);
  auto photo = FileRequest(from);
  EXPECT_TRUE(photo) << answerer.last() << answerer.seen.size();
  if (!photo) return false;
  EXPECT_EQ(photo->Bytes("text").substr(0, 4), "6002");
  from = peer_.EventCount();
  EXPECT_TRUE(peer_.Command("file client=last type=6002 target=" + ExamServerPeer::Hex("D:\\EXAM\\KS\\1001.JPG") +
                            " source=" + (store() / "1001.JPG").string()));
  auto paper = FileRequest(from);
  EXPECT_TRUE(paper);
  if (!paper) return false;
  EXPECT_EQ(paper->Bytes("text"), "6001SUBTEST.0012\\SUBTEST.0012.HLC");
  from = peer_.EventCount();
  EXPECT_TRUE(peer_.Command("file client=last type=6001 target=" +
                            ExamServerPeer::Hex("D:\\EXAM\\KS\\SUBTEST.0012.HLC") +
                            " source=" + (store() / "SUBTEST.0012.HLC").string()));
  if (savedPaper) {
    auto saved = FileRequest(from);
    EXPECT_TRUE(saved) << answerer.last();
    if (!saved) return false;
    EXPECT_EQ(saved->Bytes("text"), "60031001");
    if (!savedPaper->empty()) {
      EXPECT_TRUE(peer_.Command("file client=last type=6003 target=" +
                                ExamServerPeer::Hex("D:\\EXAM\\KS\\KSSJ.TTS") + " source=" + savedPaper->string()));
    }
  }
  return true;
}

velmora::examscreen::CExamScreenDlg* ExamRoadScreenTest::OpenExamScreen(size_t questions) {
  // The screen shows its first question once the selection it posts to
  // itself has run: not at once on a loaded machine.
  velmora::examscreen::CExamScreenDlg* screen = nullptr;
  const bool open = QTest::qWaitFor([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* s = dynamic_cast<velmora::examscreen::CExamScreenDlg*>(w); s && s->isVisible()) screen = s;
    return screen && screen->questions().size() == questions && screen->questionSelected();
  }, velmora::test::kEventWaitMs);
  if (!open || !QTest::qWaitForWindowExposed(screen, 20000)) return nullptr;
  QApplication::processEvents();
  return screen;
}

// The whole screen as the candidate sees it, kept beside the test run for
// a person to look at.
void SaveScreen(const std::string& moment) {
  QApplication::processEvents();
  QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString("exam_road_" + moment + ".png"));
}

// The road of one candidate: the server opens the login (1204), the ticket
// typed and Enter, the confirmation (217) by Enter, the photo (6002) and
// the paper (6001, packed by Squale) from the server, the candidate marked
// ready and the exam screen over the whole screen; the server's stop (1205)
// closes the screen, and with it the key lock.
TEST_F(ExamRoadScreenTest, ACandidateLogsInWorksAndTheServerStopsTheExam) {
  ASSERT_NO_FATAL_FAILURE(Link());
  ASSERT_NO_FATAL_FAILURE(PublishPaper(test::ThreeCategories("PAPER-07")));
  ModalAnswerer answerer;
  velmora::examscreen::CExamScreenDlg* screen = LogInToTheExamScreen(answerer, 4);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(answerer.seen.front(), "CLoginConfirmDlg");
  // The login's windows lay inside the screen; the exam screen covers it
  // and shows the first choice question with its options.
  EXPECT_EQ(answerer.off, std::vector<std::string>{});
  EXPECT_TRUE(screen->frameGeometry().contains(QGuiApplication::primaryScreen()->geometry()));
  EXPECT_EQ(site_.Rows("select CurrCode from studentinfo"), "1\n");
  EXPECT_STREQ(screen->currentQuestion().QuizID, "DX1");
  EXPECT_TRUE(screen->option('A')->isVisible());
  EXPECT_TRUE(screen->option('B')->isVisible());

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

// A candidate's hands on the exam screen: NEXT, a question picked on the
// navigation panel, an option clicked; each waits until the screen shows it.
struct Candidate {
  velmora::examscreen::CExamScreenDlg* screen;
  bool Shows(const char* quiz) const {
    return QTest::qWaitFor([&] { return std::string(screen->currentQuestion().QuizID) == quiz; },
                           velmora::test::kEventWaitMs);
  }
  bool Next(const char* quiz) {
    QTest::mouseClick(screen->button(velmora::examscreen::IDC_NEXT_QUIZ), Qt::LeftButton);
    return Shows(quiz);
  }
  // A category's drawer opened and its first question picked.
  bool Pick(int category, const char* quiz) {
    velmora::examscreen::CQuestionNavPanel* panel = screen->navPanel();
    QTest::mouseClick(panel->button(category), Qt::LeftButton);
    QTreeWidget* tree = panel->tree(category);
    if (!QTest::qWaitFor([&] { return tree->isVisible(); }, velmora::test::kEventWaitMs)) return false;
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->topLevelItem(0)).center());
    return Shows(quiz);
  }
  void Click(char letter) {
    ASSERT_TRUE(screen->option(letter)->isVisible()) << letter;
    QTest::mouseClick(screen->option(letter), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->option(letter)->IsOn(); }, velmora::test::kEventWaitMs));
  }
};

// The window's thread as a person feels it: a 20 ms timer on it notes the
// longest time between two of its ticks (the test itself waits only by
// processing events meanwhile).
class WindowGauge {
 public:
  WindowGauge() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const auto now = std::chrono::steady_clock::now();
      longest_ = std::max(longest_, now - last_);
      last_ = now;
    });
    timer_.start(20);
  }
  int64_t longestMs() const { return std::chrono::duration_cast<std::chrono::milliseconds>(longest_).count(); }

 private:
  QTimer timer_;
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::duration longest_{};
};

int64_t MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// Tray icons of the link: connecting, no server, registered.
constexpr int kConnecting = 286, kNoServer = 200, kRegistered = 296;

// The server's cable pulled during the exam (a relay in front of the
// emulator drops the link's traffic and every new attempt): the client
// finds the link dead and tries again, every 10 s, and all the while the
// window answers: the clock counts on, an option clicked with the real
// mouse while an attempt is under way is taken within a second, the
// window's thread never stops for a second. The cable back, the client
// links again and the exam goes on: an answer, the server's stop.
TEST_F(ExamRoadScreenTest, TheExamScreenAnswersWhileTheServerIsUnreachable) {
  velmora::test::TcpRelay relay(peer_.tcpPort());
  ASSERT_NO_FATAL_FAILURE(LinkThrough(relay));
  ASSERT_NO_FATAL_FAILURE(PublishPaper(test::ThreeCategories("PAPER-07")));
  ModalAnswerer answerer;
  velmora::examscreen::CExamScreenDlg* screen = LogInToTheExamScreen(answerer, 4);
  ASSERT_NE(screen, nullptr);
  const size_t trays = main_.trayIconHistory().size();
  relay.Cut();
  WindowGauge gauge;
  // Lost, the first attempt given up, the next one under way.
  const std::vector<int> secondAttempt{kConnecting, kNoServer, kConnecting};
  ASSERT_TRUE(QTest::qWaitFor([&] { return TraysSince(trays) == secondAttempt; }, 60000))
      << "trays " << ::testing::PrintToString(TraysSince(trays));
  const std::string clockBefore = screen->clock()->text();
  const auto clicked = std::chrono::steady_clock::now();
  QWidget* option = screen->option('B');
  ASSERT_TRUE(velmora::test::ClickAt(option->mapToGlobal(option->rect().center())));
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->option('B')->IsOn(); }, 10000));
  const int64_t clickMs = MsSince(clicked);
  const std::vector<int> secondFailed{kConnecting, kNoServer, kConnecting, kNoServer};
  ASSERT_TRUE(QTest::qWaitFor([&] { return TraysSince(trays) == secondFailed; }, 30000))
      << "trays " << ::testing::PrintToString(TraysSince(trays));
  std::printf("while the server was unreachable: the window's longest pause %lld ms, the click taken in %lld ms\n",
              static_cast<long long>(gauge.longestMs()), static_cast<long long>(clickMs));
  RecordProperty("longest_window_pause_ms", std::to_string(gauge.longestMs()));
  EXPECT_LT(clickMs, 1000);
  EXPECT_LT(gauge.longestMs(), 1000);
  EXPECT_NE(screen->clock()->text(), clockBefore);
  EXPECT_FALSE(main_.IsServerConnected());

  ASSERT_NO_FATAL_FAILURE(PutTheCableBack(relay));
  ASSERT_TRUE(QTest::qWaitFor([&] { return main_.trayIconId() == kRegistered; }, 30000)) << main_.lastError();
  Candidate candidate{screen};
  ASSERT_NO_FATAL_FAILURE(candidate.Click('A'));
  QPointer<velmora::examscreen::CExamScreenDlg> watched(screen);
  ASSERT_TRUE(peer_.Command("comm client=last code=1205"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return watched.isNull(); }, 30000));
  EXPECT_TRUE(exits_.empty());
}

// The same at the login: a ticket typed with real keys while the client
// tries to reach the server shows at once; the server back, Enter logs in
// (the confirmation, then the photo asked for).
TEST_F(ExamRoadScreenTest, TheLoginAnswersWhileTheServerIsUnreachableAndLogsInWhenItIsBack) {
  velmora::test::TcpRelay relay(peer_.tcpPort());
  ASSERT_NO_FATAL_FAILURE(LinkThrough(relay));
  ModalAnswerer answerer;
  CLoginDlg* login = OpenLoginAsTheServerDoes();
  ASSERT_NE(login, nullptr) << main_.lastError();
  const size_t trays = main_.trayIconHistory().size();
  relay.Cut();
  WindowGauge gauge;
  ASSERT_TRUE(QTest::qWaitFor([&] { return TraysSince(trays) == std::vector<int>{kConnecting}; }, 60000))
      << "trays " << ::testing::PrintToString(TraysSince(trays));
  ASSERT_TRUE(velmora::test::Xdo({"type", "--delay", "20", "1001"}));
  const auto typed = std::chrono::steady_clock::now();
  ASSERT_TRUE(QTest::qWaitFor([&] { return login->ticketBox()->Text() == "1001"; }, 10000))
      << "the ticket box holds \"" << login->ticketBox()->Text() << "\"";
  const int64_t shownMs = MsSince(typed);
  ASSERT_TRUE(QTest::qWaitFor([&] { return TraysSince(trays) == std::vector<int>{kConnecting, kNoServer}; }, 30000))
      << "trays " << ::testing::PrintToString(TraysSince(trays));
  std::printf("while the server was unreachable: the window's longest pause %lld ms\n",
              static_cast<long long>(gauge.longestMs()));
  EXPECT_LT(shownMs, 1000);
  EXPECT_LT(gauge.longestMs(), 1000);

  ASSERT_NO_FATAL_FAILURE(PutTheCableBack(relay));
  const size_t from = peer_.EventCount();
  ASSERT_TRUE(velmora::test::PressKeys("Return"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !answerer.seen.empty(); }, velmora::test::kEventWaitMs));
  EXPECT_EQ(answerer.seen, std::vector<std::string>{"CLoginConfirmDlg"});
  auto photo = FileRequest(from);
  ASSERT_TRUE(photo) << "the login did not go on to the photo";
  EXPECT_EQ(photo->Bytes("text").substr(0, 4), "6002");
}

// A computer that links while the exam runs: the server opens its login at
// once, the 1204 in the same write as the version reply, so that the
// client takes both in one turn of its loop, inside its connection. That
// login works: the ticket finds the candidate (the confirmation comes).
// So does the login a second 1204 opens.
TEST_F(ExamRoadScreenTest, ALoginTheServerOpensWithTheVersionReplyWorks) {
  velmora::test::WriteFile(*platform::fs::ToNative(main_.programFolder() + kServerAddressFile), "<IP>127.0.0.1</IP>");
  main_.SetServerPort(std::to_string(peer_.tcpPort()));
  // The confirmation, once it is up, is turned down: the candidate stays
  // as he was for the next login.
  std::vector<std::string> seen;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = dynamic_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) return;
    if (auto* box = dynamic_cast<CMessageBoxDlg*>(dialog)) {
      seen.push_back(box->logic().text());
      box->done(1);
    } else if (dynamic_cast<CLoginConfirmDlg*>(dialog)) {
      seen.push_back("CLoginConfirmDlg");
      dialog->reject();
    }
  });
  poll.start(20);
  std::atomic<bool> answered{false};
  std::thread answer = AnswerVersion(peer_.EventCount(), CommFrame("1502", VersionReply()) + CommFrame("1204"), &answered);
  main_.ConnectToServer();
  const bool linked = QTest::qWaitFor([&] { return answered.load(); }, velmora::test::kEventWaitMs);
  answer.join();
  ASSERT_TRUE(linked);
  QPointer<CLoginDlg> first;
  for (int login = 1; login <= 2; ++login) {
    if (login == 2) {
      // The second login replaces the first.
      ASSERT_TRUE(peer_.Command("comm code=1204"));
      ASSERT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, velmora::test::kEventWaitMs));
    }
    CLoginDlg* shown = ShownLogin();
    ASSERT_NE(shown, nullptr) << login << " " << main_.lastError();
    first = shown;
    seen.clear();
    QTest::keyClicks(shown->ticketBox(), "1001");
    QTest::keyClick(shown->ticketBox(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !seen.empty(); }, velmora::test::kEventWaitMs)) << login;
    EXPECT_EQ(seen, std::vector<std::string>{"CLoginConfirmDlg"}) << login;
    EXPECT_TRUE(main_.IsDatabaseConnected()) << login;
  }
  EXPECT_TRUE(exits_.empty());
}

void ExamRoadScreenTest::AnswerBAndLeaveTheChoices(velmora::examscreen::CExamScreenDlg* screen, int category,
                                                   const char* quiz, size_t* from) {
  Candidate candidate{screen};
  ASSERT_NO_FATAL_FAILURE(candidate.Click('B'));
  ASSERT_TRUE(candidate.Next("DX2"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->workTime(); }, velmora::test::kEventWaitMs));
  *from = peer_.EventCount();
  ASSERT_TRUE(candidate.Pick(category, quiz));
}

// The paper of the whole road. Marks: two single-choice questions of 2
// (standards B and A), a true/false question of 1 (standard Y) and a Word
// question of 10 whose rules the python-docx document meets in full
// (weights 3 + 4 + 3: the title's font, the body paragraph, the table).
velmora::test::PaperDescription RoadPaper() {
  velmora::test::PaperDescription p;
  p.candidateId = "1001";
  auto question = [](std::string text, std::string tag, std::string standard, std::string score) {
    velmora::test::PaperQuestion q = test::Q(std::move(text), std::move(tag), std::move(standard));
    q.score = std::move(score);
    return q;
  };
  velmora::test::PaperCategory choice{"单项选择题", 0, 0, "4", {}};
  choice.questions = {question("first&&H&&\r\nA\r\nB", "DX1", "B", "2"),
                      question("second&&H&&\r\nA\r\nB", "DX2", "A", "2")};
  velmora::test::PaperCategory judge{"判断题", 3, 0, "1", {question("judge", "PD1", "Y", "1")}};
  const std::string rules =
      "&0 OPENFILE answer.docx\r\n"
      "&3 RANGE::TextRange(SegMent,0)->SetFont(FontName=黑体, FontSize=三号, FontBold=真)\r\n"
      "&4 RANGE::TextRange(SegMent,1)->SETPARAGRAPH(Alignment=wdAlignParagraphRight, FirstLineIndent=21)\r\n"
      "&3 RANGE::Table(Index=1)->TableText(A1=格11, C2=格23)\r\n";
  velmora::test::PaperCategory word{
      "Word操作题", 4, 2, "", {question(velmora::test::PracticalText("按要求排版文档。", rules, "W1"), "W1", "", "10")}};
  // Windows operation: copy a file into a new folder (4), rename one (3),
  // make a second copy (3); the candidate leaves out the last.
  const std::string fileRules =
      "&4 FileCopy(data\\a.txt, backup\\a.txt)\r\n"
      "&3 FileMove(old.txt, new.txt)\r\n"
      "&3 ExistFile(backup\\b.txt)\r\n";
  velmora::test::PaperCategory windows{
      "Windows操作题", 4, 0, "",
      {question(velmora::test::PracticalText("按要求完成文件操作。", fileRules, "WIN1"), "WIN1", "", "10")}};
  p.categories = {choice, judge, word, windows};
  p.files.push_back({"Temp.TTS", test::TempTts("PAPER-07")});
  p.files.push_back({"WIN1\\data\\a.txt", "123456789"});
  p.files.push_back({"WIN1\\old.txt", "x"});
  return p;
}
// DX1 right, DX2 wrong, PD1 right, the Word document right, the Windows
// operation without its last step.
constexpr double kRoadTotal = 2 + 0 + 1 + 10 + (4 + 3);

// The whole road: the candidate answers on the answer sheet with the
// mouse, writes the Word document into the question's folder, does the
// Windows operation in its folder, hands in
// through the three confirmations; Quillon marks, Squale packs, the server
// receives the archive (SCRL) and the database holds Quillon's total.
TEST_F(ExamRoadScreenTest, ACandidateAnswersHandsInAndTheScoreIsStoredAndUploaded) {
  namespace reg = platform::registry;
  reg::HKEY wordKey = 0;
  ASSERT_EQ(reg::CreateKey(reg::HKEY_CLASSES_ROOT, "Word.Application\\CurVer", 0, reg::KEY_WRITE, &wordKey), 0);
  reg::SetString(wordKey, "", "Word.Application.11");
  reg::CloseKey(wordKey);
  ASSERT_NO_FATAL_FAILURE(DiscoverTheServer());
  ASSERT_NO_FATAL_FAILURE(PublishPaper(RoadPaper()));
  ModalAnswerer answerer;
  bool confirmationShot = false;
  answerer.onShown = [&](QDialog* dialog) {
    if (confirmationShot || !dynamic_cast<CMessageBoxDlg*>(dialog)) return;
    SaveScreen("hand_in_confirmation");
    confirmationShot = true;
  };
  velmora::examscreen::CExamScreenDlg* screen = LogInToTheExamScreen(answerer, 5);
  ASSERT_NE(screen, nullptr);
  QPointer<velmora::examscreen::CExamScreenDlg> watched(screen);
  SaveScreen("opened");

  // One question after the other through NEXT, each answered by a click.
  Candidate candidate{screen};
  auto next = [&](const char* quiz) { return candidate.Next(quiz); };
  auto pick = [&](int category, const char* quiz) { return candidate.Pick(category, quiz); };
  auto click = [&](char letter) { candidate.Click(letter); };
  ASSERT_STREQ(screen->currentQuestion().QuizID, "DX1");
  ASSERT_NO_FATAL_FAILURE(click('B'));
  ASSERT_TRUE(next("DX2"));
  ASSERT_NO_FATAL_FAILURE(click('B'));
  ASSERT_TRUE(pick(1, "PD1"));
  ASSERT_NO_FATAL_FAILURE(click('A'));  // true
  SaveScreen("answered");
  ASSERT_TRUE(pick(2, "W1"));

  // The Word question names its folder on the screen; the document is
  // written there as the candidate's word processor would.
  // The folder as a person opens it on this machine, whole; the drive path
  // beside it when the line has room for both.
  const auto showsFolder = [](const std::string& shown, const std::string& drivePath) {
    const std::string local =
        "本题工作目录：" + platform::text::Utf8ToGbkLossy(platform::fs::ToNative(drivePath)->string());
    if (shown == local || shown == local + "（" + drivePath + "）") return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the line shows \"" << shown << "\"";
  };
  const std::string folder = "D:\\EXAM\\KS\\W1";
  ASSERT_TRUE(showsFolder(screen->text(velmora::examscreen::IDC_ANSWER_TEXT)->Text(), folder));
  ASSERT_TRUE(platform::fs::CreateDirectories(folder));
  std::string output;
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(),
                                (velmora::test::SourceDir() / "tests/peers/office/docx_writer.py").string(),
                                (*platform::fs::ToNative(folder) / "answer.docx").string()},
                               &output),
            0)
      << output;
  const std::string document = velmora::test::ReadFile(*platform::fs::ToNative(folder) / "answer.docx");
  ASSERT_FALSE(document.empty());

  // The Windows operation, done in its folder with the system's own tools.
  ASSERT_TRUE(next("WIN1"));
  ASSERT_TRUE(showsFolder(screen->text(velmora::examscreen::IDC_ANSWER_TEXT)->Text(), "D:\\EXAM\\KS\\WIN1"));
  const fsys::path work = *platform::fs::ToNative("D:\\EXAM\\KS\\WIN1");
  ASSERT_EQ(velmora::test::ReadFile(work / "data" / "a.txt"), "123456789");  // as the paper brought it
  ASSERT_EQ(velmora::test::Run({"mkdir", (work / "backup").string()}), 0);
  ASSERT_EQ(velmora::test::Run({"cp", (work / "data" / "a.txt").string(), (work / "backup" / "a.txt").string()}), 0);
  ASSERT_EQ(velmora::test::Run({"mv", (work / "old.txt").string(), (work / "new.txt").string()}), 0);
  SaveScreen("windows_question");

  // What a web question leaves running while the candidate works: its
  // server, the hosts block that names it, and the key lock.
  const fsys::path hosts = root_.root() / "hosts";
  velmora::test::WriteFile(hosts, "127.0.0.1 localhost\n");
  velmora::examscreen::SetHostsFilePath(hosts);
  velmora::test::WriteFile(*platform::fs::ToNative(folder) / "www" / "index.htm", "<html>road</html>");
  const std::string site = "http://127.0.0.1:" + std::to_string(velmora::servers::testing::FreePort()) + "/";
  ASSERT_TRUE(screen->questionEnv().StartWebServer("workpath=\\www\nhomepage=index.htm\nport=" +
                                                       site.substr(17, site.size() - 18) +
                                                       "\nextendtime=0\nlogfilename=\\web.log\n"
                                                       "hostchange=127.0.0.1=>www.examroad.test",
                                                   "W1", "D:\\EXAM\\KS", "1001"));
  ASSERT_EQ(velmora::test::Run({"curl", "-s", "--max-time", "20", site}, &output), 0);
  ASSERT_EQ(output, "<html>road</html>");
  ASSERT_NE(velmora::test::ReadFile(hosts).find("WWW.EXAMROAD.TEST"), std::string::npos);
  ASSERT_TRUE(screen->SetKeyboardLock(true));

  // 交卷 once the clock allows it, the three confirmations by clicks.
  velmora::examscreen::CHLBtnST* handIn = screen->button(velmora::examscreen::IDC_SCROLL);
  ASSERT_TRUE(QTest::qWaitFor([&] { return handIn->isEnabled() && handIn->isVisible(); }, velmora::test::kEventWaitMs));
  const size_t from = peer_.EventCount();
  QTest::mouseClick(handIn, Qt::LeftButton);
  auto upload = Await("file", [](const ServerEvent& e) {
    return e.Field("type") == "SCRL" && e.Bytes("target") == "Answers\\1001\\1001.HLC";
  }, from);
  ASSERT_TRUE(upload) << answerer.last();
  SaveScreen("uploaded");
  EXPECT_EQ(answerer.texts, (std::vector<std::string>{"首次确认!\r\n执行“交卷”将不能继续答题，\r\n\r\n确认：执行交卷\r\n返回：继续答题",
                                      "再次确认!\r\n执行“交卷”将不能继续答题，\r\n\r\n确认：执行交卷\r\n返回：继续答题",
                                      "最终确认!\r\n执行“交卷”将不能继续答题，\r\n\r\n确认：执行交卷\r\n返回：继续答题"}));
  EXPECT_EQ(answerer.off, std::vector<std::string>{});

  // The archive the server got is the one on disk and holds the document.
  const std::string archive = velmora::examscreen::AnswerArchivePath("D:\\EXAM\\KS", "1001");
  std::string sum;
  velmora::test::Run({"sha256sum", platform::fs::ToNative(archive)->string()}, &sum);
  EXPECT_EQ(upload->Field("sha256"), sum.substr(0, 64));
  EXPECT_TRUE(velmora::examscreen::test::UnpackedAnswer(archive, "W1\\answer.docx") == document);
  EXPECT_EQ(velmora::examscreen::test::UnpackedAnswer(archive, "WIN1\\backup\\a.txt"), "123456789");
  EXPECT_EQ(velmora::examscreen::test::UnpackedAnswer(archive, "WIN1\\new.txt"), "x");
  // The row: finished, Quillon's total stored as the score.
  ASSERT_TRUE(QTest::qWaitFor([&] { return site_.Rows("select CurrCode from studentinfo") == "3\n"; },
                              velmora::test::kEventWaitMs))
      << site_.Rows("select CurrCode, Code from studentinfo") << answerer.last();
  const velmora::examscreen::test::StoredMark stored =
      velmora::examscreen::test::ReadStoredMark(site_, "T1", "1001", kKey);
  EXPECT_DOUBLE_EQ(stored.resultSum, kRoadTotal);
  char total[16];
  std::snprintf(total, sizeof total, "%.2f", kRoadTotal);
  EXPECT_EQ(stored.plainScore, total);

  // The hand-in closed the screen as its own close does: the key lock,
  // the hosts block and the question's server are gone.
  ASSERT_TRUE(QTest::qWaitFor([&] { return watched.isNull(); }, velmora::test::kEventWaitMs));
  EXPECT_EQ(KeyLock().allKeys.load(), 0);
  EXPECT_EQ(KeyLock().hook.load(), 0);
  EXPECT_EQ(velmora::test::ReadFile(hosts).find("EXAMROAD"), std::string::npos) << velmora::test::ReadFile(hosts);
  EXPECT_NE(velmora::test::Run({"curl", "-s", "--max-time", "20", site}, &output), 0) << output;
  EXPECT_TRUE(exits_.empty());
  EXPECT_EQ(WindowsOffScreen(), std::vector<std::string>{});
  SaveScreen("closed");
}

// Two choice questions of 2 (standards B and A) and a true/false one of 1.
velmora::test::PaperDescription ChoicePaper() {
  velmora::test::PaperDescription p;
  p.candidateId = "1001";
  velmora::test::PaperQuestion first = test::Q("first&&H&&\r\nA\r\nB", "DX1", "B"),
                               second = test::Q("second&&H&&\r\nA\r\nB", "DX2", "A"),
                               judge = test::Q("judge", "PD1", "Y");
  first.score = second.score = "2";
  judge.score = "1";
  velmora::test::PaperCategory choice{"单项选择题", 0, 0, "4", {first, second}};
  p.categories = {choice, velmora::test::PaperCategory{"判断题", 3, 0, "1", {judge}}};
  p.files.push_back({"Temp.TTS", test::TempTts("PAPER-07")});
  return p;
}
constexpr char kTraceFailed[] = "无法更新试题进度跟踪信息。请监考机进行处理。";

velmora::examscreen::CExamScreenDlg* ExamRoadScreenTest::SwitchWhileTheDatabaseIsAway(
    ModalAnswerer& answerer, velmora::test::TcpRelay& relay) {
  if (relay.port() <= 0) return nullptr;
  db::ExamSiteAccount account = test::SiteAccount(site_);
  account.port = static_cast<unsigned>(relay.port());
  main_.SetDatabaseAccount(account);
  Link();
  PublishPaper(ChoicePaper());
  velmora::examscreen::CExamScreenDlg* screen = LogInToTheExamScreen(answerer, 3);
  if (!screen) return nullptr;
  Candidate candidate{screen};
  candidate.Click('B');
  // Past the statement's 10 s, the server's link up all along.
  relay.Cut();
  if (!candidate.Next("DX2")) return nullptr;
  auto told = [&] { return std::count(answerer.texts.begin(), answerer.texts.end(), kTraceFailed); };
  if (!QTest::qWaitFor([&] { return told() == 1; }, velmora::test::kEventWaitMs)) return nullptr;
  EXPECT_EQ(site_.Rows("select count(*) from traceinfo"), "0\n");
  if (!relay.Mend()) return nullptr;
  const size_t boxes = answerer.texts.size();
  candidate.Click('A');
  if (!candidate.Pick(1, "PD1")) return nullptr;
  EXPECT_EQ(answerer.texts.size(), boxes) << answerer.last();
  EXPECT_EQ(site_.Rows("select count(*) from traceinfo"), "1\n");
  return screen;
}

void ExamRoadScreenTest::ExpectTheHandInThrough(const ModalAnswerer& answerer, size_t from) {
  auto upload = Await("file", [](const ServerEvent& e) {
    return e.Field("type") == "SCRL" && e.Bytes("target") == "Answers\\1001\\1001.HLC";
  }, from);
  EXPECT_TRUE(upload) << answerer.last();
  EXPECT_TRUE(QTest::qWaitFor([&] { return site_.Rows("select CurrCode from studentinfo") == "3\n"; },
                              velmora::test::kEventWaitMs))
      << site_.Rows("select CurrCode, Code from studentinfo") << answerer.last();
  // DX1 and DX2 right, PD1 not answered.
  EXPECT_DOUBLE_EQ(velmora::examscreen::test::ReadStoredMark(site_, "T1", "1001", kKey).resultSum, 4);
  EXPECT_EQ(std::count(answerer.texts.begin(), answerer.texts.end(), kTraceFailed), 1) << answerer.last();
}

// The site's database out of reach past its 10 s limit while the exam
// runs and the server's link stays up (the relay in front of MariaDB cut,
// then mended): the question switch meanwhile fails with its boxes; once
// the database answers, the next switch writes its trace without a box
// and 交卷 goes through: the answers uploaded, the candidate finished, his
// marks stored.
TEST_F(ExamRoadScreenTest, TheHandInGoesThroughOnceTheDatabaseAnswersAgain) {
  velmora::test::TcpRelay relay(static_cast<int>(site_.port()));
  ModalAnswerer answerer;
  velmora::examscreen::CExamScreenDlg* screen = SwitchWhileTheDatabaseIsAway(answerer, relay);
  ASSERT_NE(screen, nullptr) << answerer.last();
  velmora::examscreen::CHLBtnST* handIn = screen->button(velmora::examscreen::IDC_SCROLL);
  ASSERT_TRUE(QTest::qWaitFor([&] { return handIn->isEnabled() && handIn->isVisible(); }, velmora::test::kEventWaitMs));
  const size_t from = peer_.EventCount();
  QTest::mouseClick(handIn, Qt::LeftButton);
  ExpectTheHandInThrough(answerer, from);
}

// The same with the server's collection (1203) instead of 交卷.
TEST_F(ExamRoadScreenTest, TheServersCollectionGoesThroughOnceTheDatabaseAnswersAgain) {
  velmora::test::TcpRelay relay(static_cast<int>(site_.port()));
  ModalAnswerer answerer;
  ASSERT_NE(SwitchWhileTheDatabaseIsAway(answerer, relay), nullptr) << answerer.last();
  const size_t from = peer_.EventCount();
  ASSERT_TRUE(peer_.Command("comm client=last code=1203"));
  ExpectTheHandInThrough(answerer, from);
}

// A candidate moves to another computer in the middle of the exam. On the
// first, leaving the choice questions after their work time (the site's
// setting: byte value 1 at position 16) uploads the
// paper files (QUIZ) to the server's backup; the site then marks him moved
// (Code 3), and at his next login the server sends that saved paper (6003)
// after the fresh one: his answer is there again.
TEST_F(ExamRoadScreenTest, AMovedCandidateContinuesWithThePaperHisFirstComputerSaved) {
  ASSERT_TRUE(site_.Sql("update testenvset set TestSets='" +
                        test::Sets({{7, '1'}, {12, '0'}, {8, '0'}, {16, '\x01'}}) + "'"));
  ASSERT_NO_FATAL_FAILURE(Link());
  ASSERT_NO_FATAL_FAILURE(PublishPaper(RoadPaper()));
  ModalAnswerer answerer;
  velmora::examscreen::CExamScreenDlg* screen = LogInToTheExamScreen(answerer, 5);
  ASSERT_NE(screen, nullptr);
  ASSERT_FALSE(screen->option('B')->IsOn());
  // The work time runs out on the second choice question, then the
  // candidate goes on to the true/false one.
  size_t from = 0;
  ASSERT_NO_FATAL_FAILURE(AnswerBAndLeaveTheChoices(screen, 1, "PD1", &from));
  auto paper = PaperFileUpload("KSSJ.TTS", from), menu = PaperFileUpload("SysMenu.TTS", from);
  ASSERT_TRUE(paper && menu) << answerer.last();
  // What the server keeps: the bytes it received, as they lie on disk.
  const fsys::path kept = store() / "AnswersBak" / "KSSJ.TTS";
  fsys::create_directories(kept.parent_path());
  fsys::copy_file(*platform::fs::ToNative("D:\\EXAM\\KS\\KSSJ.TTS"), kept);
  std::string sum;
  velmora::test::Run({"sha256sum", kept.string()}, &sum);
  ASSERT_EQ(paper->Field("sha256"), sum.substr(0, 64));
  SaveScreen("quiz_uploaded");
  QPointer<velmora::examscreen::CExamScreenDlg> first(screen);
  ASSERT_TRUE(peer_.Command("comm code=1205"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, velmora::test::kEventWaitMs));

  // Moved: the next login fetches the photo, his paper (TestID) and the
  // saved paper; the first question shows his answer.
  ASSERT_TRUE(site_.Sql("update studentinfo set CurrCode=2, Code=3, TestID=12"));
  ModalAnswerer second;
  screen = LogInToTheExamScreen(second, 5, kept);
  ASSERT_NE(screen, nullptr);
  SaveScreen("moved");
  EXPECT_EQ(second.off, std::vector<std::string>{});
  EXPECT_STREQ(screen->currentQuestion().QuizID, "DX1");
  EXPECT_TRUE(screen->option('B')->IsOn());
  EXPECT_FALSE(screen->option('A')->IsOn());
  EXPECT_EQ(velmora::test::ReadFile(*platform::fs::ToNative("D:\\EXAM\\KS\\KSSJ.TTS")), velmora::test::ReadFile(kept));
  EXPECT_EQ(site_.Rows("select CurrCode, Code from studentinfo"), "2\t3\n");
  QPointer<velmora::examscreen::CExamScreenDlg> moved(screen);
  ASSERT_TRUE(peer_.Command("comm code=1205"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return moved.isNull(); }, velmora::test::kEventWaitMs));
  EXPECT_TRUE(exits_.empty());
}


// The files and folders below a folder, links not followed: a file with its
// bytes, a folder as its name and "/".
std::map<std::string, std::string> Contents(const fsys::path& folder) {
  std::map<std::string, std::string> all;
  for (const auto& e : fsys::recursive_directory_iterator(folder)) {
    const std::string name = e.path().lexically_relative(folder).string();
    if (e.is_regular_file()) all[name] = velmora::test::ReadFile(e.path());
    else all[name + "/"] = "";
  }
  return all;
}

// A candidate moves in the middle of his work. On the first computer he
// answers a choice question and does the Windows question's work (a copy
// into a new folder, a rename, a deletion, nested Chinese-named folders, an
// empty one); leaving each after its work time uploads the paper files, then the
// question's folder. On the second computer the server, which keeps what
// it got, sends his saved paper as a run of files with no end mark, paced
// as over a slow link. The exam screen opens only after the last of them:
// all his work lies there, nothing refused, and the question's folder is
// exactly as he left it: the file he renamed only under its new name, the
// file he deleted not at all.
TEST_F(ExamRoadScreenTest, AMovedCandidatesWindowsWorkArrivesWholeBeforeTheExamOpens) {
  ASSERT_TRUE(site_.Sql("update testenvset set TestSets='" +
                        test::Sets({{7, '1'}, {12, '0'}, {8, '0'}, {16, '\x01'}}) + "'"));
  ASSERT_TRUE(peer_.Command("store on=1 pace=500"));
  ASSERT_NO_FATAL_FAILURE(Link());
  // The refusals of the link, as the main dialog hears them.
  std::atomic<int> refused{0};
  const platform::ui::WindowHandle self = platform::ui::MessageBus::HandleOf(&main_);
  main_.serverLink().SetOwner(
      [self, &refused](uint32_t id, uintptr_t w, intptr_t l) {
        if (id == WM_CLIENT_LINK_EVENT && w == kNoticeReceiveFailed) ++refused;
        return platform::ui::MessageBus::Post(self, id, w, l);
      },
      [self] { return platform::ui::MessageBus::IsWindow(self); });
  ASSERT_NO_FATAL_FAILURE(PublishPaper(RoadPaper()));
  ModalAnswerer answerer;
  velmora::examscreen::CExamScreenDlg* screen = LogInToTheExamScreen(answerer, 5);
  ASSERT_NE(screen, nullptr);
  Candidate candidate{screen};
  size_t from = 0;
  ASSERT_NO_FATAL_FAILURE(AnswerBAndLeaveTheChoices(screen, 2, "W1", &from));
  auto uploaded = [&](const std::string& name) { return PaperFileUpload(name, from).has_value(); };
  ASSERT_TRUE(uploaded("KSSJ.TTS") && uploaded("SysMenu.TTS")) << answerer.last();
  ASSERT_TRUE(candidate.Next("WIN1"));

  const fsys::path work = *platform::fs::ToNative("D:\\EXAM\\KS\\WIN1");
  const std::string data = platform::text::GbkToUtf8Lossy("数据"), deeper = platform::text::GbkToUtf8Lossy("更深"),
                    empty = platform::text::GbkToUtf8Lossy("空");
  ASSERT_EQ(velmora::test::Run({"mkdir", "-p", (work / "backup").string(), (work / data / deeper).string(),
                                (work / empty).string()}),
            0);
  ASSERT_EQ(velmora::test::Run({"cp", (work / "data" / "a.txt").string(), (work / "backup" / "a.txt").string()}), 0);
  ASSERT_EQ(velmora::test::Run({"mv", (work / "old.txt").string(), (work / "new.txt").string()}), 0);
  ASSERT_EQ(velmora::test::Run({"rm", (work / "data" / "a.txt").string()}), 0);
  velmora::test::WriteFile(work / data / deeper / "b.txt", "nested");
  const std::map<std::string, std::string> done = Contents(work);
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->workTime(); }, velmora::test::kEventWaitMs));
  from = peer_.EventCount();
  ASSERT_TRUE(candidate.Pick(0, "DX1"));
  ASSERT_TRUE(uploaded("WIN1\\new.txt") && uploaded("WIN1\\数据\\更深\\b.txt")) << answerer.last();
  QPointer<velmora::examscreen::CExamScreenDlg> first(screen);
  ASSERT_TRUE(peer_.Command("comm code=1205"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, velmora::test::kEventWaitMs));

  // The second computer: a fresh paper, then the saved one from the store.
  ASSERT_TRUE(site_.Sql("update studentinfo set CurrCode=2, Code=3, TestID=12"));
  refused = 0;
  from = peer_.EventCount();
  ModalAnswerer second;
  screen = LogInToTheExamScreen(second, 5, fsys::path());
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(peer_.FindEvent("saved", {}, from)) << "the exam opened before the whole saved paper had come";
  ASSERT_TRUE(Await("saved", {}, from));
  EXPECT_EQ(Contents(work), done);
  EXPECT_EQ(refused.load(), 0);
  EXPECT_TRUE(screen->option('B')->IsOn());
  EXPECT_EQ(site_.Rows("select CurrCode, Code from studentinfo"), "2\t3\n");
  QPointer<velmora::examscreen::CExamScreenDlg> moved(screen);
  ASSERT_TRUE(peer_.Command("comm code=1205"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return moved.isNull(); }, velmora::test::kEventWaitMs));
  EXPECT_TRUE(exits_.empty());
}

// The sha256 of a file, as sha256sum prints it.
std::string Sha256(const fsys::path& file) {
  std::string sum;
  velmora::test::Run({"sha256sum", file.string()}, &sum);
  return sum.substr(0, 64);
}

// A moved candidate whose server pauses between the two files of his saved
// paper (his paper with his answer, then his menu) by 1, 4.9, 6 or 10 s,
// or sends its own keep-alive every 2 s while it sends them. The second
// computer never goes on with part of it without a word: the exam opens
// once both have come, or the file that came after the exam screen opened
// closes the screen with a box that says so, and the login, started again,
// brings the whole of it. Either way the exam ends up open with his answer
// (B) and both his files as his first computer uploaded them.
TEST_F(ExamRoadScreenTest, AMovedCandidateGetsHisWholeSavedPaperWhateverTheServerPauses) {
  ASSERT_TRUE(site_.Sql("update testenvset set TestSets='" +
                        test::Sets({{7, '1'}, {12, '0'}, {8, '0'}, {16, '\x01'}}) + "'"));
  ASSERT_TRUE(peer_.Command("store on=1"));
  ASSERT_NO_FATAL_FAILURE(Link());
  ASSERT_NO_FATAL_FAILURE(PublishPaper(RoadPaper()));
  // The first computer's answerer goes with it: each box of the second
  // is seen by the second's alone.
  std::optional<ModalAnswerer> answerer(std::in_place);
  velmora::examscreen::CExamScreenDlg* screen = LogInToTheExamScreen(*answerer, 5);
  ASSERT_NE(screen, nullptr);
  size_t from = 0;
  ASSERT_NO_FATAL_FAILURE(AnswerBAndLeaveTheChoices(screen, 1, "PD1", &from));
  auto paper = PaperFileUpload("KSSJ.TTS", from), menu = PaperFileUpload("SysMenu.TTS", from);
  ASSERT_TRUE(paper && menu) << answerer->last();
  QPointer<velmora::examscreen::CExamScreenDlg> first(screen);
  ASSERT_TRUE(peer_.Command("comm code=1205"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, velmora::test::kEventWaitMs));
  answerer.reset();
  struct Case {
    int pause;  // ms between the two files
    int beat;   // ms between the server's keep-alives, 0: none
  } cases[] = {{1000, 0}, {4900, 0}, {6000, 0}, {10000, 0}, {100, 2000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pause " << c.pause << " ms, keep-alive every " << c.beat << " ms");
    ASSERT_TRUE(site_.Sql("update studentinfo set CurrCode=2, Code=3, TestID=12"));
    ASSERT_TRUE(peer_.Command("store pace=" + std::to_string(c.pause)));
    // Each pause meets a second computer as it starts: a late file of an
    // earlier case has stretched this one's wait.
    main_.serverLink().SetRunQuietLimit(5000);
    ModalAnswerer second;
    CLoginDlg* login = OpenLoginAsTheServerDoes();
    ASSERT_NE(login, nullptr) << main_.lastError();
    if (c.beat) {
      ASSERT_TRUE(peer_.Command("beat client=last every=" + std::to_string(c.beat)));
    }
    from = peer_.EventCount();
    ASSERT_TRUE(ServeTheLogin(login, second, fsys::path()));
    // Both files sent, and everything the server sent before its keep-alive
    // handled by the link and the main dialog; then the exam is open with
    // both, or the late one has been told and the login comes again.
    ASSERT_TRUE(Await("saved", {}, from));
    const size_t sentinel = peer_.EventCount();
    ASSERT_TRUE(peer_.Command("comm client=last code=1200 text=" + ExamServerPeer::Hex("COMM OK?")));
    ASSERT_TRUE(Await("comm", [](const ServerEvent& e) { return e.Field("code") == "5201"; }, sentinel));
    QCoreApplication::sendPostedEvents(nullptr, platform::ui::WindowMessageEvent::EventType());
    auto told = [&] { return std::count(second.texts.begin(), second.texts.end(), kMsgSavedPaperLate) > 0; };
    // Names as the exam folder has them (the paper's own are upper case).
    auto saved = [](const char* name) { return Sha256(*platform::fs::ToNative(std::string("D:\\EXAM\\KS\\") + name)); };
    auto whole = [&] { return saved("KSSJ.TTS") == paper->Field("sha256") && saved("SysMenu.TTS") == menu->Field("sha256"); };
    velmora::examscreen::CExamScreenDlg* moved = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
      if (told()) return true;
      moved = nullptr;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* s = dynamic_cast<velmora::examscreen::CExamScreenDlg*>(w); s && s->isVisible()) moved = s;
      return moved && moved->questionSelected() && whole();
    }, velmora::test::kEventWaitMs)) << second.last();
    const bool late = told();
    if (late) {
      // The box closed the exam screen; the login is there again.
      CLoginDlg* again = nullptr;
      ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
          if (auto* l = dynamic_cast<CLoginDlg*>(w); l && l->isVisible()) again = l;
        return again != nullptr;
      }, velmora::test::kEventWaitMs));
      EXPECT_EQ(OpenExamScreen(5), nullptr);
      from = peer_.EventCount();
      ASSERT_TRUE(ServeTheLogin(again, second, fsys::path()));
      ASSERT_TRUE(Await("saved", {}, from));
      moved = OpenExamScreen(5);
      ASSERT_NE(moved, nullptr) << second.last();
    }
    if (c.beat) {
      ASSERT_TRUE(peer_.Command("beat client=last every=0"));
    }
    EXPECT_TRUE(whole());
    EXPECT_TRUE(moved->option('B')->IsOn());
    EXPECT_EQ(second.off, std::vector<std::string>{});
    if (c.pause > 5000) {
      EXPECT_TRUE(late);
    } else if (c.pause < 4900) {
      EXPECT_FALSE(late);
    }
    std::printf("pause %5d ms, keep-alive %4d ms: %s\n", c.pause, c.beat,
                late ? "the exam opened on part of it; the late file's box closed it, the login started again, "
                       "and the exam opened with the whole saved paper, B on"
                     : "the exam opened once with the whole saved paper, B on, no box");
    SaveScreen("moved_pause_" + std::to_string(c.pause));
    QPointer<velmora::examscreen::CExamScreenDlg> watched(moved);
    ASSERT_TRUE(peer_.Command("comm code=1205"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return watched.isNull(); }, velmora::test::kEventWaitMs));
  }
  EXPECT_TRUE(exits_.empty());
}

}  // namespace
}  // namespace client
