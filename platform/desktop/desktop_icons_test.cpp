// The desktop windows of an X display of the test's own, made by another X
// client and read back by xwininfo: hiding unmaps every window of the
// desktop type (also inside a frame) and leaves the other windows alone;
// showing maps them again, also from a process other than the one that hid
// them after that one has ended; without a desktop window or a display
// nothing changes. A real desktop, pcmanfm's, loses its icons from the
// screen (read back by xwd) and gets them back.
#include "platform/desktop/desktop_icons.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

#include "platform/process/process.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"
#include "tests/testkit/x_desktop.h"
#include "tests/testkit/xvfb.h"

namespace platform::desktop {
namespace {

using velmora::test::MapState;
using velmora::test::WaitForMapState;

constexpr int kFirstDisplay = 620;

class DesktopIconsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    saved_ = display ? display : "";
    ASSERT_TRUE(server_.running());
    setenv("DISPLAY", server_.display().c_str(), 1);
    ASSERT_TRUE(client_.ok());
  }
  void TearDown() override {
    if (saved_.empty()) unsetenv("DISPLAY");
    else setenv("DISPLAY", saved_.c_str(), 1);
  }

  // The call in a process of its own, which ends before this returns; its
  // result, -1 when it did not end normally.
  static int InChild(bool shown) {
    const pid_t child = fork();
    if (child == 0) _exit(SetDesktopWindowsShown(shown));
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }

  std::string saved_;
  velmora::test::XvfbServer server_{kFirstDisplay, 20};
  velmora::test::DesktopClient client_{server_.display()};
};

TEST_F(DesktopIconsTest, HidingUnmapsOnlyTheDesktopAndShowingMapsItAgain) {
  const unsigned long desktop = client_.Make("_NET_WM_WINDOW_TYPE_DESKTOP");
  const unsigned long framed = client_.Make("_NET_WM_WINDOW_TYPE_DESKTOP", true);
  const unsigned long plain = client_.Make("");
  const unsigned long dock = client_.Make("_NET_WM_WINDOW_TYPE_DOCK");
  const unsigned long normal = client_.Make("_NET_WM_WINDOW_TYPE_NORMAL");
  for (unsigned long w : {desktop, framed, plain, dock, normal}) ASSERT_EQ(MapState(w), "IsViewable") << w;

  EXPECT_EQ(SetDesktopWindowsShown(false), 2);
  EXPECT_TRUE(WaitForMapState(desktop, "IsUnMapped")) << MapState(desktop);
  EXPECT_TRUE(WaitForMapState(framed, "IsUnMapped")) << MapState(framed);
  for (unsigned long w : {plain, dock, normal}) EXPECT_EQ(MapState(w), "IsViewable") << w;
  // Hidden ones are still found.
  EXPECT_EQ(SetDesktopWindowsShown(false), 2);
  EXPECT_EQ(MapState(desktop), "IsUnMapped");

  EXPECT_EQ(SetDesktopWindowsShown(true), 2);
  EXPECT_TRUE(WaitForMapState(desktop, "IsViewable")) << MapState(desktop);
  EXPECT_TRUE(WaitForMapState(framed, "IsViewable")) << MapState(framed);
  for (unsigned long w : {plain, dock, normal}) EXPECT_EQ(MapState(w), "IsViewable") << w;
}

TEST_F(DesktopIconsTest, ADesktopHiddenByAnEndedProcessIsShownByTheNext) {
  const unsigned long desktop = client_.Make("_NET_WM_WINDOW_TYPE_DESKTOP");
  const unsigned long plain = client_.Make("");
  ASSERT_EQ(InChild(false), 1);
  EXPECT_TRUE(WaitForMapState(desktop, "IsUnMapped")) << MapState(desktop);
  EXPECT_EQ(MapState(plain), "IsViewable");
  ASSERT_EQ(InChild(true), 1);
  EXPECT_TRUE(WaitForMapState(desktop, "IsViewable")) << MapState(desktop);
  EXPECT_EQ(MapState(plain), "IsViewable");
}

TEST_F(DesktopIconsTest, WithoutADesktopWindowNothingChanges) {
  const unsigned long plain = client_.Make("");
  const unsigned long dock = client_.Make("_NET_WM_WINDOW_TYPE_DOCK");
  EXPECT_EQ(SetDesktopWindowsShown(false), 0);
  EXPECT_EQ(SetDesktopWindowsShown(true), 0);
  EXPECT_EQ(MapState(plain), "IsViewable");
  EXPECT_EQ(MapState(dock), "IsViewable");
}

