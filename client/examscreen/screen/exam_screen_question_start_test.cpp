// QUIZ_START on the exam screen over papers written by the paper fixture:
// under Xvfb, the question's program (an X11 client) is found by a title in
// another letter case and the work panel takes its window; a search that
// gives up stops the question's FTP server; the folder opener shows the
// work folder; bad input stops the start with its message and leaves
// nothing running. Waits of the search run on a settled virtual clock.
#include <gtest/gtest.h>

#include <QApplication>

#include <signal.h>

#include <cstring>
#include <filesystem>

#include "client/examscreen/screen/exam_screen_dlg.h"
#include "client/examscreen/screen/exam_screen_testing.h"
#include "client/examscreen/screen/hosts_block.h"
#include "client/examscreen/screen/question_start.h"
#include "client/examscreen/screen/site_settings.h"
#include "client/servers/servers_testing.h"
#include "platform/controlhost/register_server.h"
#include "platform/fs/fs.h"
#include "platform/registry/registry.h"
#include "platform/text/text.h"
#include "platform/time/clock.h"
#include "platform/windows/x11_backend.h"
#include "tests/fixtures/paper/paper_fixture.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"
#include "tests/testkit/xvfb.h"

namespace velmora::examscreen {
namespace {

static const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);

namespace fsys = std::filesystem;
namespace win = platform::windows;
namespace reg = platform::registry;

constexpr int kKey = 0x29;

velmora::test::PaperQuestion Q(std::string text, std::string tag) {
  velmora::test::PaperQuestion q;
  q.text = std::move(text);
  q.tag = std::move(tag);
  return q;
}

// One practical question per category: FTP (150), web editor (31), picture
// simulation (141), a kind that awaits no window (21), browsing (7, its web
// server on the given port) and two answer-entry kinds (1025, 1030).
velmora::test::PaperDescription Paper(int webPort) {
  velmora::test::PaperDescription p;
  p.candidateId = "0001";
  p.categories = {
      {"FTP操作题", 4, 150, "", {Q("ftp question&&Z&&\r\nFTPQ&&W&&\r\nWORKPATH=root\r\nUSERNAME=exam\r\nPASSWORD=x\r\n"
                                 "ANONYMOUS=false\r\nLOGFILENAME=ftp.log\r\nHOSTCHANGE=127.0.0.1=>ftp.exam.test",
                                 "OP1")}},
      {"网页操作题", 4, 31, "", {Q("web page&&Z&&\r\nWEBQ", "OP2")}},
      {"模拟操作题", 4, 141, "", {Q("simulation&&Z&&\r\nSIMQ", "OP3")}},
      {"其他操作题", 4, 21, "", {Q("other&&Z&&\r\nWork 1", "OP4")}},
      {"浏览器操作题", 4, 7, "", {Q("browse&&Z&&\r\nIEQ&&T&&\r\nWORKPATH=www\r\nHOMEPAGE=index.htm\r\nPORT=" +
                                     std::to_string(webPort) + "\r\nEXTENDTIME=0\r\nLOGFILENAME=web.log&&P&&\r\nFAV=1",
                                 "OP5")}},
      {"答题纸题", 4, 1025, "", {Q("{\\rtf1 sheet one}&&Z&&\r\nA1", "OP6")}},
      {"答题纸题二", 4, 1030, "", {Q("{\\rtf1 sheet two}&&Z&&\r\nA2", "OP7")}},
  };
  p.folders = {"FTPQ/root", "WEBQ", "SIMQ", "Work 1", "IEQ/www", "A1", "A2"};
  p.files.push_back({"Temp.TTS", std::string(12, '\0')});
  return p;
}

class QuestionStartScreenTest : public velmora::test::ExamScreenSuite {
 protected:
  void SetUp() override {
    folder_ = root_->drive('D') / "KS";
    fsys::remove_all(folder_);
    std::string error;
    webPort_ = servers::testing::FreePort();
    ASSERT_TRUE(velmora::test::WritePaperFolder(Paper(webPort_), kKey, folder_, &error)) << error;
    std::strcpy(settings_.PaperFolder, "D:\\KS");
    std::memset(settings_.TestSets, '0', 30);
    std::strcpy(candidate_.ExamineeID, "0001");
    hosts_ = root_->root() / "hosts";
    velmora::test::WriteFile(hosts_, "127.0.0.1 localhost\n");
    SetHostsFilePath(hosts_);
    AppWindow() = {};
    platform::time::SetClock(&clock_);
  }
  void TearDown() override {
    screen_.reset();
    platform::time::SetClock(nullptr);
    win::SetBackend(nullptr);
    SetHostsFilePath({});
  }

