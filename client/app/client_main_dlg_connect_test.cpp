// The main dialog's connection, discovery, link events, uploads and client
// update against the exam-server emulator (tests/peers/examserver), a real
// MariaDB server, Squale and sha256sum.
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <thread>

#include "client/app/client_main_dlg.h"
#include "client/app/client_update_files.h"
#include "client/app/main_dlg_testutil.h"
#include "client/app/message_box_dlg.h"
#include "client/app/server_address_file.h"
#include "client/app/update_download_dlg.h"
#include "client/app/workstation_setup.h"
#include "client/db/exam_site_db.h"
#include "client/db/site_account_testutil.h"
#include "client/link/client_messages.h"
#include "helpers/squale/squale.h"
#include "platform/fs/fs.h"
#include "platform/module/module.h"
#include "platform/process/process.h"
#include "platform/qt/message_bus.h"
#include "platform/qt/window_timer.h"
#include "platform/ui/ui.h"
#include "platform/registry/registry.h"
#include "tests/fixtures/examsite/exam_site_fixture.h"
#include "tests/fixtures/paper/paper_fixture.h"
#include "tests/peers/examserver/exam_server_peer.h"
#include "tests/testkit/deep_tree.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"

namespace client {
namespace {

namespace fsys = std::filesystem;
namespace ui = platform::ui;

const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);
// Where the test program and the libraries were built (before a test moves
// the program folder).
const fsys::path kBinFolder = platform::fs::ProgramFolder();

using velmora::test::ExamServerPeer;
using velmora::test::ServerEvent;

std::string ReadNative(const fsys::path& path) {
  std::string data;
  platform::fs::ReadWholeFile(platform::fs::FromNative(path), data);
  return data;
}

// The output of a command line of fixed words (test tools only).
std::string CommandOutput(const std::string& command) {
  std::string out;
  if (std::FILE* p = popen(command.c_str(), "r")) {
    char buffer[512];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// Whether this machine has a route for 255.255.255.255 (a container may not).
bool BroadcastRoutable(int port) {
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  sockaddr_in all{};
  all.sin_family = AF_INET;
  all.sin_port = htons(static_cast<uint16_t>(port));
  all.sin_addr.s_addr = htonl(INADDR_BROADCAST);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&all), sizeof all) == 0;
  ::close(fd);
  return ok;
}

// A loopback port of the type nothing listens on (bound once, then let go).
std::string ClosedPort(int type = SOCK_STREAM) {
  sockaddr_in closed{};
  int fd = ::socket(AF_INET, type, 0);
  closed.sin_family = AF_INET;
  closed.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof closed;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&closed), size) != 0) ADD_FAILURE() << "no free port";
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&closed), &size);
  ::close(fd);
  return std::to_string(ntohs(closed.sin_port));
}

// ---------------------------------------------------------------------------
// The address file.

TEST(ServerAddressFileTest, ReadsOnlyFourDottedPartsAndSavesKeepingTheRest) {
  velmora::test::TempRoot root;
  platform::fs::SetSystemRoot(root.root());
  const std::string folder = platform::fs::FromNative(root.root()) + "/";
  const std::string file = folder + kServerAddressFile;
  struct Case {
    std::string content;
    const char* address;  // nullptr: refused
  } cases[] = {
      {"<IP>10.1.2.3</IP>", "10.1.2.3"},
      {"[server]\r\n<IP>192.168.0.9</IP>\r\ntail", "192.168.0.9"},
      {"<IP>0.0.0.0</IP>", "0.0.0.0"},
      {std::string("<IP>10.1.2.3</IP>\0", 18), nullptr},
      {"<IP>.1.2.3</IP>", nullptr},
      {"<IP>1.2.3.</IP>", nullptr},
      {"<IP>1.2.3.4.5</IP>", nullptr},
      {"<IP>1.2.3</IP>", nullptr},
      {"<IP>255.255.255.255</IP>", nullptr},
      {"<IP>a.b.c.d</IP>", nullptr},
      {"<IP></IP>", nullptr},
      {"10.1.2.3", nullptr},
      {"</IP>10.1.2.3<IP>", nullptr},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(platform::fs::WriteFileAtomic(file, c.content));
    std::string address = "unchanged";
    EXPECT_EQ(ReadServerAddress(folder, &address), c.address != nullptr) << c.content;
    if (c.address) {
      EXPECT_EQ(address, c.address);
    }
  }
  platform::fs::DeleteFile(file);
  std::string address;
  EXPECT_FALSE(ReadServerAddress(folder, &address));
  EXPECT_FALSE(SaveServerAddress(folder, "1.2.3.4"));  // a missing file is not repaired here
  EXPECT_FALSE(platform::fs::Exists(file));

  ASSERT_TRUE(platform::fs::WriteFileAtomic(file, "# site\r\n<IP>10.0.0.1</IP>\r\n<IP>9.9.9.9</IP>end"));
  ASSERT_TRUE(SaveServerAddress(folder, "10.0.0.2"));
  EXPECT_EQ(ReadNative(root.root() / kServerAddressFile), "# site\r\n<IP>10.0.0.2</IP>\r\n<IP>9.9.9.9</IP>end");
  for (const char* bad : {"", "10.0.0", "</IP>x", "10.0.0.2 <IP>"}) {
    EXPECT_FALSE(SaveServerAddress(folder, bad)) << bad;
    EXPECT_EQ(ReadNative(root.root() / kServerAddressFile), "# site\r\n<IP>10.0.0.2</IP>\r\n<IP>9.9.9.9</IP>end");
  }
  ASSERT_TRUE(platform::fs::WriteFileAtomic(file, "no pair"));
  EXPECT_FALSE(SaveServerAddress(folder, "10.0.0.2"));
  EXPECT_EQ(ReadNative(root.root() / kServerAddressFile), "no pair");
  ASSERT_TRUE(ResetServerAddressFile(folder));
  EXPECT_EQ(ReadNative(root.root() / kServerAddressFile), "<IP>0.0.0.0</IP>");
}

TEST(ServerAddressFileTest, LocalHostIsTheSystemsHostName) {
  std::string address, host;
  ASSERT_TRUE(GetLocalHostAddress(&address, &host));
  EXPECT_EQ(host, CommandOutput("hostname"));
  in_addr parsed{};
  EXPECT_EQ(inet_pton(AF_INET, address.c_str(), &parsed), 1) << address;
}

// ---------------------------------------------------------------------------
// The main dialog with the emulator.

// Stands in for the login dialog or the exam screen: records what it gets.
struct StandIn {
  StandIn() {
    ui::MessageBus::Attach(&dialog, [this](uint32_t id, ui::WParam w, ui::LParam) {
      got.emplace_back(id, w);
      return 0;
    });
    // The login's progress bar is a window of its own; its messages are
    // recorded apart from the dialog's.
    bar->setObjectName("progress");
    ui::MessageBus::Attach(bar, [this](uint32_t id, ui::WParam w, ui::LParam) {
      barGot.emplace_back(id, w);
      return 0;
    });
  }
  ~StandIn() {
    ui::MessageBus::Detach(ui::MessageBus::HandleOf(bar));
    ui::MessageBus::Detach(ui::MessageBus::HandleOf(&dialog));
  }
  bool WaitFor(uint32_t id, ui::WParam w) {
    return QTest::qWaitFor([&] { return std::count(got.begin(), got.end(), std::make_pair(id, w)) > 0; }, 30000);
  }
  QDialog dialog;
  QWidget* bar = new QWidget(&dialog);
  std::vector<std::pair<uint32_t, ui::WParam>> got, barGot;
};

// Answers every message box by letting its countdown run out, and keeps
// its text. It polls from whatever event loop runs (also a box's own).
class BoxWatcher {
 public:
  explicit BoxWatcher(ui::ClockTimers& timers) {
    poll_.setInterval(5);
    QObject::connect(&poll_, &QTimer::timeout, [this, &timers] {
      auto* box = dynamic_cast<CMessageBoxDlg*>(QApplication::activeModalWidget());
      if (!box) return;
      if (!box->property("velmoraSeen").toBool()) {
        box->setProperty("velmoraSeen", true);
        texts.push_back(box->logic().text());
      }
      timers.Advance(60000);
    });
    poll_.start();
  }
  std::vector<std::string> texts;

