/*
 * Checks the counts and their completion at the edges: nothing counted, more satisfied than
 * checked, and sums near the 32-bit limit. Counts builds a collector in one call, and Dump shows
 * the three counts and the percentage as one string to compare.
 */
#include "base/lextorn/mark_collect.h"

#include <gtest/gtest.h>

#include <climits>

#include "platform/ui/ui.h"

namespace {

CQbxMarkCollect Counts(int ok, int total, int lost) {
  CQbxMarkCollect c;
  c.SetOk(ok);
  c.SetTotal(total);
  c.SetLost(lost);
  return c;
}

// 3 of 4 with one lost gives 300 / 5 = 60; three counts of INT_MAX give 50, which needs 64-bit
// sums.
TEST(MarkCollectTest, CompletionIsLimitedAndCompleteWhenEmpty) {
  struct {
    int ok, total, lost;
    int percent;
    double ratio;
  } cases[] = {
      {0, 0, 0, 100, 1.0},  {3, 4, 0, 75, 0.75}, {3, 4, 1, 60, 0.6}, {5, 4, 0, 100, 1.0},
      {0, 4, 0, 0, 0.0},    {0, 0, 2, 0, 0.0},   {1, 3, 0, 33, 1.0 / 3},
      {INT_MAX, INT_MAX, INT_MAX, 50, 0.5},
  };
  for (const auto& c : cases) {
    CQbxMarkCollect counts = Counts(c.ok, c.total, c.lost);
    EXPECT_EQ(counts.GetCompletePercent(), c.percent) << c.ok << "/" << c.total << "/" << c.lost;
    EXPECT_DOUBLE_EQ(counts.GetCompleted(), c.ratio) << c.ok << "/" << c.total << "/" << c.lost;
  }
}

// Adding refuses a negative number and leaves the count as it was, while setting turns it into 0.
TEST(MarkCollectTest, NegativeCountsAreRefusedOrZero) {
  CQbxMarkCollect c = Counts(2, 3, 0);
  EXPECT_FALSE(c.AddOk(-1));
  EXPECT_FALSE(c.AddTotal(-1));
  EXPECT_FALSE(c.AddLost(-1));
  EXPECT_STREQ(c.Dump(false), "OK=2 Total=3 Lost=0 CompletePercent=66\r\n");
  EXPECT_TRUE(c.AddOk(1));
  EXPECT_TRUE(c.AddLost(2));
  EXPECT_FALSE(c.AddTotal(INT_MAX));  // would pass the 32-bit range
  EXPECT_STREQ(c.Dump(false), "OK=3 Total=3 Lost=2 CompletePercent=60\r\n");
  EXPECT_TRUE(c.HasLost());
  EXPECT_TRUE(c.SetOk(-1));
  EXPECT_TRUE(c.SetLost(-5));
  EXPECT_FALSE(c.HasLost());
  EXPECT_STREQ(c.Dump(false), "OK=0 Total=3 Lost=0 CompletePercent=0\r\n");
  c.Clear();
  EXPECT_STREQ(c.Dump(false), "OK=0 Total=0 Lost=0 CompletePercent=100\r\n");
}

// The operands of + stay unchanged, and += reaches the same sum.
TEST(MarkCollectTest, AddingCollectors) {
  CQbxMarkCollect a = Counts(2, 2, 0);
  CQbxMarkCollect b = Counts(1, 2, 1);
  CQbxMarkCollect sum = a + b;
  EXPECT_STREQ(sum.Dump(false), "OK=3 Total=4 Lost=1 CompletePercent=60\r\n");
  EXPECT_STREQ(a.Dump(false), "OK=2 Total=2 Lost=0 CompletePercent=100\r\n");
  EXPECT_STREQ(b.Dump(false), "OK=1 Total=2 Lost=1 CompletePercent=33\r\n");
  a += b;
  EXPECT_STREQ(a.Dump(false), "OK=3 Total=4 Lost=1 CompletePercent=60\r\n");
  CQbxMarkCollect big = Counts(0, 0, INT_MAX);
  // Lost stops at the limit instead of wrapping, while ok and total are still added; 100 /
  // 2147483649 is cut to 0.
  big += b;
  EXPECT_STREQ(big.Dump(false), "OK=1 Total=2 Lost=2147483647 CompletePercent=0\r\n");
  CQbxMarkCollect copy;
  copy = sum;
  EXPECT_STREQ(copy.Dump(false), "OK=3 Total=4 Lost=1 CompletePercent=60\r\n");
}

TEST(MarkCollectTest, DumpShowsABox) {
  platform::ui::RecordingSink sink;
  platform::ui::MessageSink* old = platform::ui::SetMessageSink(&sink);
  Counts(1, 1, 0).Dump(true);
  // The sink is a local object, so the old one is put back before an assertion can end the test.
  platform::ui::SetMessageSink(old);
  ASSERT_EQ(sink.boxes().size(), 1u);
  EXPECT_EQ(sink.boxes()[0].text, "OK=1 Total=1 Lost=0 CompletePercent=100\r\n");
}

}  // namespace