  // The screen in exam mode with the given start mode; program is what the
  // kinds' programs are.
  void Open(char startMode, const std::string& program = "") {
    settings_.TestSets[3] = startMode;
    screen_ = std::make_unique<CExamScreenDlg>(&owner_);
    screen_->SetExamContext(settings_, candidate_, entry_, {});
    screen_->SetPaperKey(kKey);
    screen_->hooks.programForKind = [program](int, std::string* path) {
      *path = program;
      return !program.empty();
    };
    screen_->messageBox = [this](const std::string& text, int, int seconds) {
      messages_.emplace_back(text, seconds);
      return 1;
    };
    screen_->questionStartHooks.showWorkPanel = [this](CExamScreenDlg&, const CExamScreenDlg::WorkPanelRequest& r) {
      panels_.push_back(r);
    };
    screen_->questionStartHooks.closeQuestionApp = [this](const ExamQuestionItem& item) {
      closedKinds_.push_back(item.kind);
      win::Close(AppWindow().window);
    };
    ASSERT_TRUE(screen_->Create(422));
    screen_->questionEnv().ftpServer().SetControlPort(static_cast<uint16_t>(servers::testing::FreePort()));
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    messages_.clear();
  }
  void Select(int kind) {
    for (const ExamQuestionItem& q : screen_->questions()) {
      if (q.kind == kind) screen_->OnSelectQuestion(q.indexInGroup, q.groupIndex);
    }
    ASSERT_EQ(screen_->currentQuestion().kind, kind);
    messages_.clear();  // leaving a question writes its trace, which has no database here
  }
  void Start() {
    CHLBtnST* start = screen_->button(IDC_QUIZ_START);
    ASSERT_TRUE(start->isEnabled());
    start->click();
  }
  void Back() { platform::ui::MessageBus::Send(screen_->handle(), WM_EXAM_BACK_FROM_PANEL); }
  // A program for the kinds: an X11 client titled by the text of a file
  // (so that a test can change it), which writes its window id when shown.
  std::string WindowProgram() {
    title_ = root_->root() / "title.txt";
    ready_ = root_->root() / "ready.txt";
    const fsys::path script = root_->root() / "bin" / "app";
    velmora::test::WriteFile(script, "#!/bin/sh\nexec '" + (velmora::test::BinDir() / "x11_window_peer").string() +
                                         "' \"$(cat '" + title_.string() + "')\" AppFrame '" + ready_.string() + "'\n");
    fsys::permissions(script, fsys::perms::owner_all);
    return script.string();
  }
  // A display of the test's own for the programs and the window layer.
  void UseXvfb() {
    xvfb_ = std::make_unique<velmora::test::XvfbServer>(170, 30);
    ASSERT_TRUE(xvfb_->running());
    x11_ = std::make_unique<win::X11Backend>(xvfb_->display());
    win::SetBackend(x11_.get());
    setenv("DISPLAY", xvfb_->display().c_str(), 1);
  }
  // The folder of the paper a person opens on this machine (GBK), and the
  // messages that name it beside its drive path.
  std::string Local(const std::string& name) const {
    return platform::text::Utf8ToGbkLossy((folder_ / name).string());
  }
  std::string WithFolder(const std::string& message, const std::string& name) const {
    return message + "\r\n\r\n本题工作目录：" + Local(name) + "（D:\\KS\\" + name + "）";
  }
  std::string NotStarted(const std::string& name) const { return WithFolder(kMessageProgramNotStarted, name); }
  win::WindowId ReadyWindow() {
    if (!velmora::test::WaitFor([&] { return fsys::exists(ready_) && fsys::file_size(ready_) > 0; })) return 0;
    return std::stoull(velmora::test::ReadFile(ready_));
  }
  // What a start that showed no window left behind: the boxes it showed,
  // whether the display still runs, the programs still running.
  std::string StartState() const {
    std::string state = "boxes:";
    for (const auto& m : messages_) state += " \"" + m.first + "\"";
    state += xvfb_ && kill(xvfb_->pid(), 0) == 0 ? "; Xvfb runs" : "; Xvfb gone";
    state += "; running children: " + std::to_string(velmora::test::RunningChildren().size());
    return state;
  }

