// The main dialog's server requests and database connection against the
// exam-server emulator (tests/peers/examserver) and a real MariaDB server.
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>

#include "client/app/client_main_dlg.h"
#include "client/app/message_box_dlg.h"
#include "client/app/server_address_file.h"
#include "client/link/client_messages.h"
#include "platform/fs/fs.h"
#include "platform/process/process.h"
#include "platform/qt/message_bus.h"
#include "platform/qt/window_timer.h"
#include "platform/text/text.h"
#include "tests/fixtures/examsite/exam_site_fixture.h"
#include "tests/peers/examserver/exam_server_peer.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"

namespace client {
namespace {

const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);

using velmora::test::ExamServerPeer;
using velmora::test::ServerEvent;

class MainDlgServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::fs::SetSystemRoot(root_.root());
    previousTimers_ = platform::ui::SetTimerSource(&timers_);
    ASSERT_TRUE(peer_.running());
    dialog_ = std::make_unique<CClientMainDlg>();
    dialog_->SetDisplay(&display_);
    dialog_->SetPower(&power_);
    dialog_->SetExitFunction([this](int code) { exits_.push_back(code); });
    dialog_->SetControlRegistrar([](const std::string&) { return true; });  // the tool has its own test
    // A refused practice start sets the dialog up without the start-up
    // connection (whose retry timer would otherwise run with the boxes'
    // countdowns); the tests open the link themselves.
    platform::process::SetCommandLine("Velmora.exe [HLX]1,x[HLY]");
    ASSERT_TRUE(dialog_->OnInitDialog());
    ASSERT_EQ(exits_, std::vector<int>{0});
    exits_.clear();
    platform::process::SetCommandLine("Velmora.exe");
    velmora::test::WriteFile(
        *platform::fs::ToNative(dialog_->programFolder() + "HLVMVer.dat"), "  v5.0a \r\n");
    dialog_->SetServerAddress("127.0.0.1");
    dialog_->SetServerPort(std::to_string(peer_.tcpPort()));
    // The link's keep-alive keeps to a clock that stands still: its probes
    // are not what these tests check, and would otherwise need the
    // emulator's answer within six seconds of real time.
    platform::time::SetClock(&linkClock_);
    const bool opened = dialog_->OpenServerLink();
    platform::time::SetClock(nullptr);
    ASSERT_TRUE(opened);
    ASSERT_TRUE(peer_.WaitEvent("connected"));
  }
  void TearDown() override {
    dialog_.reset();
    platform::ui::SetTimerSource(previousTimers_);
    platform::time::SetClock(nullptr);
  }

  bool UseDatabase() {
    std::string why;
    if (!site_.Create("velmora_maindlg", &why)) return false;
    db::ExamSiteAccount account;
    account.user = site_.user();
    account.password = site_.password();
    account.port = site_.port();
    dialog_->SetDatabaseAccount(account);
    return true;
  }

  // The frames with a code the emulator received so far.
  std::vector<std::string> Texts(const std::string& code) {
    std::vector<std::string> texts;
    for (const ServerEvent& e : peer_.Events())
      if (e.kind == "comm" && e.Field("code") == code) texts.push_back(e.Bytes("text"));
    return texts;
  }
  std::optional<ServerEvent> WaitComm(const std::string& code) {
    return peer_.WaitEvent("comm", [&](const ServerEvent& e) { return e.Field("code") == code; });
  }
  // Answers the next message box by letting its countdown run out; its text.
  std::shared_ptr<std::string> ExpireNextBox() {
    auto text = std::make_shared<std::string>();
    QTimer::singleShot(0, [this, text] {
      ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 30000));
      if (auto* box = dynamic_cast<CMessageBoxDlg*>(QApplication::activeModalWidget())) *text = box->logic().text();
      timers_.Advance(60000);
    });
    return text;
  }

  velmora::test::TempRoot root_;
  platform::time::FakeClock clock_, linkClock_;
  platform::ui::ClockTimers timers_{clock_};
  platform::ui::TimerSource* previousTimers_ = nullptr;
  RecordingDisplay display_{1366, 768};
  RecordingPower power_;
  std::vector<int> exits_;
  ExamServerPeer peer_;
  velmora::test::ExamSiteTestDb site_;
  std::unique_ptr<CClientMainDlg> dialog_;
};

