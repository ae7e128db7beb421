// Window timers (SetTimer/KillTimer) behind an injectable source, so that
// countdowns of dialogs run in tests without waiting.
//
// The default source makes QTimers. ClockTimers is for tests: its timers
// fire only when the test advances the fake clock through it, each due
// tick in time order, on the calling (UI) thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/time/clock.h"

namespace platform::ui {

class WindowTimer {
 public:
  virtual ~WindowTimer() = default;
  // (Re)starts the timer with a period; each period calls the tick.
  virtual void Start(uint32_t periodMs) = 0;
  virtual void Stop() = 0;
  virtual bool active() const = 0;
};

class TimerSource {
 public:
  virtual ~TimerSource() = default;
  virtual std::unique_ptr<WindowTimer> Make(std::function<void()> tick) = 0;
};

// Installs a source for the process (nullptr restores the QTimer one);
// returns the previous.
TimerSource* SetTimerSource(TimerSource* source);
std::unique_ptr<WindowTimer> MakeWindowTimer(std::function<void()> tick);

// Timers driven by a fake clock.
class ClockTimers : public TimerSource {
 public:
  explicit ClockTimers(time::FakeClock& clock) : clock_(clock) {}
  ~ClockTimers() override;
  std::unique_ptr<WindowTimer> Make(std::function<void()> tick) override;
  // Moves the clock on by ms, firing every timer tick that falls due.
  void Advance(uint32_t ms);
  // How many timers are running.
  int running() const;

 private:
  class Timer;
  friend class Timer;
  time::FakeClock& clock_;
  uint64_t now_ = 0;
  std::vector<Timer*> timers_;
};

}  // namespace platform::ui
