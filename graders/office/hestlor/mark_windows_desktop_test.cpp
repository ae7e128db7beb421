// A person at a desktop of the test's own (Xvfb with openbox) makes a
// folder on the desktop with pcmanfm, started on the work folder as a
// question starts it: Go > Desktop, then File > Create New > Folder with
// its keys, a name typed, Return. The client's start has set the special
// folders for the person's home; the grader finds the folder there. As root
// and as an ordinary user.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "graders/office/hestlor/desktop_test_fixture.h"
#include "graders/office/hestlor/hestlor_testkit.h"
#include "platform/desktop/special_folders.h"
#include "platform/process/process.h"
#include "tests/testkit/ordinary_user.h"
#include "tests/testkit/scoped_env.h"
#include "tests/testkit/wait.h"
#include "tests/testkit/window_manager.h"
#include "tests/testkit/xvfb.h"

namespace hestlor::test {
namespace {

namespace fsys = std::filesystem;
using velmora::test::WaitFor;

constexpr int kFirstDisplay = 860;
constexpr char kFolderName[] = "Papers";

// The id of the viewable window whose name is exactly title, "" when none.
std::string WindowNamed(const std::string& title) {
  std::string ids;
  velmora::test::Run({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}, &ids);
  return ids.substr(0, ids.find('\n'));
}

class DesktopFolderByPerson : public DesktopWindowsTest<kFirstDisplay> {
 protected:
  // What did not hold, "" when the folder made on the desktop grades 1 and
  // nothing done grades 0. The system root is systemRoot, the person's
  // home home.
  static std::string MakeFolderOnTheDesktop(const fsys::path& systemRoot, const fsys::path& home) {
    platform::fs::SetSystemRoot(systemRoot);
    platform::registry::ResetForTests();
    if (!platform::fs::CreateDirectories(kAnswerFolder)) return "no answer folder";
    velmora::test::ScopedEnv env;
    env.Set("HOME", home.string());
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) env.Set(name, std::nullopt);
    if (platform::desktop::InstallSpecialFolders() != 0) return "the special folders were not made";
    const std::string rule = std::string("&10 ExistDesktopDir(") + kFolderName + ")\r\n";
    auto grade = [&rule] {
      LineLogMarker marker;
      return marker.MarkRules(rule.c_str(), kAnswerFolder, nullptr);
    };
    if (grade() != 0) return "the folder counts before it is made";

    platform::process::StartOptions options;
    options.extraEnv = {"LANG=C", "LC_ALL=C"};
    options.ownGroup = true;
    options.nullStdin = true;
    options.stdoutPath = options.stderrPath = "NUL";
    auto pcmanfm = platform::process::Start({"pcmanfm", Native(kAnswerFolder)}, options);
    if (!pcmanfm) return "pcmanfm did not start";
    std::string failed;
    std::string window;
    if (!WaitFor([&] { return !(window = WindowNamed("WIN1")).empty(); })) failed = "no pcmanfm window";
    // The person clicks into the window, then goes to the desktop by the Go menu.
    if (failed.empty() && velmora::test::Run({"xdotool", "windowactivate", "--sync", window}) != 0) failed = "not activated";
    if (failed.empty() && (velmora::test::Run({"xdotool", "key", "alt+g"}) != 0 || velmora::test::Run({"xdotool", "key", "d"}) != 0))
      failed = "no keys";
    if (failed.empty() && !WaitFor([] { return !WindowNamed("Desktop").empty(); })) failed = "not on the desktop";
    if (failed.empty() && velmora::test::Run({"xdotool", "key", "ctrl+shift+n"}) != 0) failed = "no keys";
    if (failed.empty() && !WaitFor([] { return !WindowNamed("Creating New Folder").empty(); })) failed = "no name box";
    if (failed.empty() && (velmora::test::Run({"xdotool", "key", "ctrl+a"}) != 0 || velmora::test::Run({"xdotool", "type", kFolderName}) != 0 ||
                           velmora::test::Run({"xdotool", "key", "Return"}) != 0))
      failed = "no keys";
    const fsys::path made = home / "Desktop" / kFolderName;
    if (failed.empty() && !WaitFor([&] { return fsys::is_directory(made); })) failed = "no folder on the desktop";
    pcmanfm->TerminateGroup();
    pcmanfm->Wait(velmora::test::kEventWaitMs);
    if (failed.empty() && grade() != 1) failed = "the folder on the desktop does not count";
    return failed;
  }

  void SetUp() override {
    DesktopWindowsTest::SetUp();
    StartWindowManager();
  }
};

TEST_F(DesktopFolderByPerson, AsThisUser) {
  EXPECT_EQ(MakeFolderOnTheDesktop(root_.root(), root_.root() / "home"), "");
}

TEST_F(DesktopFolderByPerson, AsAnOrdinaryUser) {
  const fsys::path folder = root_.root() / "person";
  fsys::create_directories(folder / "home");
  EXPECT_EQ(velmora::test::AsOrdinaryUser(folder,
                                          [&folder] { return MakeFolderOnTheDesktop(folder / "root", folder / "home"); }),
            "");
}

}  // namespace
}  // namespace hestlor::test