TEST_F(MainDlgServerTest, VersionReplyNamesTheDatabaseAndThePaperRequestsFollowTheSettings) {
  if (!UseDatabase()) VELMORA_DB_SKIP_UNLESS_REQUIRED("no database server configured");
  ASSERT_TRUE(site_.Sql("insert into testenvset (ExamID, PaperFolder, EnvValue21) values ('E1', 'D:\\\\KS', 2)"));
  dialog_->RequestVersion();
  auto request = WaitComm("1501");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->Bytes("text"), "V5.0A");
  ASSERT_TRUE(peer_.Command("comm code=1502 text=" + ExamServerPeer::Hex(site_.database() + ",,123")));
  ASSERT_TRUE(dialog_->ConnectDatabase("127.0.0.1")) << dialog_->lastError();
  EXPECT_EQ(dialog_->databaseName(), site_.database());
  EXPECT_EQ(dialog_->paperKey(), 123 - kPaperKeyOffset);
  ASSERT_TRUE(dialog_->LoadTestSettings()) << dialog_->lastError();
  EXPECT_STREQ(dialog_->testSettings().PaperFolder, "D:\\KS");

  EXPECT_EQ(dialog_->OnMessage(WM_CLIENT_REQUEST_PAPER, 12, 5), 1);
  auto paper = WaitComm("1303");
  ASSERT_TRUE(paper);
  // The emulator reports the text up to its first zero byte.
  EXPECT_EQ(paper->Bytes("text"), "6001SUBTEST.0012\\00120005\\00120005.HLC");

  ASSERT_TRUE(site_.Sql("update testenvset set EnvValue21=1"));
  ASSERT_TRUE(dialog_->LoadTestSettings());
  size_t from = peer_.EventCount();
  EXPECT_EQ(dialog_->OnMessage(WM_CLIENT_REQUEST_PAPER, 12, 5), 1);
  auto single = peer_.WaitEvent("comm", [](const ServerEvent& e) { return e.Field("code") == "1303"; }, from);
  ASSERT_TRUE(single);
  EXPECT_EQ(single->Bytes("text"), "6001SUBTEST.0012\\SUBTEST.0012.HLC");
  EXPECT_EQ(std::stoi(single->Field("size")), 1040);

  EXPECT_TRUE(dialog_->CloseDatabase());
  EXPECT_FALSE(dialog_->IsDatabaseConnected());
}

TEST_F(MainDlgServerTest, VersionReplyWithOneCommaEndsWithOne) {
  auto text = ExpireNextBox();
  EXPECT_EQ(dialog_->OnMessage(WM_CLIENT_VERSION_REPLY, reinterpret_cast<uintptr_t>("db,123"), 0), 0);
  EXPECT_EQ(exits_, std::vector<int>{1});
  EXPECT_EQ(*text, "发现客户端与服务器版本不配套。请安装最新版软件（或补丁包）。并给服务器和客户端安装最新补丁包。点击确定退出软件。");
  EXPECT_EQ(dialog_->databaseName(), "");
}

TEST_F(MainDlgServerTest, NoDatabaseNameResendsTheRequestAndGivesUp) {
  platform::time::SetClock(&clock_);
  EXPECT_FALSE(dialog_->ConnectDatabase("127.0.0.1"));
  EXPECT_EQ(dialog_->lastError(), "数据库连接字获取失败。");
  EXPECT_EQ(dialog_->trayIconId(), 390);
  EXPECT_EQ(clock_.slept(), 30000u);
  // The 31st, 61st, ... 271st waits ask again.
  ASSERT_TRUE(QTest::qWaitFor([this] { return Texts("1501").size() >= 9; }, velmora::test::kEventWaitMs));
  EXPECT_EQ(Texts("1501").size(), 9u);
}

TEST_F(MainDlgServerTest, DatabaseDownGivesTheConnectText) {
  if (!UseDatabase()) VELMORA_DB_SKIP_UNLESS_REQUIRED("no database server configured");
  db::ExamSiteAccount account;
  account.user = site_.user();
  account.port = 1;  // nothing listens there
  dialog_->SetDatabaseAccount(account);
  ASSERT_TRUE(peer_.Command("comm code=1502 text=" + ExamServerPeer::Hex(site_.database() + ",,9")));
  EXPECT_FALSE(dialog_->ConnectDatabase("127.0.0.1"));
  EXPECT_EQ(dialog_->lastError().rfind("数据库连接失败 ： ", 0), 0u);
  EXPECT_NE(dialog_->lastError().find(":200"), std::string::npos) << dialog_->lastError();
  EXPECT_EQ(dialog_->trayIconId(), 390);
  EXPECT_FALSE(dialog_->ConnectDatabase(""));
  EXPECT_EQ(dialog_->lastError(), "需要服务器数据库IP!Can't Connect");
}

TEST_F(MainDlgServerTest, MissingFileTextsAndHandUp) {
  struct Case {
    const char* text;
    const char* box;
  } cases[] = {
      {"file_test_error", "请检查考生试卷是否存在。或是否已给考生分配试卷号（非随机试卷情况下）。重新登录。"},
      {"FILE_ANWS_ERROR", "请检查考生备份试卷是否存在。重新登录。"},
  };
  for (const Case& c : cases) {
    auto box = ExpireNextBox();
    dialog_->OnMessage(WM_CLIENT_MISSING_FILE, reinterpret_cast<uintptr_t>(c.text), 0);
    EXPECT_EQ(*box, c.box);
  }
  EXPECT_EQ(dialog_->OnMessage(WM_CLIENT_HAND_UP, reinterpret_cast<uintptr_t>("0001"), 0), 1);
  auto hand = WaitComm("1301");
  ASSERT_TRUE(hand);
  EXPECT_EQ(hand->Bytes("text"), "0001");
  EXPECT_EQ(dialog_->OnMessage(WM_CLIENT_REQUEST_CHECK_MARK, reinterpret_cast<uintptr_t>("0001,OK?"), 0), 0);
  auto mark = WaitComm("1304");
  ASSERT_TRUE(mark);
  EXPECT_EQ(mark->Bytes("text"), "0001,OK?");
}