  int webPort_ = 0;
  fsys::path folder_, hosts_, title_, ready_;
  EnvRuleInfo settings_{};
  StudentInfoRecord candidate_{};
  EnvRuleEntry entry_{};
  QWidget owner_;
  std::unique_ptr<CExamScreenDlg> screen_;
  std::unique_ptr<velmora::test::XvfbServer> xvfb_;
  std::unique_ptr<win::X11Backend> x11_;
  std::vector<std::pair<std::string, int>> messages_;
  std::vector<CExamScreenDlg::WorkPanelRequest> panels_;
  std::vector<int> closedKinds_;
  // Virtual time; every wait first lets the started program show itself.
  velmora::test::SettledClock clock_{[this] { return ready_.empty() || fsys::exists(ready_); }};
};

TEST_F(QuestionStartScreenTest, UnderXvfbTheWindowIsFoundAndASearchThatGivesUpStopsTheServers) {
  if (!fsys::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "no Xvfb";
  ASSERT_NO_FATAL_FAILURE(UseXvfb());
  const std::string program = WindowProgram();
  velmora::test::WriteFile(title_, "ftp://ftp.exam.test/ - INTERNET EXPLORER");
  Open('2', program);
  Select(150);
  Start();
  const win::WindowId window = ReadyWindow();
  ASSERT_NE(window, 0u) << StartState();
  ASSERT_EQ(panels_.size(), 1u) << (messages_.empty() ? "" : messages_[0].first);
  EXPECT_EQ(panels_[0].appWindow, window) << "found by \"Internet Explorer\" in another case";
  EXPECT_EQ(panels_[0].workFolderText, "本题工作目录：" + Local("FTPQ")) << "the folder a person opens here";
  EXPECT_NE(panels_[0].questionRtf.find("ftp question"), std::string::npos);
  EXPECT_TRUE(screen_->isHidden());
  EXPECT_FALSE(screen_->workTime()) << "the work time restarts";
  EXPECT_TRUE(screen_->questionEnv().ftpServer().IsListening());
  EXPECT_NE(velmora::test::ReadFile(hosts_).find("127.0.0.1 FTP.EXAM.TEST\r\n"), std::string::npos);
  const uint64_t sleptBefore = clock_.slept();

  // "To Main": the application is closed, the server stopped, the screen back.
  Back();
  EXPECT_EQ(closedKinds_, std::vector<int>{150});
  EXPECT_FALSE(screen_->questionEnv().ftpServer().IsListening());
  EXPECT_FALSE(screen_->isHidden());
  EXPECT_EQ(clock_.slept() - sleptBefore, 500u);
  EXPECT_TRUE(velmora::test::WaitFor([&] { return win::Describe(window) == std::nullopt; })) << "the window closed";

  // Another start whose program shows no matching window: 61 waits of a
  // second, then the program and the FTP server go, the screen stays and
  // says where the question's folder is.
  fsys::remove(ready_);
  velmora::test::WriteFile(title_, "Some other program");
  const uint64_t sleptBeforeSearch = clock_.slept();
  Start();
  const win::WindowId other = ReadyWindow();
  EXPECT_NE(other, 0u) << StartState();
  EXPECT_EQ(clock_.slept() - sleptBeforeSearch, 61000u);
  EXPECT_EQ(panels_.size(), 1u);
  EXPECT_FALSE(screen_->isHidden());
  EXPECT_TRUE(screen_->isEnabled());
  EXPECT_FALSE(screen_->questionEnv().ftpServer().IsListening());
  EXPECT_EQ(messages_, (std::vector<std::pair<std::string, int>>{{NotStarted("FTPQ"), 10}})) << StartState();
  EXPECT_TRUE(velmora::test::WaitFor([&] { return win::Describe(other) == std::nullopt; })) << "the program ended";
}

TEST_F(QuestionStartScreenTest, UnderXvfbTheFolderOpenerShowsTheWorkFolder) {
  if (!fsys::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "no Xvfb";
  ASSERT_NO_FATAL_FAILURE(UseXvfb());
  // The opener records its arguments and shows a window titled by the
  // folder's name in upper case, as a file manager titles its window.
  ready_ = root_->root() / "ready.txt";
  const fsys::path args = root_->root() / "opener-args.txt";
  const fsys::path opener = root_->root() / "bin" / "opener";
  velmora::test::WriteFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + args.string() + "'\nexec '" +
                                       (velmora::test::BinDir() / "x11_window_peer").string() +
                                       "' \"$(basename \"$1\" | tr a-z A-Z) - Files\" FileManager '" + ready_.string() +
                                       "'\n");
  fsys::permissions(opener, fsys::perms::owner_all);
  reg::HKEY k = 0;
  ASSERT_EQ(reg::CreateKey(reg::HKEY_LOCAL_MACHINE, kClientSettingsKey, 0, reg::KEY_ALL_ACCESS, &k), reg::kOk);
  reg::SetString(k, "FolderOpener", opener.string());
  reg::CloseKey(k);
  Open('0');
  Select(21);
  Start();
  const win::WindowId window = ReadyWindow();
  ASSERT_NE(window, 0u);
  ASSERT_EQ(panels_.size(), 1u);
  EXPECT_EQ(panels_[0].appWindow, window);
  EXPECT_EQ(panels_[0].workFolderText, "本题工作目录：" + Local("Work 1"));
  const std::string got = velmora::test::ReadFile(args);
  EXPECT_TRUE(got == "1\n" + (folder_ / "Work 1").string() + "\n" || got == "1\n" + (folder_ / "Work 1").string() + "/\n")
      << got;
  Back();
  EXPECT_TRUE(velmora::test::WaitFor([&] { return win::Describe(window) == std::nullopt; }));
}

// Start mode '1' starts nothing, waits for nothing and shows the panel at
// once; the question's server still runs for the candidate.
TEST_F(QuestionStartScreenTest, StartModeOneShowsThePanelAtOnce) {
  win::Fake().Clear();
  win::SetBackend(&win::Fake());
  Open('1');
  Select(150);
  Start();
  ASSERT_EQ(panels_.size(), 1u);
  EXPECT_EQ(panels_[0].appWindow, 0u);
  EXPECT_EQ(clock_.slept(), 0u);
  EXPECT_TRUE(screen_->questionEnv().ftpServer().IsListening());
  Back();
  EXPECT_FALSE(screen_->questionEnv().ftpServer().IsListening());
}

TEST_F(QuestionStartScreenTest, BadInputStopsTheStartWithItsMessageAndLeavesNothingRunning) {
  win::Fake().Clear();
  win::SetBackend(&win::Fake());
  // A file of its own: the suite's folder holds the earlier tests' files.
  const fsys::path args = root_->root() / "bad-input-opener-args.txt";
  const fsys::path opener = root_->root() / "bin" / "opener";
  velmora::test::WriteFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + args.string() + "'\n");
  fsys::permissions(opener, fsys::perms::owner_all);
  reg::HKEY k = 0;
  ASSERT_EQ(reg::CreateKey(reg::HKEY_LOCAL_MACHINE, kClientSettingsKey, 0, reg::KEY_ALL_ACCESS, &k), reg::kOk);
  reg::SetString(k, "FolderOpener", opener.string());
  reg::CloseKey(k);
  using Message = std::pair<std::string, int>;

  // The web editor without its App Paths entry, on a machine without a
  // desktop web editor either.
  const std::string machinePath = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (root_->root() / "no-programs").c_str(), 1);
  Open('2', "C:\\Program Files\\Missing\\APP.EXE");
  Select(31);
  Start();
  EXPECT_EQ(messages_, (std::vector<Message>{{WithFolder(kMessageNoFrontPage, "WEBQ"), 10}}));
  settings_.TestSets[15] = '1';
  Open('2', "C:\\Program Files\\Missing\\APP.EXE");
  Select(31);
  Start();
  EXPECT_EQ(messages_, (std::vector<Message>{{WithFolder(kMessageNoDreamweaver, "WEBQ"), 10}}));
  // Its entry names a folder without the program: the path is taken, the
  // program cannot start.
  settings_.TestSets[15] = '0';
  ASSERT_EQ(reg::CreateKey(reg::HKEY_LOCAL_MACHINE,
                           std::string_view(kFrontPageAppPathsKey, sizeof kFrontPageAppPathsKey - 2), 0,
                           reg::KEY_ALL_ACCESS, &k),
            reg::kOk);
  reg::SetString(k, "Path", "C:\\Office\\");
  reg::CloseKey(k);
  Open('2', "C:\\Program Files\\Missing\\APP.EXE");
  Select(31);
  Start();
  EXPECT_STREQ(screen_->currentQuestion().programPath, "C:\\Office\\FRONTPG.EXE");
  EXPECT_EQ(messages_, (std::vector<Message>{{NotStarted("WEBQ"), 10}}));