 private:
  QTimer poll_;
};

class MainDlgConnectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::fs::SetSystemRoot(root_.root());
    program_ = root_.drive('c') / "Velmora";
    fsys::create_directories(program_);
    fsys::create_symlink(kBinFolder / "libSquale.so", program_ / "libSquale.so");
    platform::fs::SetProgramFolder(program_);
    previousTimers_ = platform::ui::SetTimerSource(&timers_);
    ASSERT_TRUE(peer_.running());
    dialog_ = std::make_unique<CClientMainDlg>();
    // Each test connects as it needs.
    ASSERT_NO_FATAL_FAILURE(test::SetUpWithoutConnecting(*dialog_, &display_, &power_, &exits_));
    velmora::test::WriteFile(program_ / "HLVMVer.dat", "5.0");
    velmora::test::WriteFile(program_ / kServerAddressFile, "<IP>127.0.0.1</IP>");
    dialog_->SetServerPort(std::to_string(peer_.tcpPort()));
    dialog_->SetDiscoveryPorts("0", std::to_string(peer_.udpPort()));
  }
  void TearDown() override {
    dialog_.reset();
    platform::ui::SetTimerSource(previousTimers_);
    platform::time::SetClock(nullptr);
  }

  bool UseDatabase() {
    std::string why;
    if (!site_.Create("velmora_connect", &why)) return false;
    dialog_->SetDatabaseAccount(test::SiteAccount(site_));
    return MarkEnvironment();
  }
  // This computer passed the environment check: the marker file and the
  // site's flag (the check itself has its own tests).
  bool MarkEnvironment() {
    std::string address, host;
    GetLocalHostAddress(&address, &host);
    return WriteEnvironmentMarker(dialog_->programFolder()) &&
           site_.Sql("insert into computerinfo (IpAddr, IsQuesseled) values ('" + address + "', 1)");
  }
  // A database account nobody answers for (nothing listens on port 1).
  void UseUnreachableDatabase() {
    db::ExamSiteAccount account;
    account.port = 1;
    dialog_->SetDatabaseAccount(account);
  }
  // The emulator answers the next version request with the reply.
  std::thread AnswerVersion(const std::string& reply) {
    const size_t from = peer_.EventCount();
    return std::thread([this, reply, from] {
      if (peer_.WaitEvent("comm", [](const ServerEvent& e) { return e.Field("code") == "1501"; }, from))
        peer_.Command("comm client=last code=1502 text=" + ExamServerPeer::Hex(reply));
    });
  }
  // Connects while the site's database cannot be reached (the environment
  // check then shows its box).
  void ConnectWithoutDatabase() {
    UseUnreachableDatabase();
    std::thread answer = AnswerVersion("site,,9");
    dialog_->ConnectToServer();
    answer.join();
  }
  // Connects with the database named by the version reply.
  void ConnectWithDatabase() {
    std::thread answer = AnswerVersion(site_.database() + ",,123");
    dialog_->ConnectToServer();
    answer.join();
  }
  size_t Count(const std::string& kind) {
    size_t n = 0;
    for (const ServerEvent& e : peer_.Events()) n += e.kind == kind;
    return n;
  }
  std::optional<ServerEvent> WaitFile(const std::string& target, size_t from) {
    return peer_.WaitEvent("file", [&](const ServerEvent& e) { return e.Bytes("target") == target; }, from);
  }
  void WriteCurrentVersionFile(const std::string& version) {
    std::string data(200, ' ');
    data.replace(100, version.size(), version);
    velmora::test::WriteFile(program_ / kCurrentVersionFile, data);
  }

  velmora::test::TempRoot root_;
  fsys::path program_;
  platform::time::FakeClock clock_;
  platform::ui::ClockTimers timers_{clock_};
  platform::ui::TimerSource* previousTimers_ = nullptr;
  RecordingDisplay display_{1366, 768};
  RecordingPower power_;
  std::vector<int> exits_;
  ExamServerPeer peer_;
  velmora::test::ExamSiteTestDb site_;
  std::unique_ptr<CClientMainDlg> dialog_;
};

TEST_F(MainDlgConnectTest, ConnectRegistersThisComputerAndClosesTheDatabase) {
  if (!UseDatabase()) VELMORA_DB_SKIP_UNLESS_REQUIRED("no database server configured");
  ASSERT_TRUE(site_.Sql("insert into testenvset (ExamID, PaperFolder, patchversion) values ('E1', 'C:\\\\KS', '5')"));
  WriteCurrentVersionFile("5");
  BoxWatcher boxes(timers_);
  ConnectWithDatabase();
  EXPECT_EQ(dialog_->trayIconHistory(), (std::vector<int>{286, 296}));
  EXPECT_TRUE(dialog_->IsServerConnected());
  EXPECT_FALSE(dialog_->IsDatabaseConnected());  // idle: link open, database closed
  EXPECT_EQ(dialog_->databaseName(), site_.database());
  EXPECT_FALSE(dialog_->updateRunning());
  EXPECT_TRUE(boxes.texts.empty());
  EXPECT_EQ(site_.Rows("select WSDirect, State from computerinfo"), CommandOutput("hostname") + "\t0\n");

  // The server asks for the state while nobody is logged in: 0, and the
  // database is closed again.
  ASSERT_TRUE(site_.Sql("update computerinfo set State=7"));
  EXPECT_EQ(dialog_->OnMessage(WM_CLIENT_REPORT_STATE, 0, 0), 1);
  EXPECT_EQ(site_.Rows("select State from computerinfo"), "0\n");
  EXPECT_FALSE(dialog_->IsDatabaseConnected());
  StandIn login;
  dialog_->SetOpenDialogsForTest(&login.dialog, nullptr);
  dialog_->OnMessage(WM_CLIENT_REPORT_STATE, 0, 0);
  EXPECT_EQ(site_.Rows("select State from computerinfo"), "1\n");
  dialog_->SetOpenDialogsForTest(nullptr, nullptr);
}

TEST_F(MainDlgConnectTest, UnreachableServerRetriesEveryTwentySecondsAfterAWhoBroadcast) {
  UseUnreachableDatabase();
  dialog_->OnCommand(kCmdStartDiscovery);
  dialog_->SetServerPort(ClosedPort());
  dialog_->ConnectToServer();
  EXPECT_EQ(dialog_->trayIconHistory(), (std::vector<int>{286, 200}));
  EXPECT_FALSE(dialog_->IsServerConnected());
  // The broadcast reaches the emulator where this machine routes
  // 255.255.255.255 (a container may not).
  if (BroadcastRoutable(peer_.udpPort())) {
    auto who = peer_.WaitEvent("udp");
    EXPECT_EQ(who->Field("code"), "9999");
    EXPECT_EQ(who->Bytes("text"), "WHO");
  }
  dialog_->SetServerPort(std::to_string(peer_.tcpPort()));
  timers_.Advance(19999);
  EXPECT_EQ(Count("connected"), 0u);
  std::thread answer = AnswerVersion("site,,9");
  BoxWatcher boxes(timers_);
  timers_.Advance(1);
  answer.join();
  ASSERT_TRUE(peer_.WaitEvent("connected"));
  EXPECT_TRUE(dialog_->IsServerConnected());
  // The database is down: that part fails, the link stays; the environment
  // check that follows cannot reach the database either and says so.
  EXPECT_EQ(dialog_->trayIconHistory(), (std::vector<int>{286, 200, 286, 390, 390}));
  EXPECT_EQ(dialog_->lastError().rfind("数据库连接失败 ： ", 0), 0u) << dialog_->lastError();
  EXPECT_EQ(boxes.texts, std::vector<std::string>{
                             "无法连接到考点服务器数据库。检测答题环境前，请确保考点服务器软件已开启，并确保连通。"});
}