// The main dialog in a program folder of its own, where a stand-in for the
// archive library lies: the server may send only what a request named.
class MainDlgReceiveTest : public MainDlgServerTest {
 protected:
  void SetUp() override {
    previousProgram_ = platform::fs::ProgramFolder();
    program_ = root_.drive('c') / "Velmora";
    std::filesystem::create_directories(program_);
    velmora::test::WriteFile(program_ / "libSquale.so", "the library");
    platform::fs::SetProgramFolder(program_);
    MainDlgServerTest::SetUp();
  }
  void TearDown() override {
    MainDlgServerTest::TearDown();
    platform::fs::SetProgramFolder(previousProgram_);
  }
  // Sends a FILE frame of the kind to the target with the content, then a
  // version reply after it: once the dialog has that reply, the link has
  // dealt with the file.
  void SendFile(const std::string& kind, const std::string& target, const std::string& content) {
    const std::filesystem::path source = root_.root() / ("frame" + std::to_string(++frames_));
    velmora::test::WriteFile(source, content);
    ASSERT_TRUE(peer_.Command("file client=last type=" + kind + " target=" + ExamServerPeer::Hex(target) +
                              " source=" + source.string()));
    Settle();
  }
  // A folder frame (no content) of the kind naming the target, then the
  // version reply that shows it has been dealt with.
  void SendFolderFrame(const std::string& kind, const std::string& target) {
    const std::filesystem::path none = root_.root() / ("folder" + std::to_string(++frames_));
    std::filesystem::create_directories(none);
    ASSERT_TRUE(peer_.Command("folder client=last type=" + kind + " target=" +
                              ExamServerPeer::Hex(target.substr(0, target.size() - 1)) + " source=" + none.string()));
    Settle();
  }
  // Everything the server sent before this has been dealt with on return.
  void Settle() {
    ++frames_;
    ASSERT_TRUE(peer_.Command("comm code=1502 text=" + ExamServerPeer::Hex("db,," + std::to_string(1000 + frames_))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog_->paperKey() == 1000 + frames_ - kPaperKeyOffset; },
                                velmora::test::kEventWaitMs));
  }
  std::string Library() { return velmora::test::ReadFile(program_ / "libSquale.so"); }

  // The exam folder of the site's settings (one elective module).
  void UseExamFolder(const std::string& text) {
    EnvRuleInfo settings{};
    std::snprintf(settings.PaperFolder, sizeof settings.PaperFolder, "%s", text.c_str());
    settings.EnvValue21 = 1;
    dialog_->SetTestSettings(settings);
  }
  // A new paper unpacked in exam with a read-only file, a folder and a link
  // (to the folder returned, empty) in its folder traps, where saved files
  // would go.
  std::filesystem::path LayNewPaper(const std::filesystem::path& exam, const std::string& traps) {
    const std::filesystem::path elsewhere = root_.root() / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    velmora::test::WriteFile(exam / "KSSJ.TTS", "the new paper's");
    velmora::test::WriteFile(exam / "WIN1" / "answer.doc", "the new paper's document");
    velmora::test::WriteFile(exam / traps / "ro.txt", "read-only");
    std::filesystem::permissions(exam / traps / "ro.txt", std::filesystem::perms::owner_read);
    std::filesystem::create_directories(exam / traps / "dir.doc");
    std::filesystem::create_directory_symlink(elsewhere, exam / traps / "lnk");
    return elsewhere;
  }
  // A request of the login, sent as the login sends it; true once the
  // server has it.
  bool Ask(uint32_t message, uintptr_t wParam, intptr_t lParam = 0) {
    const size_t from = peer_.EventCount();
    if (dialog_->OnMessage(message, wParam, lParam) != 1) return false;
    return peer_.WaitEvent("comm", [](const ServerEvent& e) { return e.Field("code") == "1303"; }, from).has_value();
  }
  static uintptr_t Id(const char* text) { return reinterpret_cast<uintptr_t>(text); }
  // A name as it lies on disk (texts here are GBK).
  static std::string Utf8(const std::string& gbk) { return platform::text::GbkToUtf8Lossy(gbk); }
  // Every entry below a folder, links not followed: a file with its bytes,
  // a link with what it points to.
  static std::map<std::string, std::string> Contents(const std::filesystem::path& folder) {
    std::map<std::string, std::string> all;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
      const std::string name = e.path().lexically_relative(folder).string();
      if (e.is_symlink()) all[name] = "-> " + std::filesystem::read_symlink(e.path()).string();
      else if (e.is_regular_file()) all[name] = velmora::test::ReadFile(e.path());
      else all[name + "/"] = "";
    }
    return all;
  }

  std::filesystem::path previousProgram_, program_;
  int frames_ = 0;
};

// Stands in for the login dialog: keeps the messages the main dialog posts
// to it (0x40e photo, 0x402 paper, 0x405 saved paper; wParam 1 received).
struct LoginStandIn {
  LoginStandIn() {
    platform::ui::MessageBus::Attach(&window, [this](uint32_t id, platform::ui::WParam w, platform::ui::LParam) {
      got.emplace_back(id, w);
      return 0;
    });
  }
  ~LoginStandIn() { platform::ui::MessageBus::Detach(platform::ui::MessageBus::HandleOf(&window)); }
  size_t Count(uint32_t id) const { return std::count(got.begin(), got.end(), std::make_pair(id, uintptr_t{1})); }
  // Waits until the n-th such message came; the ones before it came first.
  bool WaitFor(uint32_t id, size_t n) {
    return QTest::qWaitFor([&] { return Count(id) >= n; }, velmora::test::kEventWaitMs);
  }
  QDialog window;
  std::vector<std::pair<uint32_t, uintptr_t>> got;
};

