// The progress driver and its timing.
#include "base/tirrel/qbx_ctrl_vc.h"

#include <gtest/gtest.h>

#include "platform/time/clock.h"
#include "platform/ui/ui.h"

namespace {

// Reads the driver's state.
class Driver : public CQbxCtrlVC {
 public:
  int32_t position() const { return m_Position; }
  int32_t range() const { return m_Range; }
  int32_t step() const { return m_Step; }
};

// A bar that clamps its position to its range and counts its draws.
class ClampingBar : public platform::ui::MemoryProgressBar {
 public:
  explicit ClampingBar(int32_t width) : MemoryProgressBar(width) {}
  void SetPos(int32_t pos) override {
    // The clamp is what the driver relies on: UpdataCtrl reads the position back after setting it,
    // so 20000 on a range of 10000 becomes 10000 in both.
    MemoryProgressBar::SetPos(pos < lower() ? lower() : pos > upper() ? upper() : pos);
    ++sets;
  }
  int sets = 0;
};

class FakeClockScope {
 public:
  // The scope must be declared before the Driver, whose constructor already reads the tick.
  FakeClockScope() { platform::time::SetClock(&clock); }
  // The destructor body runs before the member clock is destroyed, so the platform does not keep a
  // pointer to a dead clock.
  ~FakeClockScope() { platform::time::SetClock(nullptr); }
  platform::time::FakeClock clock;
};

TEST(QbxCtrlVCTest, WithoutABar) {
  Driver d;
  EXPECT_EQ(d.range(), 100);
  EXPECT_EQ(d.step(), 1);
  EXPECT_FALSE(d.SetCtrl(nullptr));
  EXPECT_FALSE(d.SetCtrlRange(500));
  EXPECT_EQ(d.range(), 100);  // nothing stored
  EXPECT_FALSE(d.SetPostion(5));
  EXPECT_EQ(d.position(), 0);
  EXPECT_FALSE(d.CtrlStep(7));
  EXPECT_EQ(d.position(), 7);  // the step counts all the same
  EXPECT_FALSE(d.IsFull());
  // 7 + 93 reaches the default range of 100, which IsFull counts as full.
  EXPECT_FALSE(d.CtrlStep(93));
  EXPECT_TRUE(d.IsFull());
}

TEST(QbxCtrlVCTest, DrawsOnlyWholePixels) {
  ClampingBar bar(200);
  Driver d;
  EXPECT_TRUE(d.SetCtrl(&bar));
  EXPECT_TRUE(d.SetCtrlRange(10000));
  EXPECT_EQ(bar.upper(), 10000);
  EXPECT_EQ(d.step(), 50);
  // Taken after the set-up, so that only draws made by the loop are compared.
  const int drawsBefore = bar.sets;
  for (int p = 1; p <= 49; ++p) {
    EXPECT_TRUE(d.SetPostion(p));
    EXPECT_EQ(bar.GetPos(), 0) << p;
  }
  EXPECT_EQ(bar.sets, drawsBefore);
  d.SetPostion(50);
  EXPECT_EQ(bar.GetPos(), 50);
  // 70 is only 20 away from the 50 shown, so the bar stays; the next step makes it 100, a full 50
  // away, and draws.
  EXPECT_TRUE(d.CtrlStep(20));
  EXPECT_EQ(bar.GetPos(), 50);
  EXPECT_TRUE(d.CtrlStep(30));
  EXPECT_EQ(bar.GetPos(), 100);
  // The bar clamps; the driver takes the clamped position back.
  d.SetPostion(20000);
  EXPECT_EQ(d.position(), 10000);
  EXPECT_TRUE(d.IsFull());
}

TEST(QbxCtrlVCTest, RangeAndStep) {
  struct Case {
    int32_t width, n, range, step;
  };
  // The steps are 10000 / 200 = 50 for a negative range, 100 / 300 = 0, 0 for a bar without width,
  // and the full range for a width of one pixel.
  const Case cases[] = {{200, -10000, 10000, 50}, {300, 100, 100, 0}, {0, 100, 100, 0}, {1, INT32_MIN, INT32_MAX, INT32_MAX}};
  for (const Case& c : cases) {
    ClampingBar bar(c.width);
    Driver d;
    d.SetCtrl(&bar);
    d.SetCtrlRange(c.n);
    EXPECT_EQ(d.range(), c.range) << c.n;
    EXPECT_EQ(d.step(), c.step) << c.n;
    EXPECT_EQ(d.position(), 0);
  }
  Driver a, b;
  ClampingBar bar(10);
  a.SetCtrl(&bar);
  a.SetCtrlRange(1000);
  // The copy takes the bar pointer, range and step along, so b moves the same bar that a was
  // given.
  b = a;
  EXPECT_EQ(b.step(), 100);
  EXPECT_TRUE(b.SetPostion(500));
  EXPECT_EQ(bar.GetPos(), 500);
}

TEST(QbxCtrlVCTest, RunTime) {
  FakeClockScope scope;
  scope.clock.Advance(0xFFFFFF00u);  // timing across the 32-bit wrap
  Driver d;
  EXPECT_DOUBLE_EQ(d.GetRunSeconds(), 0.0);
  scope.clock.Advance(0x200);
  EXPECT_DOUBLE_EQ(d.GetRunSeconds(), 0.512);
  d.EndTimeCounter();
  scope.clock.Advance(5000);
  EXPECT_DOUBLE_EQ(d.GetRunSeconds(), 0.512);
  // Starting again drops the stored end and takes a new start, so only the 1500 ms that follow
  // count.
  d.StartTimeCounter();
  scope.clock.Advance(1500);
  EXPECT_DOUBLE_EQ(d.GetRunSeconds(), 1.5);
}

}  // namespace