TEST_F(MainDlgConnectTest, LostLinkReconnectsAndAnnouncementsRestartOnlyWhenNew) {
  UseUnreachableDatabase();
  velmora::test::WriteFile(program_ / kServerAddressFile, "[site]\n<IP>0.0.0.0</IP>\nend\n");
  BoxWatcher checkBoxes(timers_);  // the environment check cannot reach the database
  std::thread answer = AnswerVersion("site,,9");
  // A new address while not connected: stored (the rest of the file kept)
  // and connected to.
  dialog_->OnMessage(WM_CLIENT_SERVER_ADDRESS, reinterpret_cast<uintptr_t>("  127.0.0.1 "), 0);
  answer.join();
  EXPECT_EQ(ReadNative(program_ / kServerAddressFile), "[site]\n<IP>127.0.0.1</IP>\nend\n");
  ASSERT_TRUE(peer_.WaitEvent("connected"));
  ASSERT_TRUE(dialog_->IsServerConnected());
  const size_t trays = dialog_->trayIconHistory().size();
  // The same address while connected changes nothing.
  dialog_->OnMessage(WM_CLIENT_SERVER_ADDRESS, reinterpret_cast<uintptr_t>("127.0.0.1"), 0);
  EXPECT_EQ(dialog_->trayIconHistory().size(), trays);
  EXPECT_EQ(Count("connected"), 1u);
  // Announcements that are no address change nothing either (saved, they
  // would break the file and end the client).
  for (const char* text : {"", "1.2.3", "1.2.3.4.5", "255.255.255.255", "</IP><IP>1.2.3.4", "x.y.z.w"}) {
    dialog_->OnMessage(WM_CLIENT_SERVER_ADDRESS, reinterpret_cast<uintptr_t>(text), 0);
    EXPECT_EQ(ReadNative(program_ / kServerAddressFile), "[site]\n<IP>127.0.0.1</IP>\nend\n") << text;
  }
  EXPECT_EQ(dialog_->trayIconHistory().size(), trays);
  EXPECT_EQ(Count("connected"), 1u);
  EXPECT_TRUE(exits_.empty());

  // The server drops the link: the client comes back on its own.
  ASSERT_TRUE(peer_.Command("close client=last"));
  ASSERT_TRUE(QTest::qWaitFor([this] { return Count("connected") == 2; }, 30000));
  ASSERT_TRUE(QTest::qWaitFor([this] { return dialog_->trayIconHistory().back() == 390; }, 30000));
  std::vector<int> tail(dialog_->trayIconHistory().end() - 3, dialog_->trayIconHistory().end());
  EXPECT_EQ(tail, (std::vector<int>{286, 296, 390}));  // reconnected, the database still down
  EXPECT_TRUE(dialog_->IsServerConnected());
  EXPECT_TRUE(exits_.empty());

  // A broken address file: reset, told, ended with 1.
  velmora::test::WriteFile(program_ / kServerAddressFile, "<IP>1.2.3.4.5</IP>");
  const size_t before = checkBoxes.texts.size();
  dialog_->ConnectToServer();
  EXPECT_EQ(exits_, std::vector<int>{1});
  EXPECT_EQ(ReadNative(program_ / kServerAddressFile), "<IP>0.0.0.0</IP>");
  ASSERT_EQ(checkBoxes.texts.size(), before + 1);
  EXPECT_EQ(checkBoxes.texts.back(),
            "服务器IP地址配置文件被破坏，已初始化服务器IP地址为0.0.0.0，软件即将退出。请重启软件，设置正确的服务器IP。");
}

TEST_F(MainDlgConnectTest, ALinkThatCannotBeRestoredIsRetriedEveryTenSeconds) {
  UseUnreachableDatabase();
  BoxWatcher boxes(timers_);  // the environment check cannot reach the database
  std::thread answer = AnswerVersion("site,,9");
  dialog_->ConnectToServer();
  answer.join();
  ASSERT_TRUE(dialog_->IsServerConnected());

  // The server goes away for good: the link is lost and nothing listens.
  dialog_->SetServerPort(ClosedPort());
  ASSERT_TRUE(peer_.Command("close client=last"));
  ASSERT_TRUE(QTest::qWaitFor([this] { return dialog_->trayIconHistory().back() == 200; }, 30000));
  std::vector<int> tail(dialog_->trayIconHistory().end() - 2, dialog_->trayIconHistory().end());
  EXPECT_EQ(tail, (std::vector<int>{286, 200}));
  EXPECT_FALSE(dialog_->IsServerConnected());
  EXPECT_TRUE(exits_.empty());

  // It is back: the second timer finds it after exactly 10 s.
  dialog_->SetServerPort(std::to_string(peer_.tcpPort()));
  timers_.Advance(9999);
  QTest::qWait(50);
  EXPECT_EQ(Count("connected"), 1u);
  answer = AnswerVersion("site,,9");
  timers_.Advance(1);
  answer.join();
  ASSERT_TRUE(QTest::qWaitFor([this] { return Count("connected") == 2; }, 30000));
  EXPECT_TRUE(dialog_->IsServerConnected());
  // Reconnected; the database is still down.
  tail.assign(dialog_->trayIconHistory().end() - 3, dialog_->trayIconHistory().end());
  EXPECT_EQ(tail, (std::vector<int>{286, 296, 390}));
  // A state report needs the database: without it the answer is 0.
  EXPECT_EQ(dialog_->OnMessage(WM_CLIENT_REPORT_STATE, 0, 0), 0);
}

// A candidate is in the exam, or at the login, with the site's database
// open and this computer marked busy (1), when the server program stops;
// it starts again and tells the computer its address, answering the
// computer's "WHO" or announcing itself to the discovery port. The link
// comes back as a reconnection: the computer stays busy in the site's list
// and the database the open window uses is open and answers.
TEST_F(MainDlgConnectTest, ALinkRegainedUnderAnOpenWindowIsAReconnection) {
  if (!UseDatabase()) VELMORA_DB_SKIP_UNLESS_REQUIRED("no database server configured");
  if (!BroadcastRoutable(peer_.udpPort())) GTEST_SKIP() << "no route for 255.255.255.255 on this machine";
  ASSERT_TRUE(site_.Sql("insert into testenvset (ExamID, PaperFolder, patchversion) values ('E1', 'C:\\\\KS', '5')"));
  WriteCurrentVersionFile("5");
  const std::string discovery = ClosedPort(SOCK_DGRAM);
  dialog_->SetDiscoveryPorts(discovery, std::to_string(peer_.udpPort()));
  dialog_->OnCommand(kCmdStartDiscovery);
  BoxWatcher boxes(timers_);
  ConnectWithDatabase();
  ASSERT_TRUE(dialog_->IsServerConnected());
  struct Case {
    const char* what;
    bool login;
    bool announced;
  } cases[] = {
      {"exam, WHO answered", false, false},
      {"exam, announced", false, true},
      {"login, WHO answered", true, false},
      {"login, announced", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StandIn window;
    dialog_->SetOpenDialogsForTest(c.login ? &window.dialog : nullptr, c.login ? nullptr : &window.dialog);
    // As the login leaves them for the exam.
    if (!dialog_->IsDatabaseConnected()) {
      ASSERT_TRUE(dialog_->ConnectDatabase("127.0.0.1"));
    }
    ASSERT_TRUE(site_.Sql("update computerinfo set State=1"));
    // The server program stops: the link drops, the attempt to restore it
    // is refused and the "WHO" that follows is not answered.
    ASSERT_TRUE(peer_.Command("who answer=0"));
    ASSERT_TRUE(peer_.Command("listen on=0"));
    size_t from = peer_.EventCount();
    const size_t connections = Count("connected");
    ASSERT_TRUE(peer_.Command("close client=last"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return peer_.FindEvent("udp", [](const ServerEvent& e) { return e.Bytes("text") == "WHO"; }, from).has_value(); },
        30000));
    // It is back and tells its address before the retry timer runs.
    ASSERT_TRUE(peer_.Command("listen on=1"));
    const std::string back = c.announced ? "udp port=" + discovery + " code=1202 text=" + ExamServerPeer::Hex("127.0.0.1")
                                         : std::string("who answer=1");
    ASSERT_TRUE(peer_.Command(back));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Count("connected") == connections + 1 && dialog_->IsServerConnected(); }, 30000));
    EXPECT_EQ(site_.Rows("select State from computerinfo"), "1\n");
    EXPECT_TRUE(dialog_->IsDatabaseConnected());
    db::CExamSiteDb site;
    site.AttachConnection(dialog_->databaseHandle());
    EXPECT_TRUE(site.CheckTestEnvSet()) << site.GetLastErrorText();
    ASSERT_TRUE(peer_.Command("who answer=1"));
  }
  dialog_->SetOpenDialogsForTest(nullptr, nullptr);
  EXPECT_TRUE(boxes.texts.empty());
  EXPECT_TRUE(exits_.empty());
}

