// One system root for a test program that uses the lock (its shared block is
// named inside the root): made on first use, removed after the last test
// together with the lock block, so that leaving the process touches no
// registry in a removed root.
#pragma once

#include <gtest/gtest.h>

#include "simulation/kblock/lock_flags.h"
#include "tests/testkit/temp_root.h"

namespace tamsor::test {

inline velmora::test::TempRoot*& RootSlot() {
  static velmora::test::TempRoot* root = nullptr;
  return root;
}

inline velmora::test::TempRoot& LockRoot() {
  class Environment : public ::testing::Environment {
   public:
    void TearDown() override {
      ReleaseFlags();
      delete RootSlot();
      RootSlot() = nullptr;
    }
  };
  if (!RootSlot()) {
    RootSlot() = new velmora::test::TempRoot;
    ::testing::AddGlobalTestEnvironment(new Environment);
  }
  return *RootSlot();
}

}  // namespace tamsor::test
