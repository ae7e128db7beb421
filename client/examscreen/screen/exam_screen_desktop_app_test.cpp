// 开始答题 clicked through the X server on the exam screen, shown on its own
// 1024 x 768 Xvfb display, in the start mode that opens the question's
// program. With the real LibreOffice the set-up installs: an Excel question
// opens Calc on the question's own file, started in its work folder, and
// the screen takes Calc's window; the web question, with no FrontPage on
// the machine, opens Writer/Web, whose Save As lands in the work folder (a
// person's keys through XTest). With recorders in the programs' names
// (folders asked the freedesktop way, the handler of folders a recorder of
// the test's own XDG settings): what each program is given, in which
// folder; a program that shows no window in the wait is ended and the
// message names the folder a person opens on this machine, as do the
// messages when nothing can be started. Pictures: VELMORA_SHOT_DIR.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QTest>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>

#include "client/examscreen/screen/application_path.h"
#include "client/examscreen/screen/exam_screen_dlg.h"
#include "client/examscreen/screen/exam_screen_testing.h"
#include "client/examscreen/screen/question_apps.h"
#include "client/examscreen/screen/question_start.h"
#include "platform/fs/fs.h"
#include "platform/qt/qt_text.h"
#include "platform/text/text.h"
#include "platform/time/clock.h"
#include "platform/windows/windows.h"
#include "tests/fixtures/paper/paper_fixture.h"
#include "tests/testkit/office_fixture.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"
#include "tests/testkit/x_input.h"