TEST_F(DesktopIconsTest, WithoutADisplayNothingIsFound) {
  const unsigned long desktop = client_.Make("_NET_WM_WINDOW_TYPE_DESKTOP");
  unsetenv("DISPLAY");
  EXPECT_EQ(SetDesktopWindowsShown(false), 0);
  setenv("DISPLAY", ":619", 1);  // a display below this test's range, served by nobody
  EXPECT_EQ(SetDesktopWindowsShown(false), 0);
  setenv("DISPLAY", server_.display().c_str(), 1);
  EXPECT_EQ(MapState(desktop), "IsViewable");
}

// The whole screen as xwd reads it, in PPM (P6) after xwdtopnm; "" when
// either fails.
std::string ScreenPixels() {
  const std::string xwd = (velmora::test::BinDir() / ("desktop_icons_" + std::to_string(getpid()) + ".xwd")).string();
  std::string ppm;
  const bool ok = velmora::test::Run({"xwd", "-root", "-silent", "-out", xwd}) == 0 &&
                  velmora::test::Run({"xwdtopnm", xwd}, &ppm) == 0;
  std::filesystem::remove(xwd);
  return ok ? ppm : "";
}

// The screen shows a single colour (no icon on it).
bool OneColour(const std::string& ppm) {
  std::istringstream in(ppm);
  std::string magic;
  int width = 0, height = 0, maxval = 0;
  if (!(in >> magic >> width >> height >> maxval) || magic != "P6" || maxval != 255) return false;
  const size_t start = static_cast<size_t>(in.tellg()) + 1, size = static_cast<size_t>(width) * height * 3;
  if (ppm.size() < start + size || size == 0) return false;
  for (size_t i = start + 3; i < start + size; ++i)
    if (ppm[i] != ppm[start + (i - start) % 3]) return false;
  return true;
}

// The windows directly below the root whose window type, as xprop reads
// it, is the desktop's.
std::vector<unsigned long> DesktopWindowsByXprop() {
  std::string tree;
  std::vector<unsigned long> out;
  if (velmora::test::Run({"xwininfo", "-root", "-children"}, &tree) != 0) return out;
  const std::regex line("^\\s+(0x[0-9a-f]+) ");
  std::istringstream in(tree);
  for (std::string row; std::getline(in, row);) {
    std::smatch id;
    if (!std::regex_search(row, id, line)) continue;
    std::string type;
    velmora::test::Run({"xprop", "-id", id[1].str(), "_NET_WM_WINDOW_TYPE"}, &type);
    if (type.find("_NET_WM_WINDOW_TYPE_DESKTOP") != std::string::npos) out.push_back(std::stoul(id[1].str(), nullptr, 16));
  }
  return out;
}

TEST_F(DesktopIconsTest, PcmanfmsDesktopLosesItsIconsAndGetsThemBack) {
  velmora::test::TempRoot root;
  const std::filesystem::path home = root.root() / "home";
  velmora::test::WriteFile(home / "Desktop" / "notes.txt", "notes\n");
  std::filesystem::create_directories(home / "Desktop" / "Folder");
  platform::process::StartOptions options;
  options.extraEnv = {"HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / ".config").string(),
                      "XDG_CACHE_HOME=" + (home / ".cache").string(), "XDG_DATA_HOME=" + (home / ".local/share").string(),
                      "XDG_DESKTOP_DIR=" + (home / "Desktop").string()};
  options.containTree = true;
  options.nullStdin = true;
  options.stdoutPath = options.stderrPath = "NUL";
  auto pcmanfm = platform::process::Start({"pcmanfm", "--desktop"}, options);
  ASSERT_TRUE(pcmanfm.has_value()) << "pcmanfm is not installed";
  std::vector<unsigned long> desktops;
  std::string shown;
  EXPECT_TRUE(velmora::test::WaitFor([&] {
    desktops = DesktopWindowsByXprop();
    shown = ScreenPixels();
    // Drawn to the end: a second look sees the same.
    return desktops.size() == 1 && MapState(desktops[0]) == "IsViewable" && !shown.empty() && !OneColour(shown) &&
           ScreenPixels() == shown;
  })) << "pcmanfm showed no desktop with icons";

  if (desktops.size() == 1) {
    EXPECT_EQ(SetDesktopWindowsShown(false), 1);
    EXPECT_TRUE(WaitForMapState(desktops[0], "IsUnMapped")) << MapState(desktops[0]);
    EXPECT_TRUE(velmora::test::WaitFor([] { return OneColour(ScreenPixels()); })) << "the icons are still on the screen";
    EXPECT_EQ(SetDesktopWindowsShown(true), 1);
    EXPECT_TRUE(WaitForMapState(desktops[0], "IsViewable")) << MapState(desktops[0]);
    EXPECT_TRUE(velmora::test::WaitFor([&] { return ScreenPixels() == shown; })) << "the icons did not come back";
  }
  pcmanfm->Terminate();
  pcmanfm->Wait(velmora::test::kEventWaitMs);
}

}  // namespace
}  // namespace platform::desktop