// A question folder 3,000 levels deep: leaving the question sends what a
// frame can name, and the rest cannot go. Each time the site's run-time log
// in the exam folder says so; the candidate is told once.
TEST_F(MainDlgConnectTest, QuestionFilesAFrameCannotNameAreLoggedAndToldOnce) {
  BoxWatcher boxes(timers_);  // the environment check cannot reach the database
  ConnectWithoutDatabase();
  ASSERT_TRUE(dialog_->IsServerConnected());
  const size_t before = boxes.texts.size();
  EnvRuleInfo settings{};
  std::snprintf(settings.PaperFolder, sizeof settings.PaperFolder, "C:\\KS\\");
  dialog_->SetTestSettings(settings);
  const fsys::path exam = root_.drive('c') / "KS";
  ASSERT_TRUE(velmora::test::MakeDeepChain(exam / "WIN1", 3000, "deepest"));
  velmora::test::WriteFile(exam / "WIN1" / "answer.txt", "his answer");
  StandIn screen;
  dialog_->SetOpenDialogsForTest(nullptr, &screen.dialog);
  const std::string note = "ExamID=0001  考生文件未能全部备份到服务器：WIN1\r\n";
  auto logged = [&] {
    const std::string log = ReadNative(exam / "RunTimeLog.log");
    size_t n = 0;
    for (size_t at = log.find(note); at != std::string::npos; at = log.find(note, at + 1)) ++n;
    return n;
  };
  for (size_t left = 1; left <= 2; ++left) {
    const size_t from = peer_.EventCount();
    EXPECT_EQ(dialog_->OnMessage(WM_CLIENT_UPLOAD_PAPER_FILES, reinterpret_cast<uintptr_t>("0001"),
                                 reinterpret_cast<intptr_t>("WIN1")),
              1);
    // What a frame can name went.
    EXPECT_TRUE(WaitFile("AnswersBak\\0001\\WIN1\\answer.txt", from));
    EXPECT_EQ(logged(), left);
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.texts.size() == before + 1; }, 30000));
  }
  // Once a message posted after the last notice has come, no other box.
  ui::MessageBus::Post(dialog_->handle(), WM_CLIENT_LINK_EVENT, 9, 7001);
  ASSERT_TRUE(screen.WaitFor(0x407, 1));
  EXPECT_EQ(boxes.texts.size(), before + 1);
  EXPECT_EQ(boxes.texts.back(), kMsgQuestionFilesNotSent);
  dialog_->SetOpenDialogsForTest(nullptr, nullptr);
  velmora::test::RemoveDeepChain(exam / "WIN1");
}

// Without a readable version file the client cannot say which version it
// is: message (A) for a missing file, (B) for one that cannot be read, and
// the client ends with 1 each time.
TEST_F(MainDlgConnectTest, VersionFileMissingOrUnreadableEndsWithOne) {
  BoxWatcher boxes(timers_);
  fsys::remove(program_ / "HLVMVer.dat");
  dialog_->RequestVersion();
  fsys::create_directory(program_ / "HLVMVer.dat");
  dialog_->RequestVersion();
  EXPECT_EQ(boxes.texts, (std::vector<std::string>{
                             "无法获取当前软件版本信息，请重新安装软件并重试(A)。点击确定退出软件。",
                             "无法获取当前软件版本信息，请重新安装软件并重试(B)。点击确定退出软件。"}));
  EXPECT_EQ(exits_, (std::vector<int>{1, 1}));
}

// File requests that cannot go out (no server link) tell the login at once.
TEST_F(MainDlgConnectTest, FileRequestsThatCannotGoOutTellTheLogin) {
  StandIn login;
  dialog_->SetOpenDialogsForTest(&login.dialog, nullptr);
  EXPECT_EQ(dialog_->OnMessage(WM_CLIENT_REQUEST_PAPER, 12, 5), 0);
  EXPECT_EQ(dialog_->OnMessage(WM_CLIENT_REQUEST_PHOTO, reinterpret_cast<uintptr_t>("0001"), 0), 0);
  EXPECT_EQ(dialog_->OnMessage(WM_CLIENT_REQUEST_SAVED_PAPER, reinterpret_cast<uintptr_t>("0001"), 0), 0);
  ASSERT_TRUE(login.WaitFor(0x405, 0));
  EXPECT_EQ(login.got, (std::vector<std::pair<uint32_t, ui::WParam>>{{0x402, 0}, {0x402, 0}, {0x405, 0}}));
  dialog_->SetOpenDialogsForTest(nullptr, nullptr);
}

TEST_F(MainDlgConnectTest, LinkEventsAndAnswersReachTheOpenDialogs) {
  StandIn login, exam;
  dialog_->SetOpenDialogsForTest(&login.dialog, &exam.dialog);
  struct Case {
    uint32_t id;
    uintptr_t w;
    intptr_t l;
    StandIn* to;
    uint32_t expectId;
    uintptr_t expectW;
  } cases[] = {
      {WM_CLIENT_LINK_EVENT, 7, 43, &exam, 0x402, 43},
      {WM_CLIENT_LINK_EVENT, 8, kFilePaper, &login, 0x402, 1},
      {WM_CLIENT_LINK_EVENT, 8, kFilePhoto, &login, 0x40e, 1},
      {WM_CLIENT_LINK_EVENT, 8, kFileSavedPaper, &login, 0x405, 1},
      {WM_CLIENT_LINK_EVENT, 10, kFileSavedPaper, &login, 0x405, 0},  // a saved paper that did not come
      {WM_CLIENT_LINK_EVENT, 10, kFilePaper, &login, 0x402, 0},       // a paper the link lost
      {WM_CLIENT_LINK_EVENT, 10, kFilePhoto, &login, 0x40e, 0},       // a photo the link lost
      {WM_CLIENT_LINK_EVENT, 9, 7001, &exam, 0x407, 1},
      {WM_CLIENT_HAND_UP_ACK, 0, 0, &exam, 0x410, 1},
      {WM_CLIENT_MARK_CONFIRMED, 1, 0, &exam, 0x415, 1},
      {WM_CLIENT_MARK_CONFIRMED, 0, 0, &exam, 0x415, 0},
      {WM_CLIENT_COLLECT_ANSWERS, 0, 0, &exam, 0x408, 0},
  };
  for (const Case& c : cases) {
    const ui::LParam result = dialog_->OnMessage(c.id, c.w, c.l);
    EXPECT_EQ(result, c.id == WM_CLIENT_MARK_CONFIRMED ? 0 : 1);
    EXPECT_TRUE(c.to->WaitFor(c.expectId, c.expectW)) << std::hex << c.id << " " << c.w;
  }
  // The server has no photo: the login goes on without one.
  login.got.clear();
  EXPECT_EQ(dialog_->OnMessage(WM_CLIENT_MISSING_FILE, reinterpret_cast<uintptr_t>("file_phot_error"), 0), 1);
  EXPECT_TRUE(login.WaitFor(0x40e, 1));
  // Progress goes to the login's bar, never to the login dialog itself,
  // where 0x402 means that the paper arrived.
  login.got.clear();
  dialog_->OnMessage(WM_CLIENT_LINK_EVENT, 7, 1);
  const auto one = std::make_pair(uint32_t{0x402}, ui::WParam{1});
  EXPECT_TRUE(QTest::qWaitFor([&] { return std::count(login.barGot.begin(), login.barGot.end(), one) > 0; }, 30000));
  EXPECT_TRUE(login.got.empty());
  // Events that mean nothing here leave both alone.
  login.got.clear(), exam.got.clear();
  for (uintptr_t event : {0, 3, 10, 11, 12}) dialog_->OnMessage(WM_CLIENT_LINK_EVENT, event, 0);
  dialog_->OnMessage(WM_CLIENT_LINK_EVENT, 9, 7002);
  dialog_->OnMessage(WM_CLIENT_LINK_EVENT, 8, 6005);
  QTest::qWait(50);
  EXPECT_TRUE(login.got.empty());
  EXPECT_TRUE(exam.got.empty());
  dialog_->SetOpenDialogsForTest(nullptr, nullptr);
}

