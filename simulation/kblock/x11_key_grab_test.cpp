// The X11 keyboard grab under Xvfb: keys typed by xdotool (XTest) reach a
// plain X window of the test unless the lock values say they are
// swallowed; the grab follows the lock and goes on unlock, and does
// nothing without its setting. Each typed combination is followed by "z",
// which is never grabbed: once "z" has arrived, every earlier key has been
// decided.
#include <gtest/gtest.h>

#if VELMORA_TAMSOR_X11_GRAB

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "simulation/kblock/lock_flags.h"
#include "simulation/kblock/lock_root_testutil.h"
#include "simulation/kblock/tamsor_ll.h"
#include "simulation/kblock/task_key_filter.h"
#include "simulation/kblock/x11_key_grab.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"
#include "tests/testkit/x_key_receiver.h"
#include "tests/testkit/xvfb.h"

namespace tamsor {
namespace {

// One display for the program, stopped after the last test.
velmora::test::XvfbServer*& ServerSlot() {
  static velmora::test::XvfbServer* server = nullptr;
  return server;
}

const std::string& Display() {
  class Environment : public ::testing::Environment {
   public:
    void TearDown() override {
      StopX11Grab();
      delete ServerSlot();
      ServerSlot() = nullptr;
    }
  };
  if (!ServerSlot()) {
    ServerSlot() = new velmora::test::XvfbServer(260, 20);
    ::testing::AddGlobalTestEnvironment(new Environment);
  }
  return ServerSlot()->display();
}

bool Has(const std::vector<std::string>& keys, const std::string& key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

class X11GrabTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::LockRoot();
    ASSERT_TRUE(ServerSlot() == nullptr || ServerSlot()->running());
    const std::string& display = Display();
    ASSERT_TRUE(ServerSlot()->running());
    setenv("DISPLAY", display.c_str(), 1);
    setenv("VELMORA_TAMSOR_X11_GRAB", "1", 1);
    Unlock();
    ASSERT_TRUE(receiver_.ok());
  }
  void TearDown() override {
    Unlock();
    SetBeepForTests(nullptr);
  }
  static void Unlock() {
    CTamsorLL::DisableTaskKeys(0, 0);
    CTamsorLL::DisableEscapeKey(0, 0);
    CTamsorLL::UnInstallHook();
  }
  static void Lock(bool task, bool esc, bool beep = false) {
    CTamsorLL::DisableTaskKeys(task ? 1 : 0, beep ? 1 : 0);
    CTamsorLL::DisableEscapeKey(esc ? 1 : 0, beep ? 1 : 0);
  }

  void KeysAreSwallowedAsTheLockSays();
  void TheGrabGoesOnUnlock();
  void SwallowedPressesBeepOnce();
  void NothingIsGrabbedWithoutTheSetting();
  void ValuesChangedElsewhereAreFollowed();