// An update request lets in its pack alone: a frame of its kind, or of
// another, naming a program file is refused.
TEST_F(MainDlgReceiveTest, AnUpdateRequestLetsInNoProgramFile) {
  const std::string folder = dialog_->programFolder();
  ASSERT_TRUE(dialog_->RequestUpdatePack("7"));
  ASSERT_TRUE(WaitComm("1303"));
  SendFile("6004", folder + "libSquale.so", "replaced");
  SendFile("6001", folder + "libSquale.so", "replaced");
  SendFile("6004", folder + "RES\\x.dat", "replaced");
  EXPECT_EQ(Library(), "the library");
  EXPECT_FALSE(std::filesystem::exists(program_ / "RES"));
}

// A paper request lets in its archive once; a photo request files below the
// exam folder, never in the program folder, even where the exam folder is
// the program folder.
TEST_F(MainDlgReceiveTest, PaperAndPhotoRequestsLetInWhatTheyName) {
  if (!UseDatabase()) VELMORA_DB_SKIP_UNLESS_REQUIRED("no database server configured");
  ASSERT_TRUE(site_.Sql("insert into testenvset (ExamID, PaperFolder, EnvValue21) values ('E1', 'D:\\\\KS', 1)"));
  ASSERT_TRUE(peer_.Command("comm code=1502 text=" + ExamServerPeer::Hex(site_.database() + ",,123")));
  ASSERT_TRUE(dialog_->ConnectDatabase("127.0.0.1")) << dialog_->lastError();
  ASSERT_TRUE(dialog_->LoadTestSettings()) << dialog_->lastError();
  const std::string folder = dialog_->programFolder();
  const std::filesystem::path paper = root_.drive('d') / "KS" / "SUBTEST.0012.HLC";

  EXPECT_EQ(dialog_->OnMessage(WM_CLIENT_REQUEST_PAPER, 12, 5), 1);
  ASSERT_TRUE(WaitComm("1303"));
  SendFile("6001", folder + "libSquale.so", "replaced");
  SendFile("6004", folder + "libSquale.so", "replaced");
  SendFile("6001", "D:\\KS\\other.HLC", "other");
  SendFile("6001", "D:\\KS\\SUBTEST.0012.HLC", "paper");
  SendFile("6001", "D:\\KS\\SUBTEST.0012.HLC", "again");
  EXPECT_EQ(Library(), "the library");
  EXPECT_FALSE(std::filesystem::exists(root_.drive('d') / "KS" / "other.HLC"));
  EXPECT_EQ(velmora::test::ReadFile(paper), "paper");

  EXPECT_EQ(dialog_->OnMessage(WM_CLIENT_REQUEST_PHOTO, reinterpret_cast<uintptr_t>("0001"), 0), 1);
  SendFile("6002", folder + "libSquale.so", "replaced");
  SendFile("6002", "D:\\KS\\0001.jpg", "photo");
  EXPECT_EQ(velmora::test::ReadFile(root_.drive('d') / "KS" / "0001.jpg"), "photo");

  ASSERT_TRUE(site_.Sql("update testenvset set PaperFolder='C:\\\\'"));
  ASSERT_TRUE(dialog_->LoadTestSettings());
  EXPECT_EQ(dialog_->OnMessage(WM_CLIENT_REQUEST_PHOTO, reinterpret_cast<uintptr_t>("0001"), 0), 1);
  SendFile("6002", folder + "libSquale.so", "replaced");
  SendFile("6002", "C:\\0001.jpg", "photo");
  EXPECT_EQ(Library(), "the library");
  EXPECT_EQ(velmora::test::ReadFile(root_.drive('c') / "0001.jpg"), "photo");
}

// A candidate's links inside the exam folder lead nowhere while the photo
// request stands: not to the program folder (under its own name or another
// case of it), not through a link to "/", neither replacing the archive
// library nor adding one.
TEST_F(MainDlgReceiveTest, LinksInTheExamFolderLeadNoFileOut) {
  UseExamFolder("D:\\EXAM\\KS");
  const std::filesystem::path exam = root_.drive('d') / "EXAM" / "KS";
  std::filesystem::create_directories(exam / "WIN1");
  std::filesystem::create_directory_symlink(program_, exam / "WIN1" / "lnk");
  std::filesystem::create_directory_symlink(program_, exam / "WIN1" / "Prog");
  std::filesystem::create_directory_symlink("/", exam / "WIN1" / "top");
  const auto program = Contents(program_);
  LoginStandIn login;
  dialog_->SetOpenDialogsForTest(&login.window, nullptr);
  ASSERT_TRUE(Ask(WM_CLIENT_REQUEST_PHOTO, Id("1001")));
  const std::string viaTop = "D:\\EXAM\\KS\\WIN1\\top\\" + program_.relative_path().string();
  for (const std::string& target :
       {std::string("D:\\EXAM\\KS\\WIN1\\lnk\\libSquale.so"), std::string("D:\\EXAM\\KS\\WIN1\\lnk\\libVelmoraNew.so"),
        std::string("D:\\EXAM\\KS\\WIN1\\PROG\\libSquale.so"), viaTop + "\\libSquale.so",
        viaTop + "\\libVelmoraNew.so"})
    SendFile("6002", target, "\x7f" "ELF from the server");
  // The photo itself still comes; the refused files were no photo.
  SendFile("6002", "D:\\EXAM\\KS\\1001.JPG", "photo");
  ASSERT_TRUE(login.WaitFor(0x40e, 1));
  EXPECT_EQ(login.Count(0x40e), 1u);
  EXPECT_EQ(Contents(program_), program);
  EXPECT_EQ(velmora::test::ReadFile(exam / "1001.JPG"), "photo");
  dialog_->SetOpenDialogsForTest(nullptr, nullptr);
}

