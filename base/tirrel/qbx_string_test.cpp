// Owned strings and the library-wide pool of return buffers.
#include "base/tirrel/qbx_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "base/tirrel/qbx_memory.h"
#include "base/tirrel/tirrel_test_support.h"

namespace {

using tirrel::test::ShortageGuard;

// Even an empty string owns a buffer, so callers can read the text without a null check.
TEST(QbxStringTest, NewStringIsEmptyWithABuffer) {
  CQbxString s;
  ASSERT_NE(s.c_str(), nullptr);
  EXPECT_EQ(s.GetLength(), 0);
  CQbxString sized(0);  // at least one character of room
  ASSERT_NE(sized.c_str(), nullptr);
  EXPECT_STREQ(sized.c_str(), "");
}

TEST(QbxStringTest, SetDataAndStrCat) {
  struct Case {
    const char* a;
    const char* b;
    const char* joined;
  };
  // A null part counts as an empty text, and the double-byte pair shows that lengths are counted
  // in bytes, as strlen counts them.
  const Case cases[] = {
      {"ab", "cd", "abcd"}, {"", "", ""}, {nullptr, "x", "x"}, {"中", "文", "中文"}, {"long text ", "", "long text "},
  };
  for (const Case& c : cases) {
    CQbxString s;
    const char* r = s.StrCat(c.a, c.b);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r, c.joined);
    EXPECT_EQ(s.GetLength(), static_cast<int>(std::strlen(c.joined)));
  }
  CQbxString s;
  EXPECT_STREQ(s.SetData(""), "");
  EXPECT_STREQ(s.SetData(nullptr), "");
  s = "abc";
  EXPECT_STREQ(s, "abc");
}

// The arguments point into the very buffer that the call rewrites, so the source must be read
// before that buffer is replaced or overwritten.
TEST(QbxStringTest, OwnTextAsArgument) {
  CQbxString s;
  s = "abc";
  EXPECT_STREQ(s.StrCat(s.c_str(), "x"), "abcx");
  EXPECT_STREQ(s.StrCat("<", s.c_str()), "<abcx");
  EXPECT_STREQ(s.SetData(s.c_str() + 1), "abcx");
  s = s;  // self-assignment keeps the text
  EXPECT_STREQ(s, "abcx");
}

TEST(QbxStringTest, CopiesNeverShareABuffer) {
  CQbxString a;
  a = "first";
  CQbxString b(a);
  CQbxString c;
  // The result of the assignment can itself be read as text.
  EXPECT_STREQ(c = a, "first");
  EXPECT_NE(a.c_str(), b.c_str());
  EXPECT_NE(a.c_str(), c.c_str());
  a = "changed";
  EXPECT_STREQ(b, "first");
  EXPECT_STREQ(c, "first");
}

TEST(QbxStringTest, ShortageKeepsTheOldBuffer) {
  ShortageGuard guard;
  CQbxString s;
  s = "abcdef";
  const char* before = s.c_str();

  // The shortage is armed anew before each call that has to meet it.
  tirrel::testing::FailAllocations(0, 1);
  EXPECT_EQ(s.StrCat("x", "y"), nullptr);
  EXPECT_STREQ(s, "abcdef");

  // SetData without memory: the old buffer takes as much as it holds.
  tirrel::testing::FailAllocations(0, 1);
  EXPECT_EQ(s.SetData("0123456789"), nullptr);
  EXPECT_EQ(s.c_str(), before);
  // The old buffer was made for the 6 characters of "abcdef", so of the ten digits "012345" is
  // kept.
  EXPECT_STREQ(s, "012345");

  tirrel::testing::FailAllocations(0, 1);
  // "xy" would fit the old buffer, yet the result is still null: null from SetData does not mean
  // that the text stayed unchanged.
  EXPECT_EQ(s.SetData("xy"), nullptr);
  EXPECT_STREQ(s, "xy");
}

TEST(QbxStringQueueTest, RotationOf31Buffers) {
  CQbxStringQueue pool;
  std::set<CQbxString*> seen;
  CQbxString* first = pool.GetNewItem();
  seen.insert(first);
  // Counting starts at 2 because the first buffer is already in the set; a repeated one would
  // leave the set smaller than 31.
  for (int i = 2; i <= 31; ++i) seen.insert(pool.GetNewItem());
  EXPECT_EQ(seen.size(), 31u);
  EXPECT_EQ(pool.GetNewItem(), first);  // the 32nd request
}

TEST(QbxStringQueueTest, CopiedTextLivesFor30Requests) {
  CQbxStringQueue* pool = CQbxStringQueue::GetDefaultObject();
  ASSERT_NE(pool, nullptr);
  const char* kept = pool->Copy("kept");
  // These requests use up the 30 other buffers; one more would overwrite the kept text.
  for (int i = 0; i < 30; ++i) pool->Copy("other");
  EXPECT_STREQ(kept, "kept");
}

TEST(QbxStringQueueTest, AssignmentCopiesCursorAndTexts) {
  CQbxStringQueue a, b;
  a.Copy("one");
  a.Copy("two");
  b = a;
  // Same position in the rotation, own buffers with the same texts.
  CQbxString* nextA = a.GetNewItem();
  CQbxString* nextB = b.GetNewItem();
  EXPECT_NE(nextA, nextB);
  // Clearing the source first shows that the copy's texts do not depend on it.
  a.Clear();
  // Two copies and one request used positions 1 to 3, so 28 more requests take 4 to 31 and the
  // next one returns to 1.
  for (int i = 0; i < 28; ++i) b.GetNewItem();  // round to position 1
  EXPECT_STREQ(*b.GetNewItem(), "one");
  EXPECT_STREQ(*b.GetNewItem(), "two");
  EXPECT_STREQ(*a.GetNewItem(), "");
}

TEST(QbxStringQueueDeathTest, CopyWithoutMemoryEndsTheProcess) {
  // The threadsafe style runs the statement in a freshly started child process, so the sink and
  // the failing allocations do not reach the other tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        tirrel::test::StderrSink sink;
        platform::ui::SetMessageSink(&sink);
        tirrel::testing::FailAllocations(0, -1);
        CQbxStringQueue::GetDefaultObject()->Copy("text");
      },
      testing::ExitedWithCode(1), tirrel::test::OutMemoryPattern());
}

TEST(QbxStringQueueDeathTest, PoolWithoutMemoryEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The constructor alone is enough to end the process here; no text is ever requested.
  EXPECT_EXIT(
      {
        tirrel::test::StderrSink sink;
        platform::ui::SetMessageSink(&sink);
        tirrel::testing::FailAllocations(0, -1);
        CQbxStringQueue pool;
      },
      testing::ExitedWithCode(1), tirrel::test::OutMemoryPattern());
}

}  // namespace