TEST_F(MainDlgConnectTest, UploadsRecollectionAndABusyLink) {
  if (!UseDatabase()) VELMORA_DB_SKIP_UNLESS_REQUIRED("no database server configured");
  ASSERT_TRUE(site_.Sql("insert into testenvset (ExamID, PaperFolder, patchversion) values ('E1', 'C:\\\\KS\\\\', '0')"));
  BoxWatcher boxes(timers_);
  ConnectWithDatabase();
  ASSERT_TRUE(dialog_->IsServerConnected());
  std::string error;
  ASSERT_TRUE(dialog_->ConnectDatabase("127.0.0.1"));
  ASSERT_TRUE(dialog_->LoadTestSettings());
  dialog_->CloseDatabase();
  const fsys::path exam = root_.drive('c') / "KS", pb = root_.drive('c') / "KSPB";
  fsys::create_directories(exam);
  fsys::create_directories(pb);
  std::string answers(5000, '\0');
  for (size_t i = 0; i < answers.size(); ++i) answers[i] = static_cast<char>(i * 7 + 3);
  velmora::test::WriteFile(pb / "0001.HLC", answers);
  velmora::test::WriteFile(exam / "KSSJ.TTS", "paper");
  velmora::test::WriteFile(exam / "SysMenu.TTS", "menu");
  velmora::test::WriteFile(exam / "answer.txt", "typed answer");
  StandIn screen;
  dialog_->SetOpenDialogsForTest(nullptr, &screen.dialog);

  size_t from = peer_.EventCount();
  EXPECT_EQ(dialog_->OnMessage(WM_CLIENT_UPLOAD_ANSWERS, reinterpret_cast<uintptr_t>("0001"), 0), 1);
  auto sent = WaitFile("Answers\\0001\\0001.HLC", from);
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->Field("type"), "SCRL");
  EXPECT_TRUE(DigestMatches(platform::fs::FromNative(pb / "0001.HLC"), sent->Field("sha256")));
  EXPECT_TRUE(screen.WaitFor(0x407, 1));

  // Recollection by the candidate's id: his archive, which exists, sent as
  // it is; the same by its full path.
  from = peer_.EventCount();
  EXPECT_EQ(dialog_->OnMessage(WM_CLIENT_RECOLLECT_ANSWERS, reinterpret_cast<uintptr_t>("0001"), 0), 1);
  sent = WaitFile("Answers\\0001\\0001.HLC", from);
  ASSERT_TRUE(sent);
  EXPECT_TRUE(DigestMatches(platform::fs::FromNative(pb / "0001.HLC"), sent->Field("sha256")));
  from = peer_.EventCount();
  EXPECT_EQ(dialog_->OnMessage(WM_CLIENT_RECOLLECT_ANSWERS, reinterpret_cast<uintptr_t>("C:\\KSPB\\0001.HLC"), 0), 1);
  sent = WaitFile("Answers\\0001\\0001.HLC", from);
  ASSERT_TRUE(sent);
  EXPECT_TRUE(DigestMatches(platform::fs::FromNative(pb / "0001.HLC"), sent->Field("sha256")));

  // A missing archive: the exam folder is packed into it, then sent.
  from = peer_.EventCount();
  EXPECT_EQ(dialog_->OnMessage(WM_CLIENT_RECOLLECT_ANSWERS, reinterpret_cast<uintptr_t>("0002"), 0), 1);
  sent = WaitFile("Answers\\0002\\0002.HLC", from);
  ASSERT_TRUE(sent);
  ASSERT_TRUE(fsys::exists(pb / "0002.HLC"));
  EXPECT_TRUE(DigestMatches(platform::fs::FromNative(pb / "0002.HLC"), sent->Field("sha256")));
  {
    platform::module::Library squale("Squale.dll");
    auto uncompress = squale.Function<HlUnCompressFunction>("HlUnCompress");
    ASSERT_TRUE(uncompress);
    const fsys::path out = root_.root() / "unpacked";
    fsys::create_directories(out);
    ASSERT_TRUE(uncompress(platform::fs::FromNative(pb / "0002.HLC").c_str(), platform::fs::FromNative(out).c_str(), 102));
    EXPECT_EQ(ReadNative(out / "answer.txt"), "typed answer");
  }

  // Texts that are neither a candidate id nor his archive in the paper's
  // "PB" folder.
  for (const char* path : {"C:\\KSPB\\..\\KS\\0001.HLC", "C:\\OTHERPB\\0001.HLC", "/etc/passwd.HLC", "C:\\KSPB\\.HLC",
                           "C:\\KSPB\\a\\0001.HLC", "..", "C:0001", ""}) {
    EXPECT_EQ(dialog_->OnMessage(WM_CLIENT_RECOLLECT_ANSWERS, reinterpret_cast<uintptr_t>(path), 0), 0) << path;
  }
  EXPECT_FALSE(fsys::exists(root_.drive('c') / "OTHERPB"));

  // Paper files: both, or one by name.
  from = peer_.EventCount();
  EXPECT_EQ(dialog_->OnMessage(WM_CLIENT_UPLOAD_PAPER_FILES, reinterpret_cast<uintptr_t>("0001"), 0), 1);
  auto first = WaitFile("AnswersBak\\0001\\KSSJ.TTS", from), second = WaitFile("AnswersBak\\0001\\SysMenu.TTS", from);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->Field("type"), "QUIZ");
  EXPECT_EQ(first->Field("sha256"), CommandOutput("sha256sum " + (exam / "KSSJ.TTS").string() + " | cut -c1-64"));
  EXPECT_EQ(dialog_->OnMessage(WM_CLIENT_UPLOAD_PAPER_FILES, reinterpret_cast<uintptr_t>("0001"),
                               reinterpret_cast<intptr_t>("answer.txt")),
            1);
  ASSERT_TRUE(WaitFile("AnswersBak\\0001\\answer.txt", from));

  // While a file comes in, an answer upload is refused at once.
  EXPECT_EQ(dialog_->OnMessage(WM_CLIENT_REQUEST_PHOTO, reinterpret_cast<uintptr_t>("0001"), 0), 1);
  ASSERT_TRUE(peer_.Command("stall client=last type=6002 target=" + ExamServerPeer::Hex("C:\\KS\\0001.jpg") +
                            " length=100000 send=10"));
  ASSERT_TRUE(QTest::qWaitFor([this] { return dialog_->serverLink().IsReceivingFile(); }, 30000));
  screen.got.clear();
  EXPECT_EQ(dialog_->OnMessage(WM_CLIENT_UPLOAD_ANSWERS, reinterpret_cast<uintptr_t>("0001"), 0), 0);
  EXPECT_TRUE(screen.WaitFor(0x407, 0));
  EXPECT_EQ(dialog_->OnMessage(WM_CLIENT_UPLOAD_PAPER_FILES, reinterpret_cast<uintptr_t>("0001"), 0), 0);
  EXPECT_EQ(dialog_->OnMessage(WM_CLIENT_RECOLLECT_ANSWERS, reinterpret_cast<uintptr_t>("C:\\KSPB\\0001.HLC"), 0), 0);
  dialog_->SetOpenDialogsForTest(nullptr, nullptr);
}