// The file a request names, reached through a link a candidate put in its
// path (the exam folder itself, under another case of its name, or a link
// to "/" on the way), is refused: it lands neither in the program folder
// nor in any other folder the link leads to.
TEST_F(MainDlgReceiveTest, ARequestedFileIsNeverWrittenThroughALink) {
  const std::filesystem::path elsewhere = root_.root() / "elsewhere";
  std::filesystem::create_directories(elsewhere);
  const std::string viaTop = "D:\\EXAM\\top\\" + program_.relative_path().string();
  struct Case {
    const char* what;
    std::string examFolder;
    const char* link;  // below D:\EXAM
    std::filesystem::path to;
    std::filesystem::path lands;
  } cases[] = {
      {"the exam folder a link to the program folder", "D:\\EXAM\\KS", "KS", program_, program_ / "1001.JPG"},
      {"a link of another case", "D:\\EXAM\\KS", "ks", program_, program_ / "1001.JPG"},
      {"a link to / on the way", viaTop, "top", "/", program_ / "1001.JPG"},
      {"the exam folder a link elsewhere", "D:\\EXAM\\KS", "KS", elsewhere, elsewhere / "1001.JPG"},
  };
  const auto program = Contents(program_);
  LoginStandIn login;
  dialog_->SetOpenDialogsForTest(&login.window, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(root_.drive('d') / "EXAM");
    std::filesystem::create_directories(root_.drive('d') / "EXAM");
    std::filesystem::create_directory_symlink(c.to, root_.drive('d') / "EXAM" / c.link);
    UseExamFolder(c.examFolder);
    ASSERT_TRUE(Ask(WM_CLIENT_REQUEST_PHOTO, Id("1001")));
    SendFile("6002", c.examFolder + "\\1001.JPG", "photo");
    EXPECT_FALSE(std::filesystem::exists(c.lands));
    EXPECT_EQ(Contents(program_), program);
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
  }
  // A real exam folder: the photo comes, the only one the login heard of.
  std::filesystem::remove_all(root_.drive('d') / "EXAM");
  std::filesystem::create_directories(root_.drive('d') / "EXAM" / "KS");
  UseExamFolder("D:\\EXAM\\KS");
  ASSERT_TRUE(Ask(WM_CLIENT_REQUEST_PHOTO, Id("1001")));
  SendFile("6002", "D:\\EXAM\\KS\\1001.JPG", "photo");
  ASSERT_TRUE(login.WaitFor(0x40e, 1));
  EXPECT_EQ(login.Count(0x40e), 1u);
  EXPECT_EQ(velmora::test::ReadFile(root_.drive('d') / "EXAM" / "KS" / "1001.JPG"), "photo");
  dialog_->SetOpenDialogsForTest(nullptr, nullptr);
}

