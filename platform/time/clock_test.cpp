#include "platform/time/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

namespace {

using namespace platform::time;

TEST(SystemClock, TicksFollowRealSleeps) {
  Clock& c = SystemClock();
  uint32_t before = c.TickCount();
  c.Sleep(60);
  uint32_t elapsed = c.TickCount() - before;  // wrap-safe difference
  EXPECT_GE(elapsed, 60u);
  // Only a unit mix-up (seconds for milliseconds) takes this long; a loaded
  // machine does not.
  EXPECT_LT(elapsed, 30000u);
}

TEST(SystemClock, NowIsLocalTime) {
  // A fixed zone without daylight saving makes the local hour predictable.
  const char* old = std::getenv("TZ");
  std::string saved = old ? old : "";
  setenv("TZ", "Asia/Shanghai", 1);
  tzset();
  // Read again when a second boundary fell between the readings. The
  // bracketing readings use the precise real-time clock: time() may serve a
  // coarse clock that lags a few milliseconds behind it.
  auto seconds = [] { return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()); };
  time_t t0 = 0, t1 = 0;
  LocalTime now;
  for (int attempt = 0; attempt < 100 && (attempt == 0 || t0 != t1); ++attempt) {
    t0 = seconds();
    now = SystemClock().Now();
    t1 = seconds();
  }
  if (old) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
  tzset();

  tm utc{};
  gmtime_r(&t0, &utc);
  if (t0 != t1) GTEST_SKIP() << "second boundary crossed";
  EXPECT_EQ(now.hour, (utc.tm_hour + 8) % 24);
  EXPECT_EQ(now.minute, utc.tm_min);
  EXPECT_EQ(now.second, utc.tm_sec);
  EXPECT_GE(now.year, 2024);
  EXPECT_GE(now.milliseconds, 0);
  EXPECT_LT(now.milliseconds, 1000);
  EXPECT_GE(now.dayOfWeek, 0);
  EXPECT_LE(now.dayOfWeek, 6);
}

TEST(CurrentClock, InstalledClockServesTheShorthandsUntilRemoved) {
  FakeClock fake;
  SetClock(&fake);
  EXPECT_EQ(&CurrentClock(), &fake);
  Sleep(20000);  // a 20-second wait costs nothing
  EXPECT_EQ(TickCount(), 20000u);
  EXPECT_EQ(fake.slept(), 20000u);
  SetClock(nullptr);
  EXPECT_EQ(&CurrentClock(), &SystemClock());
}

TEST(FakeClock, NowMovesWithTheTicksAcrossTheYear) {
  FakeClock c;
  c.SetNow({2026, 12, 31, 4, 23, 59, 59, 500});
  EXPECT_EQ(c.Now().second, 59);  // unchanged until time moves
  c.Advance(600);
  LocalTime t = c.Now();
  EXPECT_EQ(t.year, 2027);
  EXPECT_EQ(t.month, 1);
  EXPECT_EQ(t.day, 1);
  EXPECT_EQ(t.dayOfWeek, 5);  // a Friday
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.minute, 0);
  EXPECT_EQ(t.second, 0);
  EXPECT_EQ(t.milliseconds, 100);
  EXPECT_EQ(c.slept(), 0u);  // advancing is not sleeping

  c.SetNow({2028, 2, 28, 1, 12, 0, 0, 0});
  c.Advance(24u * 3600 * 1000);
  t = c.Now();
  EXPECT_EQ(t.month, 2);
  EXPECT_EQ(t.day, 29);  // leap year
  EXPECT_EQ(t.dayOfWeek, 2);
}

TEST(FakeClock, TicksWrapAt32BitsLikeTheRealCount) {
  FakeClock c;
  c.Advance(0xFFFFFF00u);
  uint32_t before = c.TickCount();
  c.Sleep(0x200);
  EXPECT_EQ(c.TickCount(), 0x100u);
  EXPECT_EQ(c.TickCount() - before, 0x200u);
  EXPECT_EQ(c.slept(), 0x200u);
}

TEST(FakeClock, SleepsFromSeveralThreadsAddUp) {
  FakeClock c;
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] {
      for (int k = 0; k < 1000; ++k) c.Sleep(1);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(c.TickCount(), 4000u);
  EXPECT_EQ(c.slept(), 4000u);
}

}  // namespace
