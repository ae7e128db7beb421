// The real clock and the process-wide clock switch.
#include "platform/time/clock.h"

#include <ctime>

#include <atomic>
#include <cerrno>

namespace platform::time {
namespace {

// tm counts years from 1900 and months from 0, so tm_year 126 with tm_mon 0 becomes January 2026.
LocalTime FromTm(const tm& t, int milliseconds) {
  LocalTime r;
  r.year = t.tm_year + 1900;
  r.month = t.tm_mon + 1;
  r.day = t.tm_mday;
  r.dayOfWeek = t.tm_wday;
  r.hour = t.tm_hour;
  r.minute = t.tm_min;
  r.second = t.tm_sec > 59 ? 59 : t.tm_sec;  // a leap second is not a SYSTEMTIME value
  r.milliseconds = milliseconds;
  return r;
}

class RealClock : public Clock {
 public:
  uint32_t TickCount() override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Widening before the multiplication leaves the final cast as the one place that wraps: 5 s
    // and 250000000 ns give 5250.
    uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);  // wraps like GetTickCount
  }

  LocalTime Now() override {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm t{};
    localtime_r(&ts.tv_sec, &t);
    return FromTm(t, static_cast<int>(ts.tv_nsec / 1000000));
  }

  void Sleep(uint32_t ms) override {
    // nanosleep rejects a nanosecond part of a full second or more, hence the split: 1500 ms is 1
    // s and 500000000 ns. After a signal the loop sleeps only what rem says is left.
    timespec req{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    timespec rem{};
    while (nanosleep(&req, &rem) != 0 && errno == EINTR) req = rem;
  }
};

// Null stands for the real clock. The pointer is not owned, so an installed clock must outlive its
// use.
std::atomic<Clock*> g_clock{nullptr};

}  // namespace

Clock& SystemClock() {
  static RealClock clock;
  return clock;
}

void SetClock(Clock* clock) { g_clock.store(clock); }

Clock& CurrentClock() {
  Clock* c = g_clock.load();
  return c ? *c : SystemClock();
}

uint32_t FakeClock::TickCount() {
  std::lock_guard lock(mutex_);
  return ticks_;
}

void FakeClock::Sleep(uint32_t ms) {
  {
    // The inner scope releases mutex_ before Advance locks it again; std::mutex is not recursive.
    std::lock_guard lock(mutex_);
    slept_ += ms;
  }
  Advance(ms);
}

void FakeClock::Advance(uint32_t ms) {
  std::lock_guard lock(mutex_);
  ticks_ += ms;  // wraps at 32 bits like the real tick count
  sinceNow_ += ms;
}

void FakeClock::SetNow(const LocalTime& t) {
  std::lock_guard lock(mutex_);
  now_ = t;
  // Earlier advances must not count against the new time; ticks_ runs on.
  sinceNow_ = 0;
}

uint64_t FakeClock::slept() const {
  std::lock_guard lock(mutex_);
  return slept_;
}

LocalTime FakeClock::Now() {
  std::lock_guard lock(mutex_);
  if (sinceNow_ == 0) return now_;
  // Calendar arithmetic in UTC terms, so that no time-zone change can make
  // the fake time jump.
  tm t{};
  t.tm_year = now_.year - 1900;
  t.tm_mon = now_.month - 1;
  t.tm_mday = now_.day;
  t.tm_hour = now_.hour;
  t.tm_min = now_.minute;
  t.tm_sec = now_.second;
  // Milliseconds carry into seconds: 500 plus 600 advanced gives one second and 100 ms.
  int64_t ms = static_cast<int64_t>(now_.milliseconds) + static_cast<int64_t>(sinceNow_);
  time_t base = timegm(&t);
  time_t secs = base + static_cast<time_t>(ms / 1000);
  // gmtime_r also works out the weekday, so now_.dayOfWeek matters only until time moves.
  tm out{};
  gmtime_r(&secs, &out);
  return FromTm(out, static_cast<int>(ms % 1000));
}

}  // namespace platform::time
