// The menus a person opens on the exam computer's openbox: real openbox on
// an Xvfb display of the test's own, with the configuration the set-up
// installs (read from the source tree: scripts/openbox/rc.xml, and its menu
// file where openbox looks first) or Debian's own, and windows of programs
// of their own. The person right-clicks a window's title bar, clicks its
// window-menu button, presses Alt+Space, middle-clicks the desktop
// (xdotool: the real pointer and keys); Tesseract reads what each menu
// shows. Under Debian's configuration a window's menu offers "Send to
// desktop" and the desktop's window list "Add new desktop"; under the
// exam's, no menu offers a desktop, and the window menu's entries (还原,
// 最小化, 最大化, 关闭), chosen by their letters as on Windows, act on the
// window whose menu it is and on no other.
//
// openbox reads its configuration from the system's folder whoever runs it,
// and these menus act the same for every user: the test runs as its user
// only. Pictures: VELMORA_SHOT_DIR.
#include <gtest/gtest.h>

#include <QRect>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/desktop/desktop_apps.h"
#include "platform/process/process.h"
#include "platform/windows/x11_stacking.h"
#include "tests/crossing/desktop_person.h"
#include "tests/testkit/framebuffer.h"
#include "tests/testkit/scoped_env.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"
#include "tests/testkit/window_manager.h"
#include "tests/testkit/x_desktop.h"
#include "tests/testkit/x_input.h"
#include "tests/testkit/x_stacking_order.h"
#include "tests/testkit/xvfb.h"

