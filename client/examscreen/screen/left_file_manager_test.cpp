// The file manager of a killed Velmora. On a 1024 x 768 Xvfb display under
// openbox, with the runtime folder a session gives every program of the
// user, two processes standing for Velmora (question_owner_testpeer) each
// open a Windows-operation question's folder as the question start does
// (StartQuestionProgram("explorer", folder): the real pcmanfm through
// xdg-open), and the person opens a folder of their own with pcmanfm in
// between. Each window belongs to a pcmanfm carrying its own owner's entry,
// or none for the person's. One Velmora is ended (SIGTERM, or SIGKILL): its
// pcmanfm lives on, adopted by init. What the next start does
// (EndLeftQuestionPrograms) ends that pcmanfm and removes the runtime folder
// it was given; its window goes. The person's pcmanfm and the running
// Velmora's stay, with their windows. As this user and as nobody.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>

#include "platform/desktop/desktop_apps.h"
#include "platform/desktop/office_end.h"
#include "platform/desktop/office_profile.h"
#include "platform/process/process.h"
#include "platform/windows/windows.h"
#include "tests/testkit/ordinary_user.h"
#include "tests/testkit/scoped_env.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"
#include "tests/testkit/window_manager.h"
#include "tests/testkit/xvfb.h"

namespace velmora::examscreen {
namespace {

namespace fsys = std::filesystem;
using platform::desktop::ProfileOwner;
using platform::process::Process;

// The value of a variable in a process's environment; nullopt when unset
// or unreadable.
std::optional<std::string> EnvOf(pid_t pid, const std::string& name) {
  const std::string environment = platform::process::ProcFileText(pid, "environ");
  std::istringstream entries(environment);
  for (std::string entry; std::getline(entries, entry, '\0');)
    if (entry.rfind(name + "=", 0) == 0) return entry.substr(name.size() + 1);
  return std::nullopt;
}

bool Runs(pid_t pid) {
  const std::optional<platform::process::ProcessInfo> info = platform::process::InfoOf(pid);
  const std::string stat = platform::process::ProcFileText(pid, "stat");
  const size_t close = stat.rfind(')');
  return info && close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// The process that shows the window titled name (the folder's name, as
// pcmanfm titles it); 0 while there is none.
pid_t WindowProcess(const std::string& name) {
  for (const platform::windows::WindowInfo& w : platform::windows::List())
    if (w.visible && w.title == name) return w.pid;
  return 0;
}

class Scene {
 public:
  explicit Scene(const fsys::path& folder) : folder_(folder) {}
  ~Scene() {
    for (Process& owner : owners_) {
      ::kill(owner.pid(), SIGKILL);
      owner.Wait(10000);
    }
    // Every owner has ended: their programs go as a next start ends them.
    platform::desktop::EndLeftQuestionPrograms();
    if (own_) own_->TerminateGroup();
  }
  void Expect(bool held, const std::string& what) {
    if (!held) failures_ << what << "; ";
  }
  std::string failures() const { return failures_.str(); }

  // A Velmora that opens the question folder `name` as the question start
  // does; it waits to be ended.
  Process& Velmora(const std::string& name) {
    const fsys::path work = folder_ / name, report = folder_ / (name + ".pid");
    fsys::create_directories(work);
    platform::process::StartOptions options;
    options.nullStdin = true;
    std::optional<Process> started = platform::process::Start(
        {(velmora::test::BinDir() / "question_owner_testpeer").string(), "explorer", work.string(), work.string(),
         report.string()},
        options);
    Expect(started.has_value(), name + ": not started");
    owners_.push_back(started.value_or(Process()));
    Expect(velmora::test::WaitFor([&] { return fsys::exists(report); }), name + " started nothing");
    return owners_.back();
  }
  // The person's own pcmanfm on the folder `name`.
  void Own(const std::string& name) {
    fsys::create_directories(folder_ / name);
    platform::process::StartOptions options;
    options.nullStdin = true;
    options.ownGroup = true;
    options.stdoutPath = options.stderrPath = "NUL";
    own_ = platform::process::Start({"pcmanfm", (folder_ / name).string()}, options);
    Expect(own_.has_value(), "the person's pcmanfm did not start");
  }
  // Waits for the window of the folder `name` and says whose process shows
  // it: one whose environment carries the entry (none: without the entry).
  pid_t AwaitWindow(const std::string& name, const std::string& entry) {
    pid_t shown = 0;
    Expect(velmora::test::WaitFor([&] { return (shown = WindowProcess(name)) != 0; }, velmora::test::kEventWaitMs,
                                  std::chrono::milliseconds(50)),
           "no window " + name);
    if (shown == 0) return 0;
    const std::optional<std::string> carried = EnvOf(shown, "VELMORA_QUESTION_OWNER");
    const std::string expected = entry.empty() ? "" : entry.substr(entry.find('=') + 1);
    Expect(carried.value_or("") == expected, name + "'s window is shown by a process carrying \"" +
                                                 carried.value_or("") + "\", not \"" + expected + "\"");
    return shown;
  }

 private:
  fsys::path folder_;
  std::deque<Process> owners_;
  std::optional<Process> own_;
  std::ostringstream failures_;
};

std::string OwnerEntry(const Process& p) {
  const std::optional<ProfileOwner> owner = ProfileOwner::Of(p.pid());
  return owner ? platform::desktop::QuestionOwnerEntry(*owner) : std::string();
}

// As this user or as nobody; the signal that ends the Velmora.
class LeftFileManagerTest : public ::testing::TestWithParam<std::tuple<bool, int>> {
 protected:
  void SetUp() override {
    if (!platform::desktop::FindInPath("pcmanfm") || !platform::desktop::FindInPath("xdg-open"))
      GTEST_SKIP() << "pcmanfm or xdg-open is not installed";
    if (std::get<0>(GetParam()) && geteuid() != 0) GTEST_SKIP() << "running as nobody needs root";
    ASSERT_TRUE(server_.running());
    env_.Set("DISPLAY", server_.display());
    wm_.emplace("openbox");
    ASSERT_TRUE(wm_->running());
  }
  std::string Run(const std::function<std::string(const fsys::path& folder)>& check) {
    const fsys::path folder = root_.root() / "user";
    fsys::create_directories(folder);
    return std::get<0>(GetParam()) ? velmora::test::AsOrdinaryUser(folder, [&] { return check(folder); })
                                   : check(folder);
  }

  velmora::test::TempRoot root_;
  velmora::test::XvfbServer server_{660};
  velmora::test::ScopedEnv env_;
  std::optional<velmora::test::WindowManager> wm_;
};

INSTANTIATE_TEST_SUITE_P(Users, LeftFileManagerTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(SIGTERM, SIGKILL)),
                         [](const ::testing::TestParamInfo<std::tuple<bool, int>>& info) {
                           return std::string(std::get<0>(info.param) ? "Nobody" : "Self") +
                                  (std::get<1>(info.param) == SIGTERM ? "Sigterm" : "Sigkill");
                         });

TEST_P(LeftFileManagerTest, TheNextStartEndsTheFileManagerOfAnEndedVelmoraOnly) {
  const int signal = std::get<1>(GetParam());
  const std::string failures = Run([signal](const fsys::path& folder) {
    // The user's session: one home, one runtime folder for every program.
    velmora::test::ScopedEnv session;
    const fsys::path home = folder / "home", runtime = folder / "run";
    fsys::create_directories(home);
    fsys::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    session.Set("HOME", home.string());
    session.Set("XDG_CONFIG_HOME", (home / ".config").string());
    session.Set("XDG_CACHE_HOME", (home / ".cache").string());
    session.Set("XDG_DATA_HOME", (home / ".local/share").string());
    session.Set("XDG_RUNTIME_DIR", runtime.string());
    session.Set("LANG", "C.UTF-8");
    Scene scene(folder);
    Process& ended = scene.Velmora("WINK");
    const std::string endedEntry = OwnerEntry(ended);
    const pid_t left = scene.AwaitWindow("WINK", endedEntry);
    scene.Own("OWN");
    const pid_t own = scene.AwaitWindow("OWN", "");
    Process& running = scene.Velmora("WINR");
    const pid_t runnings = scene.AwaitWindow("WINR", OwnerEntry(running));
    if (!scene.failures().empty()) return scene.failures();
    const std::optional<std::string> leftRuntime = EnvOf(left, "XDG_RUNTIME_DIR");

    ::kill(ended.pid(), signal);
    scene.Expect(ended.Wait(10000) == platform::process::kWaitObject0, "the Velmora did not end");
    scene.Expect(Runs(left), "its pcmanfm ended with it");
    if (!scene.failures().empty()) return scene.failures();

    scene.Expect(platform::desktop::EndLeftQuestionPrograms() >= 1, "nothing ended");
    scene.Expect(!Runs(left), "the ended Velmora's pcmanfm runs on");
    scene.Expect(velmora::test::WaitFor([] { return WindowProcess("WINK") == 0; }), "its window stays");
    if (leftRuntime && *leftRuntime != runtime.string())
      scene.Expect(!fsys::exists(*leftRuntime), "its runtime folder stays");
    scene.Expect(Runs(own) && WindowProcess("OWN") == own, "the person's own pcmanfm or its window went");
    scene.Expect(Runs(runnings) && WindowProcess("WINR") == runnings, "the running Velmora's pcmanfm or its window went");
    scene.Expect(leftRuntime != runtime.string(), "the question's pcmanfm ran on the session's runtime folder");
    return scene.failures();
  });
  EXPECT_EQ(failures, "");
}

}  // namespace
}  // namespace velmora::examscreen