// A request lets in the one file it names, once, while it stands, and that
// file replaces no answer of the candidate: neither the paper archive, the
// paper file nor an answer document is overwritten, under any kind or any
// case of its name. Only a moved candidate's saved paper replaces the new
// paper's files.
TEST_F(MainDlgReceiveTest, NoReceivedFileReplacesTheCandidatesFiles) {
  UseExamFolder("D:\\EXAM\\KS");
  const std::filesystem::path exam = root_.drive('d') / "EXAM" / "KS";
  velmora::test::WriteFile(exam / "SUBTEST.0001.HLC", "the paper");
  velmora::test::WriteFile(exam / "KSSJ.TTS", "the new paper's");
  velmora::test::WriteFile(exam / "WIN1" / "answer.doc", "a document");
  const std::string hostile = "from the server";
  const char* answers[] = {"D:\\EXAM\\KS\\SUBTEST.0001.HLC", "D:\\EXAM\\KS\\subtest.0001.hlc", "D:\\EXAM\\KS\\KSSJ.TTS",
                           "D:\\EXAM\\KS\\WIN1\\answer.doc", "D:\\EXAM\\KS\\WIN1\\new.doc"};
  LoginStandIn login;
  dialog_->SetOpenDialogsForTest(&login.window, nullptr);

  // The photo request: its photo once, nothing else.
  ASSERT_TRUE(Ask(WM_CLIENT_REQUEST_PHOTO, Id("1001")));
  for (const char* target : answers) SendFile("6002", target, hostile);
  SendFile("6002", "D:\\EXAM\\KS\\1001.JPG", "photo");
  ASSERT_TRUE(login.WaitFor(0x40e, 1));
  SendFile("6002", "D:\\EXAM\\KS\\1001.JPG", hostile);
  for (const char* target : answers) SendFile("6002", target, hostile);
  // A request that ended without its file: the server had none (the login
  // hears it apart), or the login closed.
  EXPECT_EQ(login.Count(0x40e), 1u);
  dialog_->SetOpenDialogsForTest(nullptr, nullptr);
  ASSERT_TRUE(Ask(WM_CLIENT_REQUEST_PHOTO, Id("1002")));
  EXPECT_EQ(dialog_->OnMessage(WM_CLIENT_MISSING_FILE, Id("FILE_PHOT_ERROR"), 0), 1);
  SendFile("6002", "D:\\EXAM\\KS\\1002.JPG", hostile);
  ASSERT_TRUE(Ask(WM_CLIENT_REQUEST_PHOTO, Id("1003")));
  EXPECT_EQ(dialog_->OnMessage(WM_CLIENT_CLOSE_ALL, 0, 0), 1);
  SendFile("6002", "D:\\EXAM\\KS\\1003.JPG", hostile);
  dialog_->SetOpenDialogsForTest(&login.window, nullptr);

  // The paper request: an archive already there stays as it is.
  ASSERT_TRUE(Ask(WM_CLIENT_REQUEST_PAPER, 1, 0));
  for (const char* target : answers) SendFile("6001", target, hostile);
  // The saved paper: the moved candidate's own files, which replace the new
  // paper's (a test below has the whole of it).
  ASSERT_TRUE(Ask(WM_CLIENT_REQUEST_SAVED_PAPER, Id("1001")));
  SendFile("6003", "D:\\EXAM\\KS\\KSSJ.TTS", "the saved paper");
  ASSERT_TRUE(login.WaitFor(0x405, 1));

  const std::map<std::string, std::string> expected = {
      {"1001.JPG", "photo"},
      {"KSSJ.TTS", "the saved paper"},
      {"SUBTEST.0001.HLC", "the paper"},
      {"WIN1/", ""},
      {"WIN1/answer.doc", "a document"},
  };
  EXPECT_EQ(Contents(exam), expected);
  EXPECT_EQ(login.Count(0x402), 0u);
  EXPECT_EQ(login.Count(0x405), 1u);
  dialog_->SetOpenDialogsForTest(nullptr, nullptr);
}

// The saved paper of a moved candidate is his exam folder as his first
// computer left it: every file below the exam folder comes, in folders
// made as needed, and replaces the new paper's file of its name; never a
// file through a link, in place of a folder or of a read-only file. The
// login hears of it once, when the link has gone quiet after the last of
// it; once the login has moved on, nothing more comes.
TEST_F(MainDlgReceiveTest, ASavedPaperBringsTheWholeExamFolder) {
  UseExamFolder("D:\\EXAM\\KS");
  const std::filesystem::path exam = root_.drive('d') / "EXAM" / "KS";
  const std::filesystem::path elsewhere = LayNewPaper(exam, "WIN1");
  LoginStandIn login;
  dialog_->SetOpenDialogsForTest(&login.window, nullptr);
  ASSERT_TRUE(Ask(WM_CLIENT_REQUEST_SAVED_PAPER, Id("1001")));
  SendFile("6003", "D:\\EXAM\\KS\\KSSJ.TTS", "his paper");
  SendFile("6003", "D:\\EXAM\\KS\\WIN1\\answer.doc", "his document");
  SendFile("6003", "D:\\EXAM\\KS\\WIN1\\数据\\a.txt", "his data");
  for (const char* refused : {"ro.txt", "dir.doc", "lnk\\a.txt", "..\\..\\x.txt"})
    SendFile("6003", std::string("D:\\EXAM\\KS\\WIN1\\") + refused, "from the server");
  SendFile("6003", "D:\\EXAM\\other.txt", "from the server");
  ASSERT_TRUE(login.WaitFor(0x405, 1));
  // The login moves on: its request has ended.
  dialog_->SetOpenDialogsForTest(nullptr, nullptr);
  EXPECT_EQ(dialog_->OnMessage(WM_CLIENT_CLOSE_ALL, 0, 0), 1);
  SendFile("6003", "D:\\EXAM\\KS\\WIN1\\late.txt", "late");

  const std::map<std::string, std::string> expected = {
      {"KSSJ.TTS", "his paper"},
      {"WIN1/", ""},
      {"WIN1/answer.doc", "his document"},
      {"WIN1/dir.doc/", ""},
      {"WIN1/lnk", "-> " + elsewhere.string()},
      {"WIN1/ro.txt", "read-only"},
      {Utf8("WIN1/数据/"), ""},
      {Utf8("WIN1/数据/a.txt"), "his data"},
  };
  EXPECT_EQ(Contents(exam), expected);
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
  EXPECT_FALSE(std::filesystem::exists(root_.drive('d') / "EXAM" / "other.txt"));
  EXPECT_EQ(login.Count(0x405), 1u);
}

