// The desktop windows of an X display of the test's own, made by another X
// client and read back by xwininfo: hiding unmaps every window of the
// desktop type (also inside a frame) and leaves the other windows alone;
// showing maps them again, also from a process other than the one that hid
// them after that one has ended; without a desktop window or a display
// nothing changes.
#include "platform/desktop/desktop_icons.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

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

}  // namespace
}  // namespace platform::desktop