  velmora::test::KeyReceiver receiver_{Display()};
};

// One test case: under CTest each case is a process of its own, and the
// display is made once per program.
TEST_F(X11GrabTest, GrabFollowsTheLock) {
  {
    SCOPED_TRACE("keys swallowed as the lock says");
    KeysAreSwallowedAsTheLockSays();
  }
  Unlock();
  {
    SCOPED_TRACE("the grab goes on unlock");
    TheGrabGoesOnUnlock();
  }
  Unlock();
  {
    SCOPED_TRACE("swallowed presses beep once");
    SwallowedPressesBeepOnce();
  }
  Unlock();
  {
    SCOPED_TRACE("values changed in the shared block by another process");
    ValuesChangedElsewhereAreFollowed();
  }
  Unlock();
  {
    SCOPED_TRACE("nothing grabbed without the setting");
    NothingIsGrabbedWithoutTheSetting();
  }
}

void X11GrabTest::KeysAreSwallowedAsTheLockSays() {
  struct Case {
    bool task, esc;
    const char* combo;
    const char* key;
    bool arrives;
  } cases[] = {
      {true, false, "ctrl+Escape", "Escape", false},
      {true, false, "alt+Tab", "Tab", false},
      {true, false, "alt+Escape", "Escape", false},
      {true, false, "super", "Super_L", false},
      {true, false, "Tab", "Tab", true},          // grabbed, decided, replayed
      {true, false, "Escape", "Escape", true},    // a plain Esc is the other flag's
      {true, false, "shift+Tab", "Tab", true},
      {true, false, "a", "a", true},
      {false, true, "Escape", "Escape", false},
      {false, true, "shift+Escape", "Escape", false},
      {false, true, "ctrl+Escape", "Escape", true},
      {false, true, "alt+Tab", "Tab", true},
      {false, true, "super", "Super_L", true},
      {true, true, "ctrl+Escape", "Escape", false},
      {true, true, "Escape", "Escape", false},
      {false, false, "Escape", "Escape", true},
      {false, false, "alt+Tab", "Tab", true},
  };
  for (const Case& c : cases) {
    Lock(c.task, c.esc);
    EXPECT_EQ(UpdateX11Grab(), c.task || c.esc) << c.combo;
    const std::vector<std::string> pressed = receiver_.Type(c.combo);
    EXPECT_EQ(Has(pressed, c.key), c.arrives) << c.combo << " task " << c.task << " esc " << c.esc;
  }
}

void X11GrabTest::TheGrabGoesOnUnlock() {
  EXPECT_TRUE(receiver_.CanGrabEscape());
  Lock(true, true);
  EXPECT_FALSE(receiver_.CanGrabEscape());
  EXPECT_FALSE(Has(receiver_.Type("ctrl+Escape"), "Escape"));
  CTamsorLL::UnInstallHook();  // the flags stay, the hook goes
  EXPECT_TRUE(receiver_.CanGrabEscape());
  EXPECT_TRUE(Has(receiver_.Type("ctrl+Escape"), "Escape"));
  Lock(true, false);
  EXPECT_FALSE(Has(receiver_.Type("alt+Tab"), "Tab"));
  CTamsorLL::DisableTaskKeys(0, 0);
  EXPECT_TRUE(receiver_.CanGrabEscape());
  EXPECT_TRUE(Has(receiver_.Type("alt+Tab"), "Tab"));
}

void X11GrabTest::SwallowedPressesBeepOnce() {
  int beeps = 0;
  SetBeepForTests([&] { ++beeps; });
  Lock(true, false, true);
  EXPECT_FALSE(Has(receiver_.Type("alt+Tab"), "Tab"));
  EXPECT_EQ(beeps, 1);
  EXPECT_TRUE(Has(receiver_.Type("Tab"), "Tab"));
  EXPECT_EQ(beeps, 1);
  SetBeepForTests(nullptr);
}

// Another process changes the shared values without calling into this one;
// the grab follows once the values are read again.
void X11GrabTest::ValuesChangedElsewhereAreFollowed() {
  Lock(true, false);
  EXPECT_FALSE(receiver_.CanGrabEscape());
  Flags().hook.store(0);
  EXPECT_TRUE(velmora::test::WaitFor([&] { return receiver_.CanGrabEscape(); }));
  EXPECT_TRUE(Has(receiver_.Type("ctrl+Escape"), "Escape"));
  // Typing, not grabbing, looks for the grab's return: a test grab at the
  // wrong moment would take the key from the backend.
  Flags().hook.store(12345);
  EXPECT_TRUE(velmora::test::WaitFor([&] { return !Has(receiver_.Type("ctrl+Escape"), "Escape"); },
                                     velmora::test::kEventWaitMs, std::chrono::milliseconds(50)));
  EXPECT_FALSE(receiver_.CanGrabEscape());
}

void X11GrabTest::NothingIsGrabbedWithoutTheSetting() {
  unsetenv("VELMORA_TAMSOR_X11_GRAB");
  Lock(true, true);
  EXPECT_FALSE(UpdateX11Grab());
  EXPECT_TRUE(receiver_.CanGrabEscape());
  EXPECT_TRUE(Has(receiver_.Type("ctrl+Escape"), "Escape"));
  EXPECT_TRUE(Has(receiver_.Type("Escape"), "Escape"));
}

}  // namespace
}  // namespace tamsor

#else

TEST(X11GrabTest, NotBuilt) { GTEST_SKIP() << "built without VELMORA_TAMSOR_X11_GRAB"; }

#endif
