// The error trap on an Xvfb display of the test's own: threads that expect
// X errors at the same time each see their own and the process lives on;
// errors nobody expects still reach the handler that was there before.
#include "platform/desktop/x11_error_trap.h"

#include <gtest/gtest.h>
// After GoogleTest: Xlib's macros would clash with its names.
#include <X11/Xlib.h>

#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/desktop_icons.h"
#include "tests/testkit/xvfb.h"

namespace platform::desktop {
namespace {

constexpr int kFirstDisplay = 700;

class X11ErrorTrapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.running());
    if (const char* d = std::getenv("DISPLAY")) saved_ = d;
    setenv("DISPLAY", server_.display().c_str(), 1);
  }
  void TearDown() override {
    if (saved_.empty()) unsetenv("DISPLAY");
    else setenv("DISPLAY", saved_.c_str(), 1);
  }

  // A connection of its own, closed at the end.
  struct Connection {
    explicit Connection(const std::string& name) : display(XOpenDisplay(name.c_str())) {}
    ~Connection() {
      if (display) XCloseDisplay(display);
    }
    Display* display;
  };

  // A window id that no longer names a window: every request on it is a
  // BadWindow error.
  static Window GoneWindow(Display* d) {
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(d, w);
    XSync(d, False);
    return w;
  }

  velmora::test::XvfbServer server_{kFirstDisplay, 20};
  std::string saved_;
};

// Xlib's default handler prints the error and ends the process: had one
// thread put it back while another's requests fail, the test would end here.
TEST_F(X11ErrorTrapTest, ThreadsExpectingErrorsAtOnceEachSeeTheirOwn) {
  constexpr int kRounds = 2000;
  auto expectErrors = [&](int* seen) {
    Connection c(server_.display());
    if (!c.display) return;
    const Window gone = GoneWindow(c.display);
    for (int i = 0; i < kRounds; ++i) {
      X11ErrorTrap trap(c.display);
      XMapWindow(c.display, gone);
      XUnmapWindow(c.display, gone);
      if (trap.Errors() == 2 && trap.LastErrorCode() == BadWindow) ++*seen;
    }
  };
  int seen[2] = {0, 0};
  std::thread a(expectErrors, &seen[0]), b(expectErrors, &seen[1]);
  // The desktop-window walk runs under a trap of its own meanwhile.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(SetDesktopWindowsShown(true), 0);
  a.join();
  b.join();
  EXPECT_EQ(seen[0], kRounds);
  EXPECT_EQ(seen[1], kRounds);
}

int g_outsideErrors = 0;
int CountOutside(Display*, XErrorEvent*) {
  ++g_outsideErrors;
  return 0;
}

TEST_F(X11ErrorTrapTest, ErrorsNobodyExpectsGoToTheHandlerBefore) {
  XErrorHandler before = XSetErrorHandler(CountOutside);
  g_outsideErrors = 0;
  Connection mine(server_.display()), other(server_.display());
  ASSERT_TRUE(mine.display && other.display);
  const Window gone = GoneWindow(other.display);
  std::promise<void> trapSet, otherDone;
  std::thread holder([&] {
    X11ErrorTrap trap(mine.display);
    trapSet.set_value();
    otherDone.get_future().wait();
    EXPECT_EQ(trap.Errors(), 0);  // the other thread's error is not this trap's
  });
  trapSet.get_future().wait();
  // This thread has no trap: its error goes where it went before.
  XMapWindow(other.display, gone);
  XSync(other.display, False);
  EXPECT_EQ(g_outsideErrors, 1);
  otherDone.set_value();
  holder.join();
  // The handler before the trap is back.
  EXPECT_EQ(XSetErrorHandler(before), &CountOutside);
}

TEST_F(X11ErrorTrapTest, NestedTrapsNoteTheErrorsOfTheirOwnDisplay) {
  Connection first(server_.display()), second(server_.display());
  ASSERT_TRUE(first.display && second.display);
  const Window gone = GoneWindow(first.display);
  X11ErrorTrap outer(first.display);
  {
    X11ErrorTrap inner(second.display);
    XMapWindow(first.display, gone);
    XSync(first.display, False);
    EXPECT_EQ(inner.Errors(), 0);
  }
  EXPECT_EQ(outer.Errors(), 1);
  EXPECT_EQ(outer.LastErrorCode(), BadWindow);
}

}  // namespace
}  // namespace platform::desktop