// The server is gone (the connection reset) while the answer archive is on
// its way: the exam screen hears that the upload failed, and the archive on
// this computer is as it was.
TEST_F(MainDlgConnectTest, ServerGoneDuringAnAnswerUploadKeepsTheArchive) {
  if (!UseDatabase()) VELMORA_DB_SKIP_UNLESS_REQUIRED("no database server configured");
  ASSERT_TRUE(site_.Sql("insert into testenvset (ExamID, PaperFolder, patchversion) values ('E1', 'C:\\\\KS', '0')"));
  BoxWatcher boxes(timers_);
  ConnectWithDatabase();
  ASSERT_TRUE(dialog_->IsServerConnected());
  ASSERT_TRUE(dialog_->ConnectDatabase("127.0.0.1"));
  ASSERT_TRUE(dialog_->LoadTestSettings());
  dialog_->CloseDatabase();
  // Larger than what the sockets between the two can hold.
  const fsys::path archive = root_.drive('c') / "KSPB" / "0001.HLC";
  std::string answers(24 << 20, '\0');
  for (size_t i = 0; i < answers.size(); ++i) answers[i] = static_cast<char>((i * 131) >> 3);
  velmora::test::WriteFile(archive, answers);
  const std::string before = CommandOutput("sha256sum " + archive.string() + " | cut -c1-64");
  StandIn screen;
  dialog_->SetOpenDialogsForTest(nullptr, &screen.dialog);

  ASSERT_TRUE(peer_.Command("hold client=last"));  // reads nothing more
  std::thread gone([this] {
    if (velmora::test::WaitFor([this] { return dialog_->serverLink().IsSendingFile(); }, velmora::test::kEventWaitMs))
      peer_.Command("abort client=last");
  });
  const size_t from = peer_.EventCount();
  EXPECT_EQ(dialog_->OnMessage(WM_CLIENT_UPLOAD_ANSWERS, reinterpret_cast<uintptr_t>("0001"), 0), 1);
  gone.join();
  EXPECT_TRUE(screen.WaitFor(0x407, 0));
  EXPECT_EQ(std::count(screen.got.begin(), screen.got.end(), std::make_pair(uint32_t{0x407}, ui::WParam{1})), 0);
  EXPECT_EQ(CommandOutput("sha256sum " + archive.string() + " | cut -c1-64"), before);
  EXPECT_EQ(fsys::file_size(archive), answers.size());
  const std::vector<ServerEvent> events = peer_.Events();
  EXPECT_TRUE(std::none_of(events.begin() + static_cast<long>(from), events.end(),
                           [](const ServerEvent& e) { return e.kind == "file"; }));
  dialog_->SetOpenDialogsForTest(nullptr, nullptr);
}

// ---------------------------------------------------------------------------
// The client update.

constexpr const char* kFakeUpdater = "#!/bin/sh\necho ran > \"$(dirname \"$0\")/updater.ran\"\n";

bool SetSiteSetting(const char* name, const std::string& hex) {
  namespace reg = platform::registry;
  reg::HKEY key = 0;
  if (reg::CreateKey(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Velmora\\Client", 0, reg::KEY_ALL_ACCESS, &key) != reg::kOk)
    return false;
  const bool ok = reg::SetValue(key, name, reg::REG_SZ, hex.c_str(), hex.size() + 1) == reg::kOk;
  reg::CloseKey(key);
  return ok;
}
bool SetDigestSetting(const std::string& hex) { return SetSiteSetting("UpdaterSha256", hex); }

std::string Sha256(const fsys::path& file) { return CommandOutput("sha256sum '" + file.string() + "' | cut -c1-64"); }

// Folder HLP<version> with the files packed by Squale into the archive.
bool MakeUpdatePack(const fsys::path& folder, const std::map<std::string, std::string>& files, const fsys::path& archive) {
  fsys::create_directories(folder);
  for (const auto& [name, data] : files) {
    fsys::create_directories((folder / name).parent_path());
    velmora::test::WriteFile(folder / name, data);
  }
  platform::module::Library squale("Squale.dll");
  auto compress = squale.Function<HlCompressFunction>("HlCompress");
  return compress && compress(platform::fs::FromNative(folder).c_str(), platform::fs::FromNative(archive).c_str(), 0);
}

// Every entry under the folder: a file's bytes, a link's target, "<dir>".
std::map<std::string, std::string> FolderState(const fsys::path& folder) {
  std::map<std::string, std::string> state;
  for (const auto& entry : fsys::recursive_directory_iterator(folder)) {
    const std::string name = fsys::relative(entry.path(), folder).string();
    if (entry.is_symlink())
      state[name] = "-> " + fsys::read_symlink(entry.path()).string();
    else if (entry.is_directory())
      state[name] = "<dir>";
    else
      state[name] = ReadNative(entry.path());
  }
  return state;
}

// The pack's updater runs only when its SHA-256 is the one the site
// configured: first the site holds another value (the pack is unpacked into
// the staging folder, its updater refused, nothing installed, the version
// not recorded), then the right one.
TEST_F(MainDlgConnectTest, UpdatePackIsFetchedUnpackedCheckedAndItsUpdaterStarted) {
  if (!UseDatabase()) VELMORA_DB_SKIP_UNLESS_REQUIRED("no database server configured");
  ASSERT_TRUE(site_.Sql("insert into testenvset (ExamID, PaperFolder, patchversion) values ('E1', 'C:\\\\KS', '7')"));
  WriteCurrentVersionFile("6");
  // The pack the server holds: folder HLP7 with the updater, packed by Squale.
  const fsys::path store = root_.root() / "store", packFolder = store / "HLP7";
  fsys::create_directories(packFolder);
  ASSERT_TRUE(MakeUpdatePack(packFolder, {{"HLUPDATE.EXE", kFakeUpdater}, {"NewPart.dat", "new part"},
                                          {"HLVMVer.dat", "5.1"}, {"RES/new.bmp", "bitmap"}},
                             store / "HLP7.HLC"));
  const std::string digest = Sha256(packFolder / "HLUPDATE.EXE");
  ASSERT_EQ(digest.size(), 64u);
  ASSERT_TRUE(SetSiteSetting("UpdatePackSha256", Sha256(store / "HLP7.HLC")));
  // An old updater that is not running is deleted before the fetch.
  velmora::test::WriteFile(program_ / "HLUPDATE.EXE", "old");

  BoxWatcher boxes(timers_);
  // Connecting finds the update due, asks for the pack and gets it.
  auto fetch = [&] {
    boxes.texts.clear();
    const size_t from = peer_.EventCount();
    ConnectWithDatabase();
    EXPECT_TRUE(dialog_->updateRunning());
    EXPECT_FALSE(dialog_->loginWanted());
    EXPECT_EQ(dialog_->newVersion(), "7");
    EXPECT_TRUE(dialog_->IsDatabaseConnected());  // kept open for the update
    EXPECT_FALSE(fsys::exists(program_ / "HLUPDATE.EXE"));
    auto request = peer_.WaitEvent("comm", [](const ServerEvent& e) { return e.Field("code") == "1303"; }, from);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->Bytes("text").substr(0, 12), "6004HLP7.HLC");
    // The server sends the pack where the program folder is.
    const std::string target = dialog_->programFolder() + "HLP7.HLC";
    ASSERT_TRUE(peer_.Command("file client=last type=6004 target=" + ExamServerPeer::Hex(target) +
                              " source=" + (store / "HLP7.HLC").string()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog_->updateRunning() && boxes.texts.size() >= 2; }, 60000));
    EXPECT_EQ(boxes.texts[0], "检测到客户端软件需要更新。10秒钟后自动启动更新程序。请等待更新完毕后，重新尝试登录。");
  };

  ASSERT_TRUE(SetDigestSetting(std::string(64, 'a')));
  ASSERT_NO_FATAL_FAILURE(fetch());
  EXPECT_EQ(boxes.texts[1], "更新失败，更新程序的SHA-256校验值与考点配置不符，已拒绝启动。请检查服务器上的更新包。");
  QTest::qWait(200);
  EXPECT_FALSE(fsys::exists(program_ / "updater.ran"));
  EXPECT_EQ(ReadCurrentVersion(dialog_->programFolder()), "6");

  EXPECT_EQ(ReadNative(program_ / "HLVMVer.dat"), "5.0");
  EXPECT_FALSE(fsys::exists(program_ / "NewPart.dat"));

  ASSERT_TRUE(SetDigestSetting(digest));
  ASSERT_NO_FATAL_FAILURE(fetch());
  EXPECT_EQ(boxes.texts[1], "更新完成，请重新启动考试或打开登录界面。");
  EXPECT_EQ(ReadNative(program_ / "NewPart.dat"), "new part");
  EXPECT_EQ(ReadNative(program_ / "HLVMVer.dat"), "5.1");
  EXPECT_EQ(ReadNative(program_ / "RES" / "new.bmp"), "bitmap");
  EXPECT_FALSE(fsys::exists(program_ / kUpdateStagingFolder));
  EXPECT_FALSE(fsys::exists(program_ / (std::string(kUpdateStagingFolder) + ".OLD")));
  ASSERT_TRUE(QTest::qWaitFor([this] { return fsys::exists(program_ / "updater.ran"); }, 30000));
  EXPECT_EQ(ReadCurrentVersion(dialog_->programFolder()), "7");
}