  // A program that cannot start: the FTP server started for it goes again
  // at once, without a minute's wait.
  Open('2', "C:\\Program Files\\Missing\\APP.EXE");
  Select(150);
  Start();
  EXPECT_EQ(messages_, (std::vector<Message>{{NotStarted("FTPQ"), 10}}));
  EXPECT_FALSE(screen_->questionEnv().ftpServer().IsListening());
  EXPECT_EQ(clock_.slept(), 0u);

  // The FTP port is taken: the FTP message, nothing started.
  const int port = servers::testing::FreePort();
  const int holder = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sa.sin_port = htons(static_cast<uint16_t>(port));
  ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  ASSERT_EQ(listen(holder, 1), 0);
  Open('0');
  screen_->questionEnv().ftpServer().SetControlPort(static_cast<uint16_t>(port));
  Select(150);
  Start();
  close(holder);
  EXPECT_EQ(messages_, (std::vector<Message>{{kMessageFtpServer, 10}}));
  EXPECT_FALSE(fsys::exists(args)) << "the folder was not opened";

  // The work folder is not there: the opener is not started.
  fsys::remove_all(folder_ / "Work 1");
  Open('0');
  Select(21);
  Start();
  EXPECT_EQ(messages_, (std::vector<Message>{{kMessageNoWorkFolder, 10}}));
  EXPECT_FALSE(fsys::exists(args));
  EXPECT_TRUE(panels_.empty());
  EXPECT_EQ(clock_.slept(), 0u);
  EXPECT_TRUE(velmora::test::RunningChildren().empty());
  setenv("PATH", machinePath.c_str(), 1);
}