namespace velmora::examscreen {
namespace {

namespace fsys = std::filesystem;
using platform::windows::WindowId;

std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// Where the window is on the screen (xwininfo's absolute corner and size);
// empty when it is gone.
QRect Placed(WindowId window) {
  std::string out;
  if (velmora::test::Run({"xwininfo", "-id", std::to_string(window)}, &out) != 0) return {};
  int x = 0, y = 0, width = 0, height = 0;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::sscanf(line.c_str(), " Absolute upper-left X: %d", &x);
    std::sscanf(line.c_str(), " Absolute upper-left Y: %d", &y);
    std::sscanf(line.c_str(), " Width: %d", &width);
    std::sscanf(line.c_str(), " Height: %d", &height);
  }
  return QRect(x, y, width, height);
}

// The text without spaces (Tesseract may read Chinese characters apart),
// Latin letters in lower case (it may read a capital as a small one).
std::string Packed(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// openbox with a configuration of a row: "debian" (Debian's own file, which
// the set-up keeps beside the exam computer's) or "exam" (the set-up's).
class WindowMenuUnderOpenbox : public ::testing::TestWithParam<std::string> {
 protected:
  bool Exam() const { return GetParam() == "exam"; }

  void SetUp() override {
    if (!platform::desktop::FindInPath("openbox")) GTEST_SKIP() << "openbox is not installed";
    ASSERT_TRUE(server_.running());
    env_.Set("DISPLAY", server_.display());
    env_.Set(velmora::test::kFramebufferVariable, server_.framebuffer());
    const fsys::path scripts = velmora::test::SourceDir() / "scripts" / "openbox";
    std::string config = (scripts / "rc.xml").string();
    if (!Exam()) {
      config = fsys::exists("/etc/xdg/openbox/rc.xml.distrib") ? "/etc/xdg/openbox/rc.xml.distrib"
                                                               : "/etc/xdg/openbox/rc.xml";
    }
    // The menu file the set-up installs beside rc.xml, where openbox looks
    // before the system's folder (a person's own configuration folder).
    const fsys::path menus = root_.root() / "config" / "openbox";
    fsys::create_directories(menus);
    fsys::copy_file(scripts / "exam-window-menu.xml", menus / "exam-window-menu.xml");
    env_.Set("XDG_CONFIG_HOME", (root_.root() / "config").string());
    manager_.emplace("openbox", config);
    ASSERT_TRUE(manager_->running()) << "openbox did not take over the display";
    answer_ = StartWindow("Answer", answerProgram_);
    other_ = StartWindow("Other", otherProgram_);
    ASSERT_NE(answer_, 0u);
    ASSERT_NE(other_, 0u);
  }
  void TearDown() override {
    for (std::optional<platform::process::Process>* p : {&answerProgram_, &otherProgram_})
      if (*p && (*p)->Wait(0) != platform::process::kWaitObject0) {
        (*p)->Terminate();
        (*p)->Wait(velmora::test::kEventWaitMs);
      }
    manager_.reset();
  }

  // A window of a program of its own titled `title` (it ends when asked to
  // close), once the manager shows it.
  WindowId StartWindow(const std::string& title, std::optional<platform::process::Process>& program) {
    const fsys::path ready = root_.root() / (title + ".ready");
    program = platform::process::Start({(velmora::test::BinDir() / "x11_window_peer").string(), title, title,
                                        ready.string()});
    if (!program) return 0;
    WindowId window = 0;
    if (!velmora::test::WaitFor([&] {
          window = fsys::exists(ready) ? std::strtoul(velmora::test::ReadFile(ready).c_str(), nullptr, 10) : 0;
          return window != 0;
        }))
      return 0;
    return velmora::test::WaitForMapState(window, "IsViewable") ? window : 0;
  }

  // Opens a menu as `open` does and waits until it shows; where it is
  // (empty when none showed).
  static QRect OpenMenu(const std::function<bool()>& open) {
    const std::vector<WindowId> before = platform::windows::StackingOrder();
    if (!open()) return {};
    QRect menu;
    velmora::test::WaitFor([&] {
      for (WindowId w : platform::windows::StackingOrder())
        if (std::find(before.begin(), before.end(), w) == before.end() &&
            velmora::test::MapState(w) == "IsViewable")
          menu = Placed(w);
      return !menu.isEmpty();
    });
    return menu;
  }
  // What the menu at `menu` shows once it shows `last`, a line of the text
  // for each of its lines. The pointer is moved over the menu and off it
  // first: openbox then selects no entry (Alt+Space selects the first, in
  // colours Tesseract does not read), and the pointer hides no letter.
  static std::string ReadMenu(crossing::ScreenReader& reader, const QRect& menu, const std::string& last) {
    const int offX = menu.right() + 40 < velmora::test::kScreenWidth ? menu.right() + 40 : menu.left() - 40;
    if (!velmora::test::Xdo({"mousemove", std::to_string(menu.center().x()), std::to_string(menu.center().y())}) ||
        !velmora::test::Xdo({"mousemove", std::to_string(offX), std::to_string(menu.center().y())}))
      return {};
    std::string text;
    velmora::test::WaitFor([&] {
      text = Packed(reader.Lines(menu));
      return Holds(text, last);
    });
    return text;
  }

  // The ways a person opens a window's menu: the right button on its title
  // bar, the left on the window-menu button at the bar's left end, Alt+Space
  // on the window that has the keyboard.
  static bool RightClickTitleBar(WindowId window) {
    const QRect client = Placed(window);
    return velmora::test::Xdo({"mousemove", std::to_string(client.center().x()), std::to_string(client.top() - 10),
                               "click", "3"});
  }
  static bool ClickMenuButton(WindowId window) {
    const QRect client = Placed(window);
    return velmora::test::Xdo(
        {"mousemove", std::to_string(client.left() + 9), std::to_string(client.top() - 10), "click", "1"});
  }
  static bool AltSpace(WindowId window) {
    return velmora::test::Xdo({"windowactivate", "--sync", std::to_string(window)}) &&
           velmora::test::PressKeys("alt+space");
  }

  velmora::test::XvfbServer server_{680};
  velmora::test::TempRoot root_;
  velmora::test::ScopedEnv env_;
  std::optional<velmora::test::WindowManager> manager_;
  std::optional<platform::process::Process> answerProgram_, otherProgram_;
  WindowId answer_ = 0, other_ = 0;
};

TEST_P(WindowMenuUnderOpenbox, AWindowsMenuAndTheDesktopsListOfferADesktopOnlyUnderDebiansConfiguration) {
  // The exam's entries are Chinese; Debian's are English here (the test's
  // locale), which Tesseract reads much faster alone.
  crossing::ScreenReader reader(Exam() ? "chi_sim+eng" : "eng");
  ASSERT_TRUE(reader.ok()) << "Tesseract lacks a language";
  struct Opener {
    const char* name;
    const char* shot;
    bool (*open)(WindowId);
  };
  for (const Opener& o : {Opener{"the title bar's right button", "title_bar", RightClickTitleBar},
                          Opener{"Alt+Space", "alt_space", AltSpace}}) {
    SCOPED_TRACE(o.name);
    const QRect menu = OpenMenu([&] { return o.open(answer_); });
    ASSERT_FALSE(menu.isEmpty()) << "no menu showed";
    // The entry that closes the window comes last in both menus.
    const std::string text = ReadMenu(reader, menu, Exam() ? "(c)" : "close");
    velmora::test::SaveScreen(std::string("window_menu_") + o.shot + "_" + GetParam());
    if (Exam()) {
      // Each entry's letter ends its line (Tesseract reads Latin letters
      // more surely than Chinese characters), and nothing else is there.
      std::vector<std::string> lines;
      std::istringstream read(text);
      for (std::string line; std::getline(read, line);)
        if (!line.empty()) lines.push_back(line);
      const std::vector<std::string> letters = {"(r)", "(n)", "(x)", "(c)"};
      ASSERT_EQ(lines.size(), letters.size()) << text;
      for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].substr(lines[i].size() - std::min(lines[i].size(), size_t{3})), letters[i]) << text;
      EXPECT_TRUE(Holds(text, U8(u8"最小化(n)")) && Holds(text, U8(u8"关闭(c)"))) << text;
    } else {
      EXPECT_TRUE(Holds(text, "sendtodesktop")) << text;
    }
    ASSERT_TRUE(velmora::test::PressKeys("Escape"));
    ASSERT_TRUE(velmora::test::WaitFor([&] { return velmora::test::MapState(answer_) == "IsViewable"; }));
  }

