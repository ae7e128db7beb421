// The fake desktop of the window layer for tests: the process-wide fake
// table, emptied, is the current backend while a FakeDesktopScope lives;
// then the backend that was current comes back and the table is emptied
// again. FakeDesktopTest is a fixture that holds one for each test:
//
//   using CloseWindows = velmora::test::FakeDesktopTest;
//   TEST_F(CloseWindows, ...) { platform::windows::Fake().Add(...); ... }
#pragma once

#include <gtest/gtest.h>

#include "platform/windows/windows.h"

namespace velmora::test {

class FakeDesktopScope {
 public:
  FakeDesktopScope() {
    platform::windows::Fake().Clear();
    previous_ = platform::windows::SetBackend(&platform::windows::Fake());
  }
  ~FakeDesktopScope() {
    platform::windows::SetBackend(previous_);
    platform::windows::Fake().Clear();
  }
  FakeDesktopScope(const FakeDesktopScope&) = delete;
  FakeDesktopScope& operator=(const FakeDesktopScope&) = delete;

 private:
  platform::windows::Backend* previous_ = nullptr;
};

class FakeDesktopTest : public ::testing::Test {
 private:
  FakeDesktopScope desktop_;
};

}  // namespace velmora::test