// The browsing question: its web server, then the browser preparation from
// its 'P' item; a preparation that fails leaves the web server running.
// Closing the screen stops every server and removes the hosts block.
TEST_F(QuestionStartScreenTest, BrowsingQuestionAndTheScreensClose) {
  win::Fake().Clear();
  win::SetBackend(&win::Fake());
  Open('1');
  std::vector<std::string> prepared;
  bool prepare = false;
  screen_->questionStartHooks.initBrowserQuestion = [&](const ExamQuestionItem& item, const std::string& p) {
    prepared.push_back(std::string(item.folderName) + "|" + p);
    return prepare;
  };
  EXPECT_TRUE(screen_->questionEnv().HasBrowserQuestion());
  Select(7);
  Start();
  EXPECT_EQ(prepared, std::vector<std::string>{"IEQ|FAV=1"});
  EXPECT_EQ(messages_, (std::vector<std::pair<std::string, int>>{{kMessageFavorites, 10}}));
  EXPECT_TRUE(panels_.empty());
  EXPECT_TRUE(screen_->questionEnv().webServerRunning());
  // Started again, the running web server refuses a second instance.
  messages_.clear();
  Start();
  EXPECT_EQ(messages_, (std::vector<std::pair<std::string, int>>{{kMessageWebServer, 10}}));
  screen_->questionEnv().StopAllServers();
  prepare = true;
  Start();
  ASSERT_EQ(panels_.size(), 1u);
  std::string page;
  ASSERT_EQ(velmora::test::Run({"curl", "-s", "--max-time", "20", "-o", "/dev/null", "-w", "%{http_code}",
                                "http://127.0.0.1:" + std::to_string(webPort_) + "/"},
                               &page),
            0);
  EXPECT_EQ(page, "404") << "served, though the page is not there";
  EXPECT_NE(velmora::test::ReadFile(hosts_).find("考试系统START"), std::string::npos);
  screen_->CloseExamScreen(0, false);
  EXPECT_FALSE(screen_->questionEnv().webServerRunning());
  EXPECT_EQ(velmora::test::ReadFile(hosts_), "127.0.0.1 localhost\n\r\n");
}

