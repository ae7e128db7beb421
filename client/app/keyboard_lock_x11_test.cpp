// The client's key lock beyond its own windows, on an Xvfb display of the
// test's own: while the lock values say all keys, keys typed with xdotool
// (XTest) reach no other X client; with Esc locked, Esc does not and the
// task keys do; removing the flag or the hook gives every key back. The
// lock holds even with Tamsor's own grab setting off.
#include "client/app/keyboard_lock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "tests/testkit/temp_root.h"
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

}  // namespace
