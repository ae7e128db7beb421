// A person at the exam PC's file manager: real pcmanfm under openbox on a
// display of the test's own, with the system's file-manager actions
// installed, as root or (parameter true) as the ordinary user nobody. The
// person right-clicks a folder's one item and picks from its menu with the
// keys; the grader's test base grades what he made.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "graders/office/hestlor/hestlor_testkit.h"
#include "platform/fs/fs.h"
#include "platform/process/process.h"
#include "tests/crossing/desktop_person.h"
#include "tests/testkit/framebuffer.h"
#include "tests/testkit/ordinary_user.h"
#include "tests/testkit/wait.h"
#include "tests/testkit/window_manager.h"
#include "tests/testkit/x_input.h"
#include "tests/testkit/xvfb.h"

namespace fileactions::test {

namespace fs = platform::fs;
namespace fsys = std::filesystem;

inline std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// Where the first item of a folder's icon view is, from the window's
// corner, in pcmanfm's default layout (side pane, 1024x768 screen).
constexpr int kFirstItemX = 206, kFirstItemY = 84;

class FileManagerPerson : public hestlor::test::WindowsTest, public ::testing::WithParamInterface<bool> {
 protected:
  bool AsNobody() const { return GetParam() && geteuid() == 0; }

  void SetUp() override {
    WindowsTest::SetUp();
    if (GetParam() && geteuid() != 0) GTEST_SKIP() << "the ordinary user's run needs root to become nobody";
    ASSERT_TRUE(server_.running());
    setenv("DISPLAY", server_.display().c_str(), 1);
    setenv(velmora::test::kFramebufferVariable, server_.framebuffer().c_str(), 1);
    wm_.emplace("openbox");
    ASSERT_TRUE(wm_->running());
    home_ = root_.root() / "home";
    fsys::create_directories(home_ / "Desktop");
    ASSERT_EQ(velmora::test::Run({"bash", (velmora::test::SourceDir() / "platform/desktop/file_actions/install.sh").string(),
                                  fs::ProgramFolder().string(), (home_ / ".local/share/file-manager/actions").string()}),
              0);
  }
  void TearDown() override {
    if (fm_) {
      fm_->Terminate();
      fm_->Wait(velmora::test::kEventWaitMs);
    }
    wm_.reset();
    WindowsTest::TearDown();
  }

  // pcmanfm on the folder (native), as the person of the run, working in
  // workDir (a path text; "" for the test's own), as a question starts the
  // file manager in its work folder; its window.
  std::optional<crossing::ShownWindow> OpenFolder(const fsys::path& folder, const std::string& workDir = "") {
    if (AsNobody()) {
      for (fsys::path up = root_.root(); up != up.parent_path(); up = up.parent_path())
        fsys::permissions(up, fsys::perms::others_exec, fsys::perm_options::add);
      velmora::test::Run({"chown", "-R", "65534:65534", root_.root().string()});
    }
    platform::process::StartOptions options;
    options.extraEnv = {"HOME=" + home_.string(),
                        "XDG_CONFIG_HOME=" + (home_ / ".config").string(),
                        "XDG_CACHE_HOME=" + (home_ / ".cache").string(),
                        "XDG_DATA_HOME=" + (home_ / ".local/share").string(),
                        "XDG_RUNTIME_DIR=" + home_.string(),
                        "XDG_DESKTOP_DIR=" + (home_ / "Desktop").string(),
                        "VELMORA_ROOT=" + root_.root().string(),
                        "QT_QPA_PLATFORM=xcb",
                        "LANG=C.UTF-8"};
    options.containTree = true;
    options.nullStdin = true;
    options.stdoutPath = options.stderrPath = "NUL";
    options.workDir = workDir;
    std::vector<std::string> argv{"pcmanfm", "--no-desktop", folder.string()};
    if (AsNobody()) argv.insert(argv.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    fm_ = platform::process::Start(argv, options);
    if (!fm_) return std::nullopt;
    return crossing::AwaitWindow(0, folder.filename().string());
  }

  // Whether the part of the screen shows anything darker than the light
  // backgrounds of the file manager (an icon's outline, a menu's text).
  static bool ShowsSomething(const QRect& area) {
    const QImage screen = velmora::test::ScreenPicture();
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (screen.valid(x, y) && qGray(screen.pixel(x, y)) < 160) return true;
    return false;
  }

  // A right click on the folder's one item, once the view shows it; returns
  // once the menu is up.
  static void OpenItemMenu(const crossing::ShownWindow& window) {
    const QPoint item = window.geometry.topLeft() + QPoint(kFirstItemX, kFirstItemY);
    ASSERT_TRUE(crossing::Focus(window));
    // The item's name in dark letters below its icon.
    ASSERT_TRUE(velmora::test::WaitFor([&] { return ShowsSomething(QRect(item + QPoint(-40, 18), QSize(80, 16))); }))
        << "the folder's item is not shown";
    // The menu opens to the right of and below the pointer, where the view
    // of one item is empty.
    const QRect menu(item + QPoint(40, 50), QSize(60, 60));
    ASSERT_FALSE(ShowsSomething(menu));
    ASSERT_TRUE(velmora::test::Xdo({"mousemove", std::to_string(item.x()), std::to_string(item.y()), "click", "3"}));
    ASSERT_TRUE(velmora::test::WaitFor([&] { return ShowsSomething(menu); })) << "no menu";
  }

  // The item's menu, then the action that many entries above the menu's
  // end (1: pcmanfm's Properties, 2: 属性, 3: 创建快捷方式, 4: 压缩(zipped)文件夹).
  static void ChooseAction(const crossing::ShownWindow& window, int fromEnd) {
    ASSERT_NO_FATAL_FAILURE(OpenItemMenu(window));
    for (int i = 0; i < fromEnd; ++i) ASSERT_TRUE(crossing::Keys("Up"));
    ASSERT_TRUE(crossing::Keys("Return"));
  }

  velmora::test::XvfbServer server_{620};
  std::optional<velmora::test::WindowManager> wm_;
  std::optional<platform::process::Process> fm_;
  fsys::path home_;
};

}  // namespace fileactions::test