// A hostile pack (a library, the version file, the updater and a file in
// the place of a folder): unless the whole pack and its updater match the
// site's values and every file can be moved, the program folder keeps its
// bytes; nothing runs and the version stays.
TEST_F(MainDlgConnectTest, HostileUpdatePackLeavesTheProgramFolderAsItWas) {
  // A copy, not the link to the build's own library, which a pack written
  // through the link would replace.
  fsys::remove(program_ / "libSquale.so");
  fsys::copy_file(kBinFolder / "libSquale.so", program_ / "libSquale.so");
  WriteCurrentVersionFile("6");
  fsys::create_directories(program_ / "RES");
  velmora::test::WriteFile(program_ / "RES" / "keep.bmp", "kept");
  velmora::test::WriteFile(program_ / "Feltran.ocx", "control");
  const fsys::path store = root_.root() / "store", archive = store / "HLP7.HLC";
  ASSERT_TRUE(MakeUpdatePack(store / "HLP7",
                             {{"HLUPDATE.EXE", kFakeUpdater}, {"HLVMVer.dat", "9.9"}, {"libSquale.so", "evil"},
                              {"Feltran.ocx", "evil control"}, {"RES/keep.bmp", "evil"}, {"RES/new.bmp", "new"}},
                             archive));
  const std::string packDigest = Sha256(archive), updaterDigest = Sha256(store / "HLP7" / "HLUPDATE.EXE");
  ASSERT_EQ(packDigest.size(), 64u);
  // A file of the pack that cannot be moved: its place in the program
  // folder is a folder (sorted last among the pack's files).
  ASSERT_TRUE(MakeUpdatePack(store / "HLP8", {{"HLUPDATE.EXE", kFakeUpdater}, {"HLVMVer.dat", "9.9"},
                                              {"libSquale.so", "evil"}, {"ZZPLACE", "file"}},
                             store / "HLP8.HLC"));
  fsys::create_directories(program_ / "ZZPLACE" / "inside");
  const std::map<std::string, std::string> before = FolderState(program_);

  struct Case {
    const char* version;
    const char* packSetting;     // nullptr: none configured; "" the pack's own
    const char* updaterSetting;  // the same for the updater
    const char* text;
  } cases[] = {
      {"7", nullptr, "", "更新失败，考点未配置更新程序的SHA-256校验值，不能启动未经校验的更新程序。请配置后重试。"},
      {"7", "00", "", "更新失败，更新程序的SHA-256校验值与考点配置不符，已拒绝启动。请检查服务器上的更新包。"},
      {"7", "", nullptr, "更新失败，考点未配置更新程序的SHA-256校验值，不能启动未经校验的更新程序。请配置后重试。"},
      {"7", "", "00", "更新失败，更新程序的SHA-256校验值与考点配置不符，已拒绝启动。请检查服务器上的更新包。"},
      {"8", "", "", "更新失败，无法替换程序文件，原有文件已保留。请重新启动计算机并重试。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " " + c.text);
    const fsys::path pack = store / ("HLP" + std::string(c.version) + ".HLC");
    dialog_->SetUpdatePackDigest(!c.packSetting ? "" : *c.packSetting ? c.packSetting : Sha256(pack));
    dialog_->SetUpdaterDigest(!c.updaterSetting ? "" : *c.updaterSetting ? c.updaterSetting : updaterDigest);
    fsys::copy_file(pack, program_ / pack.filename(), fsys::copy_options::overwrite_existing);
    dialog_->SetUpdateRunning(true);
    dialog_->SetNewVersion(c.version);
    BoxWatcher boxes(timers_);
    dialog_->StartUpdateUnpack();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.texts.empty(); }, 30000));
    EXPECT_EQ(boxes.texts[0], c.text);
    EXPECT_FALSE(dialog_->updateRunning());
    fsys::remove(program_ / pack.filename());  // the fetched pack itself
    EXPECT_EQ(FolderState(program_), before);
    EXPECT_EQ(ReadCurrentVersion(dialog_->programFolder()), "6");
  }
  QTest::qWait(100);
  EXPECT_FALSE(fsys::exists(program_ / "updater.ran"));
}

TEST_F(MainDlgConnectTest, UnpackWorkerReportsAMissingOrBadPack) {
  // No pack in the program folder: Squale loads, the unpack fails (3).
  dialog_->StartUpdateUnpack();
  BoxWatcher boxes(timers_);
  dialog_->SetUpdateRunning(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.texts.empty(); }, 30000));
  EXPECT_EQ(boxes.texts[0], "更新失败，解压更新包失败，请重试。错误码=3");
  // Without the library: 1.
  fsys::remove(program_ / "libSquale.so");
  dialog_->StartUpdateUnpack();
  ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.texts.size() == 2; }, 30000));
  EXPECT_EQ(boxes.texts[1], "更新失败，解压更新包失败，请重试。错误码=1");
}

// ---------------------------------------------------------------------------
// The environment check at connection (the real Trossel, its test paper
// packed by Squale, a scripted stand-in grader) and the update check when a
// login is asked for.

class EnvironmentCheckTest : public MainDlgConnectTest {
 protected:
  void SetUp() override {
    MainDlgConnectTest::SetUp();
    fsys::create_symlink(kBinFolder / "libTrossel.so", program_ / "libTrossel.so");
    fsys::create_symlink(kBinFolder / "libTrosselQuillonPeer.so", program_ / "libQuillon.so");
    setenv("TROSSEL_QUILLON_SCRIPT", (root_.root() / "script.txt").c_str(), 1);
    setenv("TROSSEL_QUILLON_CALLS", (root_.root() / "calls.txt").c_str(), 1);
    previousSink_ = ui::SetMessageSink(&sink_);
    // The test paper: one Word question, packed beside the program.
    velmora::test::PaperDescription paper;
    paper.candidateId = "0001";
    paper.examFlag = "0123456789012345678";
    paper.paperNumber = 1;
    velmora::test::PaperCategory word;
    word.name = "Word操作题";
    word.type = 4;
    word.kind = 2;
    velmora::test::PaperQuestion q;
    q.text = "x";
    q.score = "10";
    q.tag = "T";
    word.questions.push_back(q);
    paper.categories.push_back(word);
    const fsys::path source = root_.drive('c') / "src" / kEnvironmentPaperFolder;
    std::string error;
    ASSERT_TRUE(velmora::test::WritePaperFolder(paper, kEnvironmentPaperKey, source, &error)) << error;
    platform::module::Library squale("Squale.dll");
    auto pack = squale.Function<HlCompressFunction>("HlCompress");
    ASSERT_TRUE(pack);
    ASSERT_TRUE(pack("C:\\src\\HLTESTMARKENVPAPER", "C:\\Velmora\\HLTestMarkEnvPaper.hlc", 0));
  }
  void TearDown() override {
    ui::SetMessageSink(previousSink_);
    MainDlgConnectTest::TearDown();
  }
  // The database without this computer's check.
  bool UseUnmarkedDatabase() {
    if (!UseDatabase()) return false;
    fsys::remove(program_ / kEnvironmentMarkerFile);
    return site_.Sql("delete from computerinfo") &&
           site_.Sql("insert into testenvset (ExamID, PaperFolder, patchversion) values ('E1', 'C:\\\\KS', '5')");
  }
  ui::RecordingSink sink_;
  ui::MessageSink* previousSink_ = nullptr;
};

TEST_F(EnvironmentCheckTest, APassedCheckWritesTheMarkerAndTheSitesFlag) {
  if (!UseUnmarkedDatabase()) VELMORA_DB_SKIP_UNLESS_REQUIRED("no database server configured");
  WriteCurrentVersionFile("5");
  velmora::test::WriteFile(root_.root() / "script.txt", "category\t4\tWord操作题\t10\t10\n");
  BoxWatcher boxes(timers_);
  ConnectWithDatabase();
  EXPECT_EQ(boxes.texts, std::vector<std::string>{"恭喜！答卷环境良好！"});
  EXPECT_TRUE(sink_.boxes().empty());
  // Trossel graded its own paper with its key; the paper folder is gone.
  EXPECT_EQ(velmora::test::ReadFile(root_.root() / "calls.txt"),
            "C:\\Velmora\\HLTESTMARKENVPAPER\\\t" + std::to_string(kEnvironmentPaperKey) + "\t152\n");
  EXPECT_FALSE(fsys::exists(program_ / kEnvironmentPaperFolder));
  const std::string marker = velmora::test::ReadFile(program_ / kEnvironmentMarkerFile);
  ASSERT_EQ(marker.size(), 200u);
  EXPECT_EQ(marker.substr(100, 14), kEnvironmentMarker);
  EXPECT_EQ(site_.Rows("select WSDirect, IsQuesseled from computerinfo"), CommandOutput("hostname") + "\t1\n");
  EXPECT_FALSE(dialog_->IsDatabaseConnected()) << "idle again";
  // Marked now: the next connection runs no check.
  std::remove((root_.root() / "calls.txt").c_str());
  ConnectWithDatabase();
  EXPECT_EQ(boxes.texts.size(), 1u);
  EXPECT_FALSE(fsys::exists(root_.root() / "calls.txt"));
}