// A server that has no saved paper for the candidate says so (5304
// "FILE_ANWS_ERROR"): after its box the login hears that the saved paper
// did not come, and waits for it no more.
TEST_F(MainDlgReceiveTest, AServerWithoutTheSavedPaperEndsTheLoginsWait) {
  UseExamFolder("D:\\EXAM\\KS");
  std::filesystem::create_directories(root_.drive('d') / "EXAM" / "KS");
  LoginStandIn login;
  dialog_->SetOpenDialogsForTest(&login.window, nullptr);
  ASSERT_TRUE(Ask(WM_CLIENT_REQUEST_SAVED_PAPER, Id("1001")));
  // The box comes from the link's message, inside the wait below: its
  // countdown is run out once it is up.
  std::string box;
  QTimer expire;
  QObject::connect(&expire, &QTimer::timeout, [&] {
    auto* shown = dynamic_cast<CMessageBoxDlg*>(QApplication::activeModalWidget());
    if (!shown || !box.empty()) return;
    box = shown->logic().text();
    timers_.Advance(60000);
  });
  expire.start(20);
  ASSERT_TRUE(peer_.Command("comm client=last code=5304 text=" + ExamServerPeer::Hex("FILE_ANWS_ERROR")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !login.got.empty(); }, velmora::test::kEventWaitMs));
  EXPECT_EQ(box, "请检查考生备份试卷是否存在。重新登录。");
  EXPECT_EQ(login.got, (std::vector<std::pair<uint32_t, uintptr_t>>{{0x405, 0}}));
  dialog_->SetOpenDialogsForTest(nullptr, nullptr);
}

// The server drops the link while the login waits for a file it asked for:
// the reconnection ends the request, and the login hears at once that the
// file did not come (its box, then the login again) instead of waiting for
// ever. The paper, the photo, and the saved paper held back whole or cut
// after two of its files.
TEST_F(MainDlgReceiveTest, ARequestEndedByAReconnectReachesTheLoginAsNotReceived) {
  velmora::test::WriteFile(program_ / kServerAddressFile, "<IP>127.0.0.1</IP>");
  UseExamFolder("D:\\EXAM\\KS");
  std::filesystem::create_directories(root_.drive('d') / "EXAM" / "KS");
  // A saved paper whose files pause would end as received; this one is cut
  // before that.
  dialog_->serverLink().SetRunQuietLimit(60000);
  struct Case {
    const char* what;
    uint32_t request;
    uintptr_t wParam;
    intptr_t lParam;
    uint32_t told;
    int files;
  } cases[] = {
      {"paper", WM_CLIENT_REQUEST_PAPER, 12, 1, 0x402, 0},
      {"photo", WM_CLIENT_REQUEST_PHOTO, Id("1001"), 0, 0x40e, 0},
      {"saved paper held", WM_CLIENT_REQUEST_SAVED_PAPER, Id("1001"), 0, 0x405, 0},
      {"saved paper cut after two files", WM_CLIENT_REQUEST_SAVED_PAPER, Id("1001"), 0, 0x405, 2},
  };
  auto connections = [&] {
    size_t n = 0;
    for (const ServerEvent& e : peer_.Events()) n += e.kind == "connected";
    return n;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoginStandIn login;
    dialog_->SetOpenDialogsForTest(&login.window, nullptr);
    ASSERT_TRUE(Ask(c.request, c.wParam, c.lParam));
    for (int file = 1; file <= c.files; ++file)
      SendFile("6003", "D:\\EXAM\\KS\\WIN1\\" + std::to_string(file) + ".txt", "his");
    const size_t before = connections();
    ASSERT_TRUE(peer_.Command("close client=last"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !login.got.empty(); }, velmora::test::kEventWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return connections() == before + 1 && dialog_->serverLinkUp(); },
                                velmora::test::kEventWaitMs));
    Settle();
    EXPECT_EQ(login.got, (std::vector<std::pair<uint32_t, uintptr_t>>{{c.told, 0}}));
    dialog_->SetOpenDialogsForTest(nullptr, nullptr);
  }
  EXPECT_TRUE(exits_.empty());
}

// A folder frame at the place of one granted file makes nothing there and
// tells the login nothing: no folder at the photo's name, none at the
// update pack's in the program folder; the files themselves still come.
TEST_F(MainDlgReceiveTest, AFolderFrameAtAGrantedFilesPlaceMakesNothing) {
  UseExamFolder("D:\\EXAM\\KS");
  const std::filesystem::path exam = root_.drive('d') / "EXAM" / "KS";
  std::filesystem::create_directories(exam);
  LoginStandIn login;
  dialog_->SetOpenDialogsForTest(&login.window, nullptr);
  ASSERT_TRUE(Ask(WM_CLIENT_REQUEST_PHOTO, Id("20260001")));
  SendFolderFrame("6002", "D:\\EXAM\\KS\\20260001.JPG\\");
  EXPECT_FALSE(std::filesystem::exists(exam / "20260001.JPG"));
  EXPECT_EQ(login.Count(0x40e), 0u);
  SendFile("6002", "D:\\EXAM\\KS\\20260001.JPG", "photo");
  ASSERT_TRUE(login.WaitFor(0x40e, 1));
  EXPECT_EQ(velmora::test::ReadFile(exam / "20260001.JPG"), "photo");
  dialog_->SetOpenDialogsForTest(nullptr, nullptr);

  const auto program = Contents(program_);
  ASSERT_TRUE(dialog_->RequestUpdatePack("2"));
  ASSERT_TRUE(WaitComm("1303"));
  SendFolderFrame("6004", dialog_->programFolder() + "HLP2.HLC\\");
  EXPECT_EQ(Contents(program_), program);
}

