// A Windows-operation test on a desktop of its own: the grader's test base
// with an Xvfb screen (1024x768, the first free display from firstDisplay)
// named in DISPLAY and openbox managing it, as a person's exam PC has them.
// The server and manager end with the test.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "graders/office/hestlor/hestlor_testkit.h"
#include "tests/testkit/scoped_env.h"
#include "tests/testkit/window_manager.h"
#include "tests/testkit/xvfb.h"

namespace hestlor::test {

template <int firstDisplay>
class DesktopWindowsTest : public WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    ASSERT_TRUE(server_.running());
    env_.Set("DISPLAY", server_.display());
  }
  void TearDown() override {
    manager_.reset();
    WindowsTest::TearDown();
  }
  // Starts openbox on the screen; call at the end of a SetUp.
  void StartWindowManager() {
    manager_.emplace("openbox");
    ASSERT_TRUE(manager_->running());
  }

  velmora::test::XvfbServer server_{firstDisplay, 20};
  velmora::test::ScopedEnv env_;
  std::optional<velmora::test::WindowManager> manager_;
};

}  // namespace hestlor::test