namespace velmora::examscreen {
namespace {

static const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kXvfb);

namespace fsys = std::filesystem;

constexpr int kKey = 0x29;

class DesktopAppStartTest : public velmora::test::ExamScreenSuite {
 protected:
  void SetUp() override {
    folder_ = root_->drive('D') / "KS";
    fsys::remove_all(folder_);
    velmora::test::PaperDescription p;
    p.candidateId = "0001";
    p.categories = {{"Windows操作题", 4, 0, "", {{.text = "windows&&Z&&\r\nWIN1", .tag = "OP1"}}},
                    {"字处理题", 4, 2, "", {{.text = "word&&Z&&\r\nWORD1&&Y&&\r\n文档 1.docx", .tag = "OP2"}}},
                    {"Excel操作题", 4, 4, "", {{.text = "excel&&Z&&\r\nXLS1&&Y&&\r\n成绩.xlsx", .tag = "OP3"}}},
                    {"网页制作题", 4, 31, "", {{.text = "web&&Z&&\r\nWEB1", .tag = "OP4"}}},
                    {"Word操作题", 4, 3, "",
                     {{.text = "word&&D&&\r\n&0 OPENFILE answer.docx\r\n&&Z&&\r\nDOC2", .tag = "OP5"}}}};
    p.folders = {"WIN1", "WORD1", "XLS1", "WEB1", "DOC2"};
    p.files.push_back({"Temp.TTS", std::string(12, '\0')});
    std::string error;
    ASSERT_TRUE(velmora::test::WritePaperFolder(p, kKey, folder_, &error)) << error;
    velmora::test::WriteFile(*platform::fs::ToNative("D:\\KS\\WORD1\\文档 1.docx"), "doc");
    // An empty .xlsx: LibreOffice opens it as a new spreadsheet of that name.
    velmora::test::WriteFile(*platform::fs::ToNative("D:\\KS\\XLS1\\成绩.xlsx"), "");
    std::strcpy(settings_.PaperFolder, "D:\\KS");
    std::memset(settings_.TestSets, '0', 30);
    settings_.TestSets[3] = '2';  // start the question's program
    std::strcpy(candidate_.ExamineeID, "0001");

    // A desktop of each test's own: an opener started by an earlier test
    // that ends late cannot write into this one's.
    desk_ = root_->root() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    recorded_ = desk_ / "recorded.txt";
    // The recorder writes what it was given, then the folder it runs in
    // and its HOME.
    const fsys::path recorder = desk_ / "bin" / "recorder";
    velmora::test::WriteFile(recorder, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" \"cwd=$(pwd)\" \"home=$HOME\" > '" +
                                           recorded_.string() + ".tmp'\n"
                                           "mv '" + recorded_.string() + ".tmp' '" + recorded_.string() + "'\n");
    fsys::permissions(recorder, fsys::perms::owner_all);
    velmora::test::WriteFile(desk_ / "data" / "applications" / "recorder.desktop",
                             "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + recorder.string() +
                                 " %f\nMimeType=inode/directory;\n");
    velmora::test::WriteFile(desk_ / "config" / "mimeapps.list", "[Default Applications]\ninode/directory=recorder.desktop\n");
    fsys::create_directories(desk_ / "home");
    saved_ = {{"HOME", Get("HOME")}, {"XDG_CONFIG_HOME", Get("XDG_CONFIG_HOME")}, {"XDG_DATA_HOME", Get("XDG_DATA_HOME")},
              {"XDG_DATA_DIRS", Get("XDG_DATA_DIRS")}, {"XDG_CACHE_HOME", Get("XDG_CACHE_HOME")},
              {"XDG_CURRENT_DESKTOP", Get("XDG_CURRENT_DESKTOP")}, {"PATH", Get("PATH")}};
    setenv("HOME", (desk_ / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (desk_ / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (desk_ / "data").c_str(), 1);
    setenv("XDG_DATA_DIRS", (desk_ / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (desk_ / "cache").c_str(), 1);
    unsetenv("XDG_CURRENT_DESKTOP");
    // LibreOffice's name leads to the recorder.
    fsys::create_directories(desk_ / "office");
    fsys::create_symlink(recorder, desk_ / "office" / "libreoffice");
    setenv("PATH", ((desk_ / "office").string() + ":" + saved_.back().second).c_str(), 1);
    platform::time::SetClock(&clock_);
  }
  void TearDown() override {
    screen_.reset();
    EndStandIns();  // with the profiles made for them
    platform::time::SetClock(nullptr);
    for (const auto& [name, value] : saved_) {
      if (value.empty()) unsetenv(name.c_str());
      else setenv(name.c_str(), value.c_str(), 1);
    }
    // The LibreOffice a test started ends with its process group.
    for (pid_t group : officeGroups_) kill(-group, SIGKILL);
    // Those that were this process's children are reaped here: a zombie
    // still counts as a member of its group.
    for (pid_t group : officeGroups_)
      velmora::test::WaitFor([group] {
        while (waitpid(-group, nullptr, WNOHANG) > 0) {
        }
        return kill(-group, 0) != 0;
      });
  }
  static std::string Get(const char* name) { return std::getenv(name) ? std::getenv(name) : ""; }

  // The machine's own LibreOffice, with a profile of the test's own that
  // shows no tip at its start, and the real clock for the window search.
  void UseRealLibreOffice() {
    setenv("PATH", saved_.back().second.c_str(), 1);
    velmora::test::WriteLibreOfficeProfileWithoutTips(desk_ / "config");
    platform::time::SetClock(nullptr);
  }

  // The screen, shown, with the kinds' programs looked up as the client
  // does; the question of the kind selected.
  void OpenAt(int kind) {
    screen_ = std::make_unique<CExamScreenDlg>(&owner_);
    screen_->SetExamContext(settings_, candidate_, entry_, {});
    screen_->SetPaperKey(kKey);
    screen_->hooks.programForKind = [](int k, std::string* path) { return GetApplicationPath(k, path); };
    screen_->messageBox = [this](const std::string& text, int, int) {
      messages_.push_back(text);
      return 1;
    };
    ASSERT_TRUE(screen_->Create(422));
    screen_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen_.get()));
    // Selected as the other screen tests do; a selection the screen posted
    // while opening is handled first, so that it cannot replace this one.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    for (const ExamQuestionItem& q : screen_->questions())
      if (q.kind == kind) screen_->OnSelectQuestion(q.indexInGroup, q.groupIndex);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(screen_->currentQuestion().kind, kind);
    messages_.clear();
    AppWindow() = {};
  }
  // Clicks 开始答题 and waits until the start has ended (the screen takes
  // input again).
  void Click开始答题() {
    QWidget* start = screen_->button(IDC_QUIZ_START);
    ASSERT_TRUE(start->isVisible() && start->isEnabled());
    const size_t before = messages_.size();
    ASSERT_TRUE(velmora::test::ClickAt(start->mapToGlobal(start->rect().center())));
    velmora::test::PumpUntil([&] { return screen_->isEnabled() && (AppWindow().found || messages_.size() > before); });
  }
  // Clicks 开始答题; what the started program was given (argv[0]'s name,
  // then its arguments, its folder and HOME), once it has run.
  std::vector<std::string> ClickStart() {
    Click开始答题();
    std::vector<std::string> lines;
    if (!fsys::exists(recorded_)) return lines;
    std::istringstream text(velmora::test::ReadFile(recorded_));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    if (!lines.empty()) lines[0] = fsys::path(lines[0]).filename().string();
    return lines;
  }
  static std::string Native(const std::string& path) { return platform::fs::ToNative(path)->string(); }

  // The messages that said the program could not start.
  int NotStarted() const {
    return static_cast<int>(std::count_if(messages_.begin(), messages_.end(), [](const std::string& m) {
      return m.rfind(kMessageProgramNotStarted, 0) == 0;
    }));
  }
  // The message a person gets for the folder: this machine's path, the
  // drive path beside it.
  static std::string FolderLine(const std::string& drivePath) {
    return "本题工作目录：" + platform::text::Utf8ToGbkLossy(Native(drivePath)) + "（" + drivePath + "）";
  }

  // The top-level window whose title holds text (GBK), as the X server
  // lists it; 0 when none.
  static platform::windows::WindowId WindowTitled(const std::string& text) {
    for (const platform::windows::WindowInfo& w : platform::windows::List())
      if (w.title.find(text) != std::string::npos) return w.id;
    return 0;
  }
  // The process that shows the window (its _NET_WM_PID), remembered so that
  // its group ends with the test.
  pid_t OwnerOf(platform::windows::WindowId window) {
    std::string out;
    if (!velmora::test::Xdo({"getwindowpid", std::to_string(window)}, &out)) return 0;
    const pid_t pid = std::atoi(out.c_str());
    if (pid > 0) officeGroups_.push_back(getpgid(pid));
    return pid;
  }

  fsys::path folder_, recorded_, desk_;
  std::vector<std::pair<std::string, std::string>> saved_;
  std::vector<pid_t> officeGroups_;
  EnvRuleInfo settings_{};
  StudentInfoRecord candidate_{};
  EnvRuleEntry entry_{};
  QWidget owner_;
  std::unique_ptr<CExamScreenDlg> screen_;
  std::vector<std::string> messages_;
  // Virtual time for the window search, which starts once the program has run.
  // A test of a program that ends also waits for its end (its pid is what
  // it records).
  bool awaitEnd_ = false;
  velmora::test::SettledClock clock_{[this] {
    if (recorded_.empty()) return true;
    if (!fsys::exists(recorded_)) return false;
    if (!awaitEnd_) return true;
    const pid_t pid = std::atoi(velmora::test::ReadFile(recorded_).c_str());
    const std::vector<pid_t> running = velmora::test::RunningChildren();
    return std::find(running.begin(), running.end(), pid) == running.end();
  }};
};

TEST_F(DesktopAppStartTest, AnExcelQuestionOpensCalcOnItsOwnFileInItsWorkFolder) {
  UseRealLibreOffice();
  ASSERT_NO_FATAL_FAILURE(OpenAt(4));
  velmora::test::SaveScreen("exam_screen_excel_question");
  ASSERT_NO_FATAL_FAILURE(Click开始答题());
  EXPECT_TRUE(messages_.empty()) << messages_.front();
  ASSERT_TRUE(AppWindow().found);
  // The window the screen found is Calc's, on the question's file.
  const platform::windows::WindowId calc = WindowTitled("成绩.xlsx - LibreOffice Calc");
  ASSERT_NE(calc, 0u);
  EXPECT_EQ(AppWindow().window, calc);
  const pid_t office = OwnerOf(calc);
  ASSERT_GT(office, 0);
  std::error_code ec;
  EXPECT_EQ(fsys::read_symlink("/proc/" + std::to_string(office) + "/cwd", ec), folder_ / "XLS1");
  velmora::test::SaveScreen("exam_screen_excel_calc");
}

// LibreOffice keeps its profile neither among the answers nor in the
// person's own folders (a new account has none yet), and leaves no lock
// file beside the document.
TEST_F(DesktopAppStartTest, LibreOfficeKeepsItsProfileOutOfTheWorkFolderAndThePersonsFolders) {
  UseRealLibreOffice();
  const fsys::path fresh = desk_ / "new-account";
  setenv("XDG_CONFIG_HOME", (fresh / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (fresh / "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (fresh / "cache").c_str(), 1);
  ASSERT_NO_FATAL_FAILURE(OpenAt(4));
  ASSERT_NO_FATAL_FAILURE(Click开始答题());
  EXPECT_TRUE(messages_.empty()) << messages_.front();
  const platform::windows::WindowId calc = WindowTitled("成绩.xlsx - LibreOffice Calc");
  ASSERT_NE(calc, 0u);
  ASSERT_GT(OwnerOf(calc), 0);
  std::vector<std::string> names;
  for (const fsys::directory_entry& e : fsys::directory_iterator(folder_ / "XLS1"))
    names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{fsys::path(Native("D:\\KS\\XLS1\\成绩.xlsx")).filename().string()});
  for (const fsys::path& folder : {fresh, desk_ / "home"})
    for (const fsys::directory_entry& e : fsys::recursive_directory_iterator(folder))
      EXPECT_NE(e.path().filename(), "libreoffice") << "a LibreOffice profile in the person's folders: " << e.path();
}

TEST_F(DesktopAppStartTest, TheWebQuestionOpensWriterWebWhoseSaveLandsInTheWorkFolder) {
  UseRealLibreOffice();
  ASSERT_NO_FATAL_FAILURE(OpenAt(31));
  ASSERT_NO_FATAL_FAILURE(Click开始答题());
  EXPECT_TRUE(messages_.empty()) << messages_.front();
  const platform::windows::WindowId web = WindowTitled("LibreOffice Writer/Web");
  ASSERT_NE(web, 0u);
  EXPECT_EQ(AppWindow().window, web);
  ASSERT_GT(OwnerOf(web), 0);
  // The person types a line, asks for Save As and gives a name only.
  ASSERT_TRUE(velmora::test::Xdo({"windowfocus", "--sync", std::to_string(web)}));
  ASSERT_TRUE(velmora::test::Xdo({"type", "--delay", "20", "Velmora"}));
  ASSERT_TRUE(velmora::test::PressKeys("ctrl+shift+s"));
  platform::windows::WindowId dialog = 0;
  ASSERT_TRUE(velmora::test::WaitFor([&] { return (dialog = WindowTitled("Save")) != 0; }));
  velmora::test::SaveScreen("exam_screen_web_save_as");
  ASSERT_TRUE(velmora::test::Xdo({"windowfocus", "--sync", std::to_string(dialog)}));
  ASSERT_TRUE(velmora::test::PressKeys("ctrl+a"));  // the name offered goes
  // The name the question gives, with its extension, stays as typed.
  ASSERT_TRUE(velmora::test::Xdo({"type", "--delay", "20", "index.htm"}));
  ASSERT_TRUE(velmora::test::PressKeys("Return"));
  EXPECT_TRUE(velmora::test::WaitFor([&] { return fsys::exists(folder_ / "WEB1" / "index.htm"); }))
      << "saved where the dialog began, by the name typed";
  EXPECT_NE(velmora::test::ReadFile(folder_ / "WEB1" / "index.htm").find("Velmora"), std::string::npos);
  // Back from the question: Writer/Web ends, and the lock file it kept
  // beside the page goes with it.
  screen_->CloseQuestionApp(screen_->currentQuestion());
  std::vector<std::string> names;
  for (const fsys::directory_entry& e : fsys::directory_iterator(folder_ / "WEB1"))
    names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"index.htm"});
  EXPECT_TRUE(fsys::is_empty(desk_ / "home")) << "nothing of LibreOffice's in the person's home";
  velmora::test::SaveScreen("exam_screen_web_saved");
}

// A question without a document of its own whose answer file the person
// has saved: 开始答题 opens that file, not a new document.
TEST_F(DesktopAppStartTest, AQuestionWhoseAnswerFileExistsOpensIt) {
  UseRealLibreOffice();
  const fsys::path made = desk_ / "made";
  velmora::test::WriteFile(made / "answer.txt", "Velmora\n");
  ASSERT_EQ(velmora::test::ConvertWithLibreOffice(made / "answer.txt", "docx", made), 0);
  fsys::copy_file(made / "answer.docx", folder_ / "DOC2" / "answer.docx");
  ASSERT_NO_FATAL_FAILURE(OpenAt(3));
  ASSERT_NO_FATAL_FAILURE(Click开始答题());
  EXPECT_TRUE(messages_.empty()) << messages_.front();
  const platform::windows::WindowId writer = WindowTitled("answer.docx - LibreOffice Writer");
  ASSERT_NE(writer, 0u) << "the saved answer was not opened";
  EXPECT_EQ(AppWindow().window, writer);
  ASSERT_GT(OwnerOf(writer), 0);
}

// The LibreOffice a question started, and its profile, end wherever the
// Windows program it stands for is ended: coming back from the question,
// the twenty applications' end (after a marking), the screen's close.
TEST_F(DesktopAppStartTest, TheStartedLibreOfficeEndsWithItsGroupWhereverItsProgramIsEnded) {
  UseRealLibreOffice();
  const std::function<void(CExamScreenDlg&)> ends[] = {
      [](CExamScreenDlg& s) { s.CloseQuestionApp(s.currentQuestion()); },
      [](CExamScreenDlg&) { CExamScreenDlg::CloseQuestionApps(); },
      [](CExamScreenDlg& s) { s.CloseExamScreen(0, false); }};
  for (size_t way = 0; way < std::size(ends); ++way) {
    SCOPED_TRACE(way);
    const auto since = fsys::file_time_type::clock::now() - std::chrono::seconds(2);
    ASSERT_NO_FATAL_FAILURE(OpenAt(4));
    ASSERT_NO_FATAL_FAILURE(Click开始答题());
    const platform::windows::WindowId calc = WindowTitled("成绩.xlsx - LibreOffice Calc");
    ASSERT_NE(calc, 0u);
    const pid_t office = OwnerOf(calc);
    ASSERT_GT(office, 0);
    const pid_t group = getpgid(office);
    // The profile it runs on, from its command line.
    const fsys::path profile = velmora::test::OfficeProfileOf(office);
    ASSERT_TRUE(fsys::is_directory(profile)) << profile;
    const fsys::path pipe = velmora::test::OfficePipeOf(profile);
    ASSERT_TRUE(velmora::test::WaitFor([&] { return fsys::exists(pipe); })) << pipe;
    ends[way](*screen_);
    EXPECT_TRUE(velmora::test::WaitFor([&] {
      while (waitpid(-group, nullptr, WNOHANG) > 0) {
      }
      return kill(-group, 0) != 0;
    })) << "LibreOffice runs on";
    EXPECT_FALSE(fsys::exists(profile)) << "its profile stays";
    // Nothing else of it in /tmp either: its pipe, its temporary files.
    EXPECT_FALSE(fsys::exists(pipe)) << "its pipe stays";
    EXPECT_EQ(velmora::test::OfficeTempFilesOf(office, since), std::vector<fsys::path>());
    EXPECT_EQ(WindowTitled("LibreOffice Calc"), 0u);
  }
}

// A PowerPoint question's Impress shows its new presentation with no
// "Select a Template" box over it (and over the work panel).
TEST_F(DesktopAppStartTest, ImpressOpensItsPresentationWithoutTheTemplateBox) {
  UseRealLibreOffice();
  std::optional<platform::process::Process> impress = StartQuestionProgram("POWERPNT.EXE", "", "D:\\KS\\WIN1");
  ASSERT_TRUE(impress);
  officeGroups_.push_back(impress->pid());
  // A first start on a loaded machine takes its time.
  EXPECT_TRUE(velmora::test::WaitFor([&] { return WindowTitled("LibreOffice Impress") != 0; }, 180000))
      << "Impress showed no window";
  // The box comes with the new presentation, if at all.
  EXPECT_FALSE(velmora::test::WaitFor([&] { return WindowTitled("Select a Template") != 0; }, 10000))
      << "the Select a Template box covers the presentation";
  velmora::test::SaveScreen("impress_without_template_box");
  EndApplications({"POWERPNT.EXE"});
}

TEST_F(DesktopAppStartTest, AWindowsOperationOpensItsWorkFolderInTheDesktopsFileManager) {
  ASSERT_NO_FATAL_FAILURE(OpenAt(0));
  velmora::test::SaveScreen("exam_screen_windows_question");
  const std::vector<std::string> got = ClickStart();
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[0], "recorder");
  EXPECT_EQ(got[1], (folder_ / "WIN1").string());
  // The recorder shows no window: the person learns where the folder is.
  EXPECT_EQ(messages_, std::vector<std::string>{std::string(kMessageProgramNotStarted) + "\r\n\r\n" + FolderLine("D:\\KS\\WIN1")});
}

// Each start on a profile of its own, made for it outside the work folder:
// nothing of another question's LibreOffice (its last folder, its running
// process) comes into this one; HOME stays the person's.
TEST_F(DesktopAppStartTest, OfficeQuestionsStartTheirLibreOfficeModuleInTheWorkFolderOnAProfileOfTheirOwn) {
  const struct {
    int kind;
    std::vector<std::string> arguments;
    std::string folder;
  } rows[] = {{2, {"--norestore", "--writer", Native("D:\\KS\\WORD1\\文档 1.docx")}, "D:\\KS\\WORD1"},
              {4, {"--norestore", "--calc", Native("D:\\KS\\XLS1\\成绩.xlsx")}, "D:\\KS\\XLS1"},
              {4, {"--norestore", "--calc", Native("D:\\KS\\XLS1\\成绩.xlsx")}, "D:\\KS\\XLS1"},
              {31, {"--norestore", "--web"}, "D:\\KS\\WEB1"}};
  std::vector<std::string> profiles;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.kind);
    fsys::remove(recorded_);
    ASSERT_NO_FATAL_FAILURE(OpenAt(row.kind));
    std::vector<std::string> got = ClickStart();
    ASSERT_GE(got.size(), 2u);
    const std::string prefix = "-env:UserInstallation=file://";
    ASSERT_EQ(got[1].rfind(prefix, 0), 0u) << got[1];
    const fsys::path profile = got[1].substr(prefix.size());
    EXPECT_TRUE(fsys::exists(profile / "user" / "registrymodifications.xcu")) << profile;
    EXPECT_NE(profile.string().rfind(folder_.string(), 0), 0u) << "the profile is among the answers";
    EXPECT_EQ(std::count(profiles.begin(), profiles.end(), profile.string()), 0) << "a profile used twice";
    profiles.push_back(profile.string());
    std::vector<std::string> want = {"libreoffice", got[1]};
    want.insert(want.end(), row.arguments.begin(), row.arguments.end());
    want.push_back("cwd=" + Native(row.folder));
    want.push_back("home=" + (desk_ / "home").string());
    EXPECT_EQ(got, want);
    // No window came: the message names the folder.
    EXPECT_EQ(messages_, std::vector<std::string>{std::string(kMessageProgramNotStarted) + "\r\n\r\n" + FolderLine(row.folder)});
  }
}

