// The client's key lock beyond its own windows, on an Xvfb display of the
// test's own: while the lock values say all keys, keys typed with xdotool
// (XTest) reach no other X client; with Esc locked, Esc does not and the
// task keys do; removing the flag or the hook gives every key back. The
// lock holds even with Tamsor's own grab setting off. Locking as the exam
// screen does hides the desktop window another X client made (its icons)
// until the release shows it again, also when the process that locked has
// ended; xwininfo reads the windows' map states.
#include "client/app/keyboard_lock.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "tests/testkit/temp_root.h"
#include "tests/testkit/x_desktop.h"
#include "tests/testkit/x_key_receiver.h"
#include "tests/testkit/xvfb.h"

namespace {

using client::CTamsorLL;
using client::KeyLock;

bool Has(const std::vector<std::string>& keys, const std::string& key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

TEST(KeyLockX11Test, KeysReachNoOtherClientWhileLockedAndDoAfterRelease) {
  velmora::test::TempRoot root;
  velmora::test::XvfbServer server(480, 30);
  ASSERT_TRUE(server.running());
  setenv("DISPLAY", server.display().c_str(), 1);
  unsetenv("VELMORA_TAMSOR_X11_GRAB");
  KeyLock().hook = 0, KeyLock().beep = 0, KeyLock().escape = 0, KeyLock().allKeys = 0;
  velmora::test::KeyReceiver other(server.display());
  ASSERT_TRUE(other.ok());
  EXPECT_EQ(other.Type("a"), std::vector<std::string>{"a"});

  // All keys: nothing arrives, not even the "z" that ends a Type; xdotool
  // has ended once the server has taken its keys.
  CTamsorLL::InstallHook();
  CTamsorLL::DisableAllKeys(1, 0);
  EXPECT_EQ(velmora::test::Run({"xdotool", "key", "a", "Escape", "alt+Tab", "z"}), 0);
  CTamsorLL::DisableAllKeys(0, 0);
  EXPECT_EQ(other.Type("b"), std::vector<std::string>{"b"}) << "keys typed while locked arrived after it";

  // Esc alone: the task keys pass.
  CTamsorLL::DisableEscapeKey(1, 0);
  EXPECT_FALSE(Has(other.Type("Escape"), "Escape"));
  EXPECT_TRUE(Has(other.Type("alt+Tab"), "Tab"));
  EXPECT_TRUE(Has(other.Type("c"), "c"));
  CTamsorLL::UnInstallHook();
  EXPECT_TRUE(Has(other.Type("Escape"), "Escape")) << "the hook's removal releases the grab";

  // Removing the hook also ends a whole-keyboard lock.
  CTamsorLL::DisableEscapeKey(0, 0);
  CTamsorLL::InstallHook();
  CTamsorLL::DisableAllKeys(1, 0);
  EXPECT_EQ(velmora::test::Run({"xdotool", "key", "d", "z"}), 0);
  CTamsorLL::UnInstallHook();
  EXPECT_EQ(other.Type("e"), std::vector<std::string>{"e"});
  CTamsorLL::DisableAllKeys(0, 0);
}

// The exam screen's lock switched on and off, in its order; the results of
// HideDesktopIcons.
int LockOn() {
  CTamsorLL::InstallHook();
  CTamsorLL::DisableEscapeKey(1, 1);
  CTamsorLL::DisableAllKeys(1, 1);
  return CTamsorLL::HideDesktopIcons(1);
}
int LockOff() {
  const int shown = CTamsorLL::HideDesktopIcons(0);
  CTamsorLL::DisableEscapeKey(0, 1);
  CTamsorLL::DisableAllKeys(0, 1);
  CTamsorLL::UnInstallHook();
  return shown;
}

TEST(KeyLockX11Test, TheExamLockHidesTheDesktopIconsUntilItIsReleased) {
  using velmora::test::MapState;
  using velmora::test::WaitForMapState;
  velmora::test::TempRoot root;
  velmora::test::XvfbServer server(480, 30);
  ASSERT_TRUE(server.running());
  setenv("DISPLAY", server.display().c_str(), 1);
  KeyLock().hook = 0, KeyLock().beep = 0, KeyLock().escape = 0, KeyLock().allKeys = 0;
  velmora::test::DesktopClient files(server.display());
  ASSERT_TRUE(files.ok());
  const unsigned long desktop = files.Make("_NET_WM_WINDOW_TYPE_DESKTOP");
  const unsigned long other = files.Make("");
  ASSERT_EQ(MapState(desktop), "IsViewable");

  EXPECT_EQ(LockOn(), 1);
  EXPECT_TRUE(WaitForMapState(desktop, "IsUnMapped")) << MapState(desktop);
  EXPECT_EQ(MapState(other), "IsViewable");
  EXPECT_EQ(LockOff(), 1);
  EXPECT_TRUE(WaitForMapState(desktop, "IsViewable")) << MapState(desktop);
  EXPECT_EQ(MapState(other), "IsViewable");

  // A process that locks and ends leaves the icons hidden; the next one's
  // release shows them.
  const pid_t child = fork();
  if (child == 0) _exit(LockOn() == 1 ? 0 : 1);
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(WaitForMapState(desktop, "IsUnMapped")) << MapState(desktop);
  EXPECT_EQ(LockOff(), 1);
  EXPECT_TRUE(WaitForMapState(desktop, "IsViewable")) << MapState(desktop);
}

}  // namespace
