// Time as the system sees it: tick counts, local time and sleeping, behind an
// injectable clock so that tests of long waits and countdowns run in
// milliseconds.
#pragma once

#include <cstdint>
#include <mutex>

namespace platform::time {

// Local calendar time, the fields of a SYSTEMTIME.
struct LocalTime {
  int year = 0, month = 0, day = 0, dayOfWeek = 0;
  int hour = 0, minute = 0, second = 0, milliseconds = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary start, wrapping at 32 bits.
  virtual uint32_t TickCount() = 0;
  virtual LocalTime Now() = 0;
  virtual void Sleep(uint32_t ms) = 0;
};

// The real clock (CLOCK_MONOTONIC, localtime_r, nanosleep).
Clock& SystemClock();

// Installs a clock for the whole process; nullptr restores the real one.
void SetClock(Clock* clock);
Clock& CurrentClock();

// Shorthands through the current clock.
inline uint32_t TickCount() { return CurrentClock().TickCount(); }
inline LocalTime Now() { return CurrentClock().Now(); }
inline void Sleep(uint32_t ms) { CurrentClock().Sleep(ms); }

// A clock for tests: time moves only when someone sleeps or calls Advance.
// Now() moves with the ticks from the time last set. Safe to use from several
// threads (a worker may sleep while the test reads the ticks).
class FakeClock : public Clock {
 public:
  uint32_t TickCount() override;
  LocalTime Now() override;
  void Sleep(uint32_t ms) override;
  void Advance(uint32_t ms);
  void SetNow(const LocalTime& t);
  // Total of the milliseconds passed to Sleep (Advance alone does not count).
  uint64_t slept() const;

 private:
  mutable std::mutex mutex_;
  uint32_t ticks_ = 0;
  uint64_t slept_ = 0;
  uint64_t sinceNow_ = 0;  // ms advanced since SetNow
  LocalTime now_{2026, 1, 1, 4, 8, 0, 0, 0};
};

}  // namespace platform::time