TEST_F(EnvironmentCheckTest, AFailedCheckShowsTheReportAndMarksNothing) {
  if (!UseUnmarkedDatabase()) VELMORA_DB_SKIP_UNLESS_REQUIRED("no database server configured");
  WriteCurrentVersionFile("5");
  velmora::test::WriteFile(root_.root() / "script.txt", "category\t4\tWord操作题\t10\t4\n");
  BoxWatcher boxes(timers_);
  ConnectWithDatabase();
  EXPECT_TRUE(boxes.texts.empty());
  ASSERT_EQ(sink_.boxes().size(), 1u);
  EXPECT_EQ(sink_.boxes()[0].title, "答卷环境异常报告");
  EXPECT_NE(sink_.boxes()[0].text.find("Word操作题"), std::string::npos);
  EXPECT_NE(sink_.boxes()[0].text.find("不通过"), std::string::npos);
  EXPECT_FALSE(fsys::exists(program_ / kEnvironmentMarkerFile));
  EXPECT_NE(site_.Rows("select IsQuesseled from computerinfo"), "1\n");
  // Without the library the check cannot start.
  fsys::remove(program_ / "libTrossel.so");
  ConnectWithDatabase();
  EXPECT_EQ(boxes.texts, std::vector<std::string>{"无法启动答卷环境检测。请重新安装本软件。"});
}

TEST_F(MainDlgConnectTest, OpeningTheLoginFetchesAnUpdateUnderTheDownloadNotice) {
  if (!UseDatabase()) VELMORA_DB_SKIP_UNLESS_REQUIRED("no database server configured");
  ASSERT_TRUE(site_.Sql("insert into testenvset (ExamID, PaperFolder, patchversion, TestSets) values ('E1', 'C:\\\\KS', '5', '0000')"));
  WriteCurrentVersionFile("5");
  BoxWatcher boxes(timers_);
  ConnectWithDatabase();
  ASSERT_TRUE(boxes.texts.empty());
  // The link keeps the server's address.
  EXPECT_EQ(dialog_->serverSocketAddress().address(), 0x7f000001u);
  EXPECT_EQ(dialog_->serverSocketAddress().port(), peer_.tcpPort());

  // From this computer, on a site without self-login: nothing opens.
  EXPECT_EQ(dialog_->OnMessage(WM_CLIENT_OPEN_LOGIN, 1, 0), 0);
  EXPECT_FALSE(dialog_->updateRunning());

  // The site names a newer client; the server asks for a login.
  ASSERT_TRUE(site_.Sql("update testenvset set patchversion='7'"));
  const size_t from = peer_.EventCount();
  EXPECT_EQ(dialog_->OnMessage(WM_CLIENT_OPEN_LOGIN, 0, 0), 0);
  EXPECT_TRUE(dialog_->updateRunning());
  EXPECT_TRUE(dialog_->loginWanted());
  EXPECT_EQ(dialog_->newVersion(), "7");
  ASSERT_FALSE(boxes.texts.empty());
  EXPECT_EQ(boxes.texts[0], "检测到客户端软件需要更新。10秒钟后自动启动更新程序。请等待更新完毕后，重新尝试登录。");
  auto request = peer_.WaitEvent("comm", [](const ServerEvent& e) { return e.Field("code") == "1303"; }, from);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->Bytes("text").substr(0, 12), "6004HLP7.HLC");
  // The download notice is up while the pack is awaited.
  CUpdateDownloadDlg* notice = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = dynamic_cast<CUpdateDownloadDlg*>(w); d && d->isVisible()) notice = d;
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->windowFlags() & Qt::WindowStaysOnTopHint);
  QPointer<CUpdateDownloadDlg> watched(notice);
  // Another request waits for the update.
  EXPECT_EQ(dialog_->OnMessage(WM_CLIENT_OPEN_LOGIN, 0, 0), 0);
  EXPECT_EQ(boxes.texts.back(), "客户端正在更新过程中，请耐心等待。");
  // The unpack fails: the notice goes, the flag is cleared.
  EXPECT_EQ(dialog_->OnMessage(WM_CLIENT_UPDATE_UNPACKED, 3, 0), 0);
  EXPECT_TRUE(watched.isNull());
  EXPECT_FALSE(dialog_->updateRunning());
  EXPECT_EQ(boxes.texts.back(), "更新失败，解压更新包失败，请重试。错误码=3");

  // A version that would lead the pack's path out of the program folder
  // counts as unreadable: no update, no login.
  ASSERT_TRUE(site_.Sql("update testenvset set patchversion='9\\\\..\\\\..\\\\x'"));
  ASSERT_EQ(site_.Rows("select patchversion from testenvset"), "9\\\\..\\\\..\\\\x\n");
  const size_t before = peer_.EventCount();
  EXPECT_EQ(dialog_->OnMessage(WM_CLIENT_OPEN_LOGIN, 0, 0), 0);
  EXPECT_EQ(boxes.texts.back(), "无法获取客户端软件更新信息。不允许启动登录界面。请检查网络连接和服务器数据完好，并重试。");
  EXPECT_FALSE(dialog_->updateRunning());
  QTest::qWait(50);
  const std::vector<ServerEvent> events = peer_.Events();
  EXPECT_TRUE(std::none_of(events.begin() + static_cast<long>(before), events.end(),
                           [](const ServerEvent& e) { return e.Field("code") == "1303"; }));
}

// The update does not start while an old updater still runs (the message
// names who asked), and a request that cannot be sent clears both flags.
TEST_F(MainDlgConnectTest, UpdateStartStopsForARunningUpdaterOrAnUnsentRequest) {
  const fsys::path updater = program_ / "HLUPDATE.EXE";
  velmora::test::WriteFile(updater, "sleep 600\nexit 0\n");
  // Its own group, so that ending it ends its sleep too; no output held.
  platform::process::StartOptions options;
  options.ownGroup = true;
  options.nullStdin = true;
  options.stdoutPath = options.stderrPath = "NUL";
  auto running = platform::process::Start({"/bin/sh", updater.string()}, options);
  ASSERT_TRUE(running);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        for (const auto& p : platform::process::List())
          if (p.pid == running->pid() && p.commandLine.size() == 2) return true;
        return false;
      },
      30000));
  BoxWatcher boxes(timers_);
  EXPECT_FALSE(dialog_->StartUpdate(CClientMainDlg::UpdateCaller::kConnect));
  EXPECT_FALSE(dialog_->StartUpdate(CClientMainDlg::UpdateCaller::kOpenLogin));
  EXPECT_EQ(boxes.texts, (std::vector<std::string>{"客户端需下载更新，请先退出客户端附加更新程序。",
                                                   "客户端需下载更新，请先退出客户端更新程序。"}));
  EXPECT_TRUE(fsys::exists(updater));
  EXPECT_FALSE(dialog_->updateRunning());
  running->TerminateGroup();
  running->Wait(30000);

  // No server link: the old updater goes, the request cannot be sent.
  boxes.texts.clear();
  EXPECT_FALSE(dialog_->StartUpdate(CClientMainDlg::UpdateCaller::kOpenLogin));
  EXPECT_EQ(boxes.texts,
            (std::vector<std::string>{
                "检测到客户端软件需要更新。10秒钟后自动启动更新程序。请等待更新完毕后，重新尝试登录。",
                "无法发送获取软件更新包的请求。不允许启动登录界面。请检查网络连接，确保服务器端开启，并重试。"}));
  EXPECT_FALSE(fsys::exists(updater));
  EXPECT_FALSE(dialog_->updateRunning());
  EXPECT_FALSE(dialog_->loginWanted());
}

}  // namespace
}  // namespace client
