// The keyboard grab's Update runs on the GUI thread; an X server held by
// another client's server grab must not keep it there beyond its bound.
#include "platform/desktop/x11_key_grab.h"

#include <gtest/gtest.h>
// After GoogleTest: Xlib's macros would clash with its names.
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>

#include "tests/testkit/wait.h"
#include "tests/testkit/xvfb.h"

namespace platform::desktop {
namespace {

constexpr int kFirstDisplay = 720;

TEST(X11KeyGrabBound, UpdateReturnsWithinTwoSecondsWhileTheServerIsHeld) {
  velmora::test::XvfbServer server(kFirstDisplay, 20);
  ASSERT_TRUE(server.running());
  const char* saved = std::getenv("DISPLAY");
  const std::string savedDisplay = saved ? saved : "";
  setenv("DISPLAY", server.display().c_str(), 1);

  std::atomic<KeyGrabRule::Mode> want{KeyGrabRule::kTaskKeys};
  KeyGrabRule rule;
  rule.mode = [&] { return want.load(); };
  {
    X11KeyGrab grab(rule);
    ASSERT_TRUE(grab.Update());

    Display* holder = XOpenDisplay(server.display().c_str());
    ASSERT_NE(holder, nullptr);
    XGrabServer(holder);
    XSync(holder, False);
    want = KeyGrabRule::kWholeKeyboard;
    const auto start = std::chrono::steady_clock::now();
    grab.Update();  // what it holds meanwhile is the thread's business
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_LT(waited, std::chrono::milliseconds(2500));
    EXPECT_GE(waited, std::chrono::seconds(2));  // it did wait for the server

    // Once the server answers again the thread applies the rule.
    XUngrabServer(holder);
    XCloseDisplay(holder);
    EXPECT_TRUE(velmora::test::WaitFor([&] { return grab.Update(); }));
  }
  if (savedDisplay.empty()) unsetenv("DISPLAY");
  else setenv("DISPLAY", savedDisplay.c_str(), 1);
}

}  // namespace
}  // namespace platform::desktop
