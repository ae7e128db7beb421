// Display modes through RandR on X servers of the test's own: Xorg's dummy
// driver at 1366 x 768 offering 1024 x 768 is switched there and back, as
// xrandr (the independent reader) sees it; Xvfb, which offers only its one
// size, refuses another; without a display nothing can change.
#include "platform/desktop/display_mode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/testkit/temp_root.h"
#include "tests/testkit/xvfb.h"

namespace platform::desktop {
namespace {

using velmora::test::XrandrCurrentSize;

class DisplayModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    saved_ = display ? display : "";
  }
  void TearDown() override {
    if (saved_.empty()) unsetenv("DISPLAY");
    else setenv("DISPLAY", saved_.c_str(), 1);
  }
  std::string saved_;
};

TEST_F(DisplayModeTest, AWideScreenTakesTheExamModeAndGetsItsOwnBack) {
  velmora::test::DummyXorgServer server(420, 30, {"1366x768", "1024x768"});
  ASSERT_TRUE(server.running()) << "Xorg with the dummy driver did not start";
  setenv("DISPLAY", server.display().c_str(), 1);
  ASSERT_TRUE(CanChangeMode());
  ASSERT_EQ(XrandrCurrentSize(), "1366x768");
  EXPECT_EQ(CurrentScreenSize(), (ScreenSize{1366, 768}));
  EXPECT_TRUE(OffersMode({1024, 768}));
  EXPECT_FALSE(OffersMode({1440, 900}));

  ASSERT_TRUE(SetMode({1024, 768}));
  EXPECT_EQ(XrandrCurrentSize(), "1024x768");
  EXPECT_EQ(CurrentScreenSize(), (ScreenSize{1024, 768}));
  ASSERT_TRUE(SetMode({1366, 768}));
  EXPECT_EQ(XrandrCurrentSize(), "1366x768");
  EXPECT_FALSE(SetMode({1440, 900}));
  EXPECT_EQ(XrandrCurrentSize(), "1366x768");
}

TEST_F(DisplayModeTest, XvfbOffersOnlyItsOwnSize) {
  velmora::test::XvfbServer server(450, 30, "1366x768x24");
  ASSERT_TRUE(server.running());
  setenv("DISPLAY", server.display().c_str(), 1);
  EXPECT_EQ(CurrentScreenSize(), (ScreenSize{1366, 768}));
  EXPECT_FALSE(OffersMode({1024, 768}));
  EXPECT_FALSE(SetMode({1024, 768}));
  EXPECT_EQ(XrandrCurrentSize(), "1366x768");
}

TEST_F(DisplayModeTest, WithoutADisplayNothingChanges) {
  unsetenv("DISPLAY");
  EXPECT_FALSE(CanChangeMode());
  EXPECT_EQ(CurrentScreenSize(), std::nullopt);
  EXPECT_FALSE(OffersMode({1024, 768}));
  EXPECT_FALSE(SetMode({1024, 768}));
}

}  // namespace
}  // namespace platform::desktop
