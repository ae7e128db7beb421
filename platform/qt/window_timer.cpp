/*
 * Makes window timers from the installed source: QTimer by default, or one such as ClockTimers,
 * whose time moves only in Advance. ClockTimers holds plain pointers to its timers; a timer enters
 * itself on construction and leaves on destruction. The source may also go first: it then clears
 * the owner of the timers left, and these no longer tick.
 */
#include "platform/qt/window_timer.h"

#include <QTimer>

#include <algorithm>
#include <atomic>

namespace platform::ui {

namespace {

class QtTimer : public WindowTimer {
 public:
  explicit QtTimer(std::function<void()> tick) { QObject::connect(&timer_, &QTimer::timeout, std::move(tick)); }
  void Start(uint32_t periodMs) override { timer_.start(static_cast<int>(periodMs)); }
  void Stop() override { timer_.stop(); }
  bool active() const override { return timer_.isActive(); }

 private:
  QTimer timer_;
};

class QtTimers : public TimerSource {
 public:
  std::unique_ptr<WindowTimer> Make(std::function<void()> tick) override {
    return std::make_unique<QtTimer>(std::move(tick));
  }
};

// Allocated once and not deleted, so it still exists while other static objects are being
// destroyed.
QtTimers& DefaultTimers() {
  static QtTimers* timers = new QtTimers;
  return *timers;
}

std::atomic<TimerSource*> g_source{nullptr};

}  // namespace

TimerSource* SetTimerSource(TimerSource* source) {
  // Null in g_source stands for the QTimer source, but the caller gets that source's address, so
  // the result can be passed back later to restore it.
  TimerSource* previous = g_source.exchange(source);
  return previous ? previous : &DefaultTimers();
}

std::unique_ptr<WindowTimer> MakeWindowTimer(std::function<void()> tick) {
  TimerSource* source = g_source.load();
  return (source ? source : &DefaultTimers())->Make(std::move(tick));
}

class ClockTimers::Timer : public WindowTimer {
 public:
  Timer(ClockTimers& owner, std::function<void()> tick) : owner_(&owner), tick_(std::move(tick)) {
    owner.timers_.push_back(this);
  }
  ~Timer() override {
    if (owner_) std::erase(owner_->timers_, this);
  }
  void Start(uint32_t periodMs) override {
    // With a period of 0 due_ would not move on after a tick and Advance would loop for ever, so 0
    // counts as 1 ms.
    period_ = periodMs ? periodMs : 1;
    due_ = (owner_ ? owner_->now_ : 0) + period_;
    active_ = true;
  }
  void Stop() override { active_ = false; }
  bool active() const override { return active_; }

  ClockTimers* owner_;
  std::function<void()> tick_;
  uint64_t period_ = 1, due_ = 0;
  bool active_ = false;
};

ClockTimers::~ClockTimers() {
  for (Timer* t : timers_) t->owner_ = nullptr;
}

std::unique_ptr<WindowTimer> ClockTimers::Make(std::function<void()> tick) {
  return std::make_unique<Timer>(*this, std::move(tick));
}

void ClockTimers::Advance(uint32_t ms) {
  const uint64_t end = now_ + ms;
  for (;;) {
    // The earliest due tick within the step; a tick may stop, start or
    // destroy timers, so the list is searched afresh each time.
    Timer* next = nullptr;
    for (Timer* t : timers_)
      if (t->active_ && t->due_ <= end && (!next || t->due_ < next->due_)) next = t;
    if (!next) break;
    clock_.Advance(static_cast<uint32_t>(next->due_ - now_));
    now_ = next->due_;
    // Set before the tick, so that a Start or Stop inside the tick has the last word. With period
    // 10 started at 0, Advance(35) ticks at 10, 20 and 30 and leaves 40 as the next due time.
    next->due_ += next->period_;
    // A copy, because the tick may destroy its own timer and tick_ with it.
    auto tick = next->tick_;
    tick();
  }
  clock_.Advance(static_cast<uint32_t>(end - now_));
  now_ = end;
}

int ClockTimers::running() const {
  return static_cast<int>(std::count_if(timers_.begin(), timers_.end(), [](const Timer* t) { return t->active_; }));
}

}  // namespace platform::ui