// The answer-entry kinds open their dialog through the hook: mode 1 for
// 1024 to 1026, 0 for 1027 to 1031, with the question's text.
TEST_F(QuestionStartScreenTest, AnswerEntryKindsOpenTheirDialog) {
  win::Fake().Clear();
  win::SetBackend(&win::Fake());
  Open('2');
  std::vector<std::string> opened;
  screen_->questionStartHooks.answerEntry = [&](CExamScreenDlg& s, const ExamQuestionItem& item, int mode,
                                                const std::string& rtf, int) {
    opened.push_back(std::to_string(item.kind) + " " + std::to_string(mode) + " " +
                     std::to_string(rtf.find("sheet") != std::string::npos) + " " + std::to_string(s.isHidden()));
  };
  Select(1025);
  Start();
  Select(1030);
  Start();
  EXPECT_EQ(opened, (std::vector<std::string>{"1025 1 1 1", "1030 0 1 1"}));
  EXPECT_TRUE(panels_.empty());
  EXPECT_EQ(clock_.slept(), 0u);
}

// The picture simulation runs from the question's SimRule.DAT, or not at
// all without one.
TEST_F(QuestionStartScreenTest, PictureSimulationNeedsItsRuleFile) {
  win::Fake().Clear();
  win::SetBackend(&win::Fake());
  Open('0');
  Select(141);
  EXPECT_FALSE(screen_->StartPictureSimulation());
  Start();
  EXPECT_TRUE(panels_.empty());
  velmora::test::WriteFile(folder_ / "SIMQ" / "SimRule.DAT", "");
  EXPECT_FALSE(screen_->StartPictureSimulation()) << "an empty rule file";
  // The network-settings simulation of Pontrax's own tests.
  velmora::test::WriteFile(folder_ / "SIMQ" / "SimRule.DAT",
                           platform::text::Utf8ToGbkLossy(velmora::test::ReadFile(
                               velmora::test::SourceDir() / "simulation/picture/testdata/network_settings.rule.txt")));
  const auto shown = [] {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) n += w->isVisible();
    return n;
  };
  const int before = shown();
  Start();
  ASSERT_EQ(panels_.size(), 1u);
  EXPECT_EQ(panels_[0].appWindow, 0u);
  EXPECT_EQ(panels_[0].workFolderText, "本题工作目录：" + Local("SIMQ"));
  EXPECT_TRUE(velmora::test::WaitFor([&] {
    QApplication::processEvents();
    return shown() == before;  // the screen went, the simulation came
  }));
  EXPECT_TRUE(screen_->isHidden());
  Back();
  EXPECT_FALSE(screen_->isHidden());
  EXPECT_EQ(shown(), before) << "the simulation closed, the screen back";
}

}  // namespace
}  // namespace velmora::examscreen