TEST_F(DesktopAppStartTest, AProgramThatShowsNoWindowIsEndedAndTheMessageNamesTheFolder) {
  // A LibreOffice without a desktop front end: it runs on and shows nothing.
  const fsys::path pidFile = desk_ / "office.pid";
  const fsys::path silent = desk_ / "bin" / "silent";
  velmora::test::WriteFile(silent, "#!/bin/sh\necho $$ > '" + pidFile.string() + ".tmp'\nmv '" + pidFile.string() +
                                       ".tmp' '" + pidFile.string() + "'\nexec sleep 600\n");
  fsys::permissions(silent, fsys::perms::owner_all);
  fsys::remove(desk_ / "office" / "libreoffice");
  fsys::create_symlink(silent, desk_ / "office" / "libreoffice");
  recorded_ = pidFile;  // the search's virtual time starts once it runs
  ASSERT_NO_FATAL_FAILURE(OpenAt(4));
  const uint64_t before = clock_.slept();
  ASSERT_NO_FATAL_FAILURE(Click开始答题());
  EXPECT_EQ(clock_.slept() - before, 61000u) << "the whole wait, then no more";
  ASSERT_TRUE(fsys::exists(pidFile));
  const pid_t pid = std::stoi(velmora::test::ReadFile(pidFile));
  EXPECT_EQ(messages_, std::vector<std::string>{std::string(kMessageProgramNotStarted) + "\r\n\r\n" + FolderLine("D:\\KS\\XLS1")});
  velmora::test::SaveScreen("exam_screen_no_window");
  EXPECT_TRUE(velmora::test::WaitFor([&] {
    const std::vector<pid_t> running = velmora::test::RunningChildren();
    return std::find(running.begin(), running.end(), pid) == running.end();
  })) << "the invisible program is not left running";
  EXPECT_FALSE(screen_->isHidden());
  EXPECT_TRUE(screen_->isEnabled());
}