// A moved login against a server that keeps what the first computer
// uploaded: the paper files and every practical question's folder the exam
// screen sent on leaving it come back into the new computer's exam folder,
// nested folders and empty ones included; where the new computer has a
// link, a folder or a read-only file at a saved file's place, that file is
// refused and the place stays as it was.
TEST_F(MainDlgReceiveTest, AMovedLoginGetsBackEveryFileTheFirstComputerUploaded) {
  ASSERT_TRUE(peer_.Command("store on=1"));
  UseExamFolder("D:\\EXAM\\KS");
  const std::filesystem::path exam = root_.drive('d') / "EXAM" / "KS";
  // The first computer: its paper files and its questions' work.
  const std::map<std::string, std::string> work = {
      {"KSSJ.TTS", "his paper"},          {"SysMenu.TTS", "his menu"},
      {"WIN1/answer.doc", "his document"}, {"WIN1/数据/a.txt", "nested"},
      {"WIN1/数据/更深/b.txt", "deeper"}, {"WEB/index.htm", "<html>his page</html>"},
      {"WEB/images/c.gif", "GIF89a"},      {"CASES/ro.txt", "his ro"},
      {"CASES/dir.doc", "his dir"},        {"CASES/lnk/x.txt", "through"},
  };
  for (const auto& [name, content] : work) velmora::test::WriteFile(exam / Utf8(name), content);
  std::filesystem::create_directories(exam / "WIN1" / Utf8("空"));
  // As the exam screen sends them: the paper files, then each question's
  // folder as it is left.
  EXPECT_EQ(dialog_->OnMessage(WM_CLIENT_UPLOAD_PAPER_FILES, Id("1001"), 0), 1);
  for (const char* folder : {"WIN1", "WEB", "CASES"})
    EXPECT_EQ(dialog_->OnMessage(WM_CLIENT_UPLOAD_PAPER_FILES, Id("1001"), static_cast<intptr_t>(Id(folder))), 1);
  // 10 files and 8 folders (each question's own and those below it).
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        size_t files = 0;
        for (const ServerEvent& e : peer_.Events()) files += e.kind == "file";
        return files >= 18;
      },
      velmora::test::kEventWaitMs));

  // The second computer: the new paper unpacked, with a link, a folder and
  // a read-only file where saved files would go.
  std::filesystem::remove_all(exam);
  const std::filesystem::path elsewhere = LayNewPaper(exam, "CASES");
  LoginStandIn login;
  dialog_->SetOpenDialogsForTest(&login.window, nullptr);
  const size_t from = peer_.EventCount();
  ASSERT_TRUE(Ask(WM_CLIENT_REQUEST_SAVED_PAPER, Id("1001")));
  ASSERT_TRUE(peer_.WaitEvent("saved", {}, from));
  Settle();

  std::map<std::string, std::string> expected;
  for (const auto& [name, content] : work) expected[Utf8(name)] = content;
  expected["CASES/ro.txt"] = "read-only";
  expected.erase("CASES/dir.doc");
  expected.erase("CASES/lnk/x.txt");
  expected["CASES/dir.doc/"] = "";
  expected["CASES/lnk"] = "-> " + elsewhere.string();
  for (const char* folder : {"WIN1/", "WIN1/数据/", "WIN1/数据/更深/", "WIN1/空/", "WEB/", "WEB/images/", "CASES/"})
    expected[Utf8(folder)] = "";
  EXPECT_EQ(Contents(exam), expected);
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
  // The login heard of the saved paper once, as received.
  ASSERT_TRUE(login.WaitFor(0x405, 1));
  Settle();
  EXPECT_EQ(login.Count(0x405), 1u);
  EXPECT_EQ(login.got.size(), 1u);
  dialog_->SetOpenDialogsForTest(nullptr, nullptr);
}

// A saved paper past the bounds of what one may bring (a flood of folder
// frames; the bound lowered to 1,000 here) is no whole saved paper: the
// frames past them make nothing, and the login hears at once that the
// saved paper did not come, while the link goes on answering.
TEST_F(MainDlgReceiveTest, ASavedPaperPastItsBoundsEndsAsNotReceived) {
  constexpr size_t kLimit = 1000;
  dialog_->serverLink().SetGrantEntryLimit(kLimit);
  UseExamFolder("D:\\EXAM\\KS");
  const std::filesystem::path exam = root_.drive('d') / "EXAM" / "KS";
  std::filesystem::create_directories(exam);
  const std::filesystem::path flood = root_.root() / "flood";
  for (size_t i = 1; i < kLimit + 100; ++i) std::filesystem::create_directories(flood / std::to_string(i));
  LoginStandIn login;
  dialog_->SetOpenDialogsForTest(&login.window, nullptr);
  ASSERT_TRUE(Ask(WM_CLIENT_REQUEST_SAVED_PAPER, Id("1001")));
  ASSERT_TRUE(peer_.Command("folder client=last type=6003 target=" + ExamServerPeer::Hex("D:\\EXAM\\KS") +
                            " source=" + flood.string()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !login.got.empty(); }, velmora::test::kEventWaitMs));
  Settle();
  EXPECT_EQ(login.got, (std::vector<std::pair<uint32_t, uintptr_t>>{{0x405, 0}}));
  size_t made = 0;
  for (const auto& e : std::filesystem::directory_iterator(exam)) made += e.is_directory();
  EXPECT_EQ(made, kLimit);  // the exam folder was there: its own frame made nothing
  dialog_->SetOpenDialogsForTest(nullptr, nullptr);
}

}  // namespace
}  // namespace client
