// Waiting in tests for what another program does, so that no verdict depends
// on how fast the machine is.
//
// WaitFor polls a condition in real time (a file written, a window mapped, a
// process ended) up to a bound so generous that only a fault reaches it,
// never a slow or loaded machine (two cores, sanitizers, parallel tests).
//
// SettledClock is for code whose waits are fixed pauses and loop counts
// (platform::time) while an outside program works: time is virtual as with
// FakeClock, and every Sleep first waits until the test's condition says the
// outside programs have done what they were started for. The code then meets
// the same events after the same pauses on every machine. The real waiting of
// one clock is bounded by one budget, so a fault costs that budget once.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/time/clock.h"

namespace velmora::test {

// The bound of every real-time wait of a test.
inline constexpr uint32_t kEventWaitMs = 60000;

// True as soon as ready() holds; false when boundMs passed without it.
// ready() is asked every poll (a short one for states that last briefly).
bool WaitFor(const std::function<bool()>& ready, uint32_t boundMs = kEventWaitMs,
             std::chrono::microseconds poll = std::chrono::milliseconds(10));

// Runs work on a thread of its own and waits up to boundMs for it to end.
// Work still running then is a fault the test cannot step past (it may go
// on using the test's objects): the process ends at once, failed, after a
// message naming what.
void EndsWithin(const char* what, const std::function<void()>& work, uint32_t boundMs = kEventWaitMs);

// The children of this process that are still running (not ended, not
// zombies), read from /proc.
std::vector<pid_t> RunningChildren();

class SettledClock : public platform::time::FakeClock {
 public:
  explicit SettledClock(std::function<bool()> settled, uint32_t budgetMs = kEventWaitMs);
  void Sleep(uint32_t ms) override;

 private:
  std::function<bool()> settled_;
  uint32_t budgetMs_;
};

}  // namespace velmora::test