TEST_F(DesktopAppStartTest, AProgramThatFailsEndsTheWaitAtOnce) {
  const fsys::path failing = desk_ / "bin" / "failing";
  velmora::test::WriteFile(failing, "#!/bin/sh\necho $$ > '" + recorded_.string() + ".tmp'\nmv '" + recorded_.string() + ".tmp' '" +
                                        recorded_.string() + "'\nexit 3\n");
  fsys::permissions(failing, fsys::perms::owner_all);
  fsys::remove(desk_ / "office" / "libreoffice");
  fsys::create_symlink(failing, desk_ / "office" / "libreoffice");
  ASSERT_NO_FATAL_FAILURE(OpenAt(2));
  awaitEnd_ = true;
  const uint64_t before = clock_.slept();
  ASSERT_NO_FATAL_FAILURE(Click开始答题());
  EXPECT_LT(clock_.slept() - before, 61000u) << "no minute's wait for a program that has failed";
  EXPECT_EQ(messages_, std::vector<std::string>{std::string(kMessageProgramNotStarted) + "\r\n\r\n" + FolderLine("D:\\KS\\WORD1")});
}

TEST_F(DesktopAppStartTest, WithoutAnyStandInTheMessagesNameTheFolder) {
  setenv("PATH", (root_->root() / "no-programs").c_str(), 1);
  ASSERT_NO_FATAL_FAILURE(OpenAt(0));
  ClickStart();
  EXPECT_EQ(messages_, std::vector<std::string>{std::string(kMessageProgramNotStarted) + "\r\n\r\n" + FolderLine("D:\\KS\\WIN1")});
  ASSERT_NO_FATAL_FAILURE(OpenAt(31));
  ClickStart();
  EXPECT_EQ(messages_, std::vector<std::string>{std::string(kMessageNoFrontPage) + "\r\n\r\n" + FolderLine("D:\\KS\\WEB1")});
  EXPECT_FALSE(fsys::exists(recorded_));
}

