// Ending the question applications: stand-ins (copies of sleep under the
// applications' names) of this user are ended, one of another user and
// programs off the list keep running; the kind table of CloseQuestionApp
// and the found window it closes (fake desktop). The process states are
// read back with ps, independently of the process layer.
#include "client/examscreen/screen/question_apps.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>

#include <deque>
#include <filesystem>

#include "client/examscreen/screen/exam_screen_dlg.h"
#include "platform/process/process.h"
#include "platform/windows/windows.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"

namespace velmora::examscreen {
namespace {

static const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);
namespace fsys = std::filesystem;
using platform::process::Process;

// Copies of sleep under application names, in a folder every user may
// enter; whatever is still running at the end is ended.
class StandIns {
 public:
  StandIns() {
    char tmpl[] = "/tmp/velmora-apps-XXXXXX";
    folder_ = mkdtemp(tmpl);
    chmod(folder_.c_str(), 0755);
  }
  ~StandIns() {
    for (Process& p : started_) {
      ::kill(p.pid(), SIGKILL);
      p.Wait(5000);
    }
    std::error_code ec;
    fsys::remove_all(folder_, ec);
  }
  std::string Make(const std::string& name) {
    const fsys::path path = folder_ / name;
    if (!fsys::exists(path)) fsys::copy_file("/bin/sleep", path);
    return path.string();
  }
  // Started as this user, or through setpriv as another.
  Process& Start(const std::string& name, uid_t uid = getuid()) {
    std::vector<std::string> argv = {Make(name), "600"};
    if (uid != getuid()) {
      argv.insert(argv.begin(), {"setpriv", "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(uid),
                                 "--clear-groups"});
    }
    auto p = platform::process::Start(argv);
    EXPECT_TRUE(p.has_value()) << name;
    started_.push_back(p.value_or(Process()));
    // Matched by name only once it runs the stand-in (setpriv execs it).
    const pid_t pid = started_.back().pid();
    EXPECT_TRUE(velmora::test::WaitFor([&] {
      for (const auto& info : platform::process::List())
        if (info.pid == pid) return info.exeName == name && info.uid == uid;
      return false;
    })) << name;
    return started_.back();
  }

 private:
  fsys::path folder_;
  std::deque<Process> started_;
};

// ps's view: is the process still there and not a zombie?
bool Running(const Process& p) {
  std::string out;
  velmora::test::Run({"ps", "-o", "stat=", "-p", std::to_string(p.pid())}, &out);
  return !out.empty() && out[0] != 'Z';
}
bool Ended(Process& p) { return p.Wait(velmora::test::kEventWaitMs) == platform::process::kWaitObject0; }

TEST(QuestionAppsTest, TablesAsTheScreenEndsThem) {
  const auto& all = QuestionApplications();
  ASSERT_EQ(all.size(), 20u);
  EXPECT_EQ(all.front(), "HLDEMO.EXE");
  EXPECT_EQ(all.back(), "NTVDM.EXE");
  const struct {
    int kind;
    std::vector<std::string_view> names;
  } rows[] = {{2, {"WINWORD.EXE"}}, {3, {"WINWORD.EXE"}}, {10, {"flash.exe", "CS5.5ServiceManager.exe"}},
              {31, {"FRONTPG.EXE", "Dreamweaver.exe"}}, {129, {"Premiere.exe"}}, {130, {"Photoshop.exe"}},
              {140, {"NTVDM.EXE"}}, {7, {}}, {1, {}}, {21, {}}, {141, {}}, {150, {}}, {151, {}}};
  for (const auto& row : rows) EXPECT_EQ(QuestionApplicationsOfKind(row.kind), row.names) << row.kind;
}

TEST(QuestionAppsTest, CloseQuestionAppsEndsThisUsersApplicationsOnly) {
  StandIns apps;
  Process& first = apps.Start("notepad.exe");
  Process& second = apps.Start("notepad.exe");
  Process& excel = apps.Start("excel.exe");  // case does not matter
  Process& other = apps.Start("velmora-unlisted");
  EXPECT_TRUE(CExamScreenDlg::CloseQuestionApps());
  EXPECT_TRUE(Ended(first));
  EXPECT_TRUE(Ended(second));
  EXPECT_TRUE(Ended(excel));
  EXPECT_TRUE(Running(other));
}

TEST(QuestionAppsTest, AnotherUsersApplicationKeepsRunning) {
  if (getuid() != 0) GTEST_SKIP() << "starting a process as user nobody needs root";
  StandIns apps;
  Process& mine = apps.Start("WINWORD.EXE");
  Process& nobodys = apps.Start("WINWORD.EXE", 65534);
  EXPECT_TRUE(CExamScreenDlg::KillProcessByName("winword.exe"));
  EXPECT_TRUE(Ended(mine));
  EXPECT_TRUE(Running(nobodys));
  EXPECT_TRUE(CExamScreenDlg::CloseQuestionApps());
  EXPECT_TRUE(Running(nobodys));
}

TEST(QuestionAppsTest, CloseQuestionAppEndsTheKindAndClosesTheFoundWindow) {
  platform::windows::Backend* previous = platform::windows::SetBackend(&platform::windows::Fake());
  platform::windows::Fake().Clear();
  StandIns apps;
  Process& flash = apps.Start("flash.exe");
  Process& manager = apps.Start("CS5.5ServiceManager.exe");
  Process& word = apps.Start("WINWORD.EXE");
  CExamScreenDlg screen;
  platform::windows::WindowId window = platform::windows::Fake().Add("Macromedia Flash");
  screen.commandHooks.foundWindow = [&] { return window; };
  ExamQuestionItem item{};
  item.categoryType = 4;
  item.kind = 10;
  EXPECT_TRUE(screen.CloseQuestionApp(item));
  EXPECT_TRUE(Ended(flash));
  EXPECT_TRUE(Ended(manager));
  EXPECT_TRUE(Running(word));
  EXPECT_FALSE(platform::windows::Fake().Get(window).has_value());

  // A browser question ends nothing and still closes its window.
  window = platform::windows::Fake().Add("Internet Explorer");
  item.kind = 7;
  EXPECT_TRUE(screen.CloseQuestionApp(item));
  EXPECT_FALSE(platform::windows::Fake().Get(window).has_value());
  EXPECT_TRUE(Running(word));
  // A window that is gone is not asked again.
  const size_t calls = platform::windows::Fake().calls().size();
  EXPECT_TRUE(screen.CloseQuestionApp(item));
  EXPECT_EQ(platform::windows::Fake().calls().size(), calls);
  platform::windows::SetBackend(previous);
}

}  // namespace
}  // namespace velmora::examscreen