  // The window list of the desktop's middle button: Debian's ends with
  // adding and removing desktops.
  const QRect list = OpenMenu([] {
    return velmora::test::Xdo({"mousemove", std::to_string(velmora::test::kScreenWidth - 20),
                               std::to_string(velmora::test::kScreenHeight - 20), "click", "2"});
  });
  ASSERT_FALSE(list.isEmpty()) << "no window list showed";
  const std::string text = ReadMenu(reader, list, "answer");
  velmora::test::SaveScreen(std::string("window_list_") + GetParam());
  EXPECT_EQ(Holds(text, "addnewdesktop"), !Exam()) << text;
  ASSERT_TRUE(velmora::test::PressKeys("Escape"));
}

class ExamWindowMenu : public WindowMenuUnderOpenbox {};

TEST_P(ExamWindowMenu, ItsEntriesActOnTheWindowWhoseMenuItIs) {
  const auto state = [](WindowId w) { return velmora::test::XProperty(w, "_NET_WM_STATE"); };
  const auto iconic = [](WindowId w) { return Holds(velmora::test::XProperty(w, "WM_STATE"), "Iconic"); };
  // 最小化 from the answer's title bar: the answer only.
  ASSERT_FALSE(OpenMenu([&] { return RightClickTitleBar(answer_); }).isEmpty());
  ASSERT_TRUE(velmora::test::PressKeys("n"));
  EXPECT_TRUE(velmora::test::WaitFor([&] { return iconic(answer_); })) << "the answer's window was not minimised";
  EXPECT_FALSE(iconic(other_));
  // 最大化 from the other's window-menu button, 还原 by Alt+Space on it.
  ASSERT_FALSE(OpenMenu([&] { return ClickMenuButton(other_); }).isEmpty());
  ASSERT_TRUE(velmora::test::PressKeys("x"));
  EXPECT_TRUE(velmora::test::WaitFor([&] { return Holds(state(other_), "_NET_WM_STATE_MAXIMIZED_HORZ"); }))
      << "the other window was not maximised";
  ASSERT_FALSE(OpenMenu([&] { return AltSpace(other_); }).isEmpty());
  ASSERT_TRUE(velmora::test::PressKeys("r"));
  EXPECT_TRUE(velmora::test::WaitFor([&] { return !Holds(state(other_), "MAXIMIZED"); }))
      << "the other window was not restored";
  EXPECT_TRUE(iconic(answer_));
  // 关闭 from the other's title bar: its program is asked to close and
  // ends; the answer's window stays.
  ASSERT_FALSE(OpenMenu([&] { return RightClickTitleBar(other_); }).isEmpty());
  ASSERT_TRUE(velmora::test::PressKeys("c"));
  ASSERT_EQ(otherProgram_->Wait(velmora::test::kEventWaitMs), platform::process::kWaitObject0)
      << "the other window's program was not asked to close";
  EXPECT_EQ(otherProgram_->exitCode(), 0);
  EXPECT_EQ(answerProgram_->Wait(0), platform::process::kWaitTimeout);
  EXPECT_TRUE(iconic(answer_));
}

INSTANTIATE_TEST_SUITE_P(, WindowMenuUnderOpenbox, ::testing::Values(std::string("debian"), std::string("exam")),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
INSTANTIATE_TEST_SUITE_P(, ExamWindowMenu, ::testing::Values(std::string("exam")),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace velmora::examscreen