TEST_F(DesktopAppStartTest, TheScreenShowsTheFolderAPersonOpensHere) {
  ASSERT_NO_FATAL_FAILURE(OpenAt(4));
  EXPECT_EQ(screen_->text(IDC_ANSWER_TEXT)->Text(), FolderLine("D:\\KS\\XLS1"));
  velmora::test::SaveScreen("exam_screen_folder_label");
}

// A path too long for the line beside its drive path: this machine's path
// alone, whole; one too long even alone: its start and its last folders.
// Never a line cut off at the edge.
TEST_F(DesktopAppStartTest, ALongFolderIsShownWithoutItsDrivePathAndAPathLongerStillKeepsItsEnds) {
  const struct {
    std::string paper;
    bool fitsAlone;  // this machine's path alone fits the line
  } cases[] = {{"D:\\KS\\信息技术学业水平考试练习\\考生文件夹", true},
               {"D:\\KS\\二零二六年信息技术学业水平考试练习\\第一场\\第二组\\考生文件夹", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.paper);
    std::string error;
    velmora::test::PaperDescription p;
    p.candidateId = "0001";
    p.categories = {{"Excel操作题", 4, 4, "", {{.text = "excel&&Z&&\r\nXLS1", .tag = "OP3"}}}};
    p.folders = {"XLS1"};
    p.files.push_back({"Temp.TTS", std::string(12, '\0')});
    ASSERT_TRUE(velmora::test::WritePaperFolder(p, kKey, *platform::fs::ToNative(c.paper), &error)) << error;
    std::strcpy(settings_.PaperFolder, c.paper.c_str());
    ASSERT_NO_FATAL_FAILURE(OpenAt(4));
    const std::string folder = c.paper + "\\XLS1";
    const std::string alone = "本题工作目录：" + platform::text::Utf8ToGbkLossy(Native(folder));
    auto* line = screen_->text(IDC_ANSWER_TEXT);
    const QFontMetrics metrics(line->font());
    const auto width = [&](const std::string& gbk) { return metrics.horizontalAdvance(platform::ui::FromGbk(gbk)); };
    const int room = line->contentsRect().width();
    ASSERT_GT(width(FolderLine(folder)), room) << "the case needs a path too long for both";
    ASSERT_EQ(width(alone) < room, c.fitsAlone);
    const std::string shown = line->Text();
    EXPECT_LE(width(shown), room);
    if (c.fitsAlone) {
      EXPECT_EQ(shown, alone);
    } else {
      EXPECT_EQ(shown.rfind("本题工作目录：/", 0), 0u) << shown;
      const std::string end = "考生文件夹/XLS1";
      ASSERT_GT(shown.size(), end.size());
      EXPECT_EQ(shown.substr(shown.size() - end.size()), end) << shown;
    }
    velmora::test::SaveScreen(c.fitsAlone ? "exam_screen_long_folder_label" : "exam_screen_longer_folder_label");
  }
}

}  // namespace
}  // namespace velmora::examscreen
