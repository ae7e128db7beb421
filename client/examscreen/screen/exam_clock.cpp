/*
 * Turns the slot's texts and the server's clock into second counts, counts them down on the UI
 * thread, and watches for outside contact on a thread of its own. Slot and server times pass
 * through the same digit reader and mktime, so their difference is in real seconds. CExamClock
 * gets finished counts and reports through callbacks. CInternetWatch and its thread share one
 * State: the mutex guards its flags, and the condition variable ends the wait for a box.
 */
#include "client/examscreen/screen/exam_clock.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>

#include "client/examscreen/screen/hand_in.h"
#include "platform/time/clock.h"

namespace velmora::examscreen {
namespace {

// Exactly n digits must stand at the position; a sign or a blank fails. The output is written only
// on success, so a caller's initial value survives a failure.
bool Digits(std::string_view s, size_t at, size_t n, int* out) {
  if (at + n > s.size()) return false;
  int v = 0;
  for (size_t i = at; i < at + n; ++i) {
    // isdigit is undefined for negative values, which a plain char can hold for non-ASCII bytes.
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    v = v * 10 + (s[i] - '0');
  }
  *out = v;
  return true;
}

// Seconds since the epoch of a local calendar time.
bool LocalSeconds(int y, int mo, int d, int h, int mi, int s, long long* out) {
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  // A negative value lets mktime find out whether daylight saving applied on that date.
  t.tm_isdst = -1;
  std::time_t v = std::mktime(&t);
  if (v == static_cast<std::time_t>(-1)) return false;
  *out = static_cast<long long>(v);
  return true;
}

// The slot's date at one of its times ("YYYYMMDD" + "HHMMSS").
bool SlotSeconds(const StudentInfoRecord& c, std::string_view time, long long* out) {
  // The seconds of the slot time are not read; the slot counts from the full minute.
  const std::string date = DateTextToYYYYMMDD(RecordText(c.ExamDate));
  const std::string hms = TimeTextToHHMMSS(time);
  int y, mo, d, h, mi;
  if (!Digits(date, 0, 4, &y) || !Digits(date, 4, 2, &mo) || !Digits(date, 6, 2, &d) || !Digits(hms, 0, 2, &h) ||
      !Digits(hms, 2, 2, &mi)) {
    return false;
  }
  return LocalSeconds(y, mo, d, h, mi, 0, out);
}

// All fourteen characters must be digits even when the seconds are dropped: 20261214105959 then
// counts as 10:59:00.
bool ServerSeconds(std::string_view t, bool keepSeconds, long long* out) {
  int y, mo, d, h, mi, s;
  if (t.size() != 14 || !Digits(t, 0, 4, &y) || !Digits(t, 4, 2, &mo) || !Digits(t, 6, 2, &d) ||
      !Digits(t, 8, 2, &h) || !Digits(t, 10, 2, &mi) || !Digits(t, 12, 2, &s)) {
    return false;
  }
  return LocalSeconds(y, mo, d, h, mi, keepSeconds ? s : 0, out);
}

}  // namespace

std::string TimeTextToHHMMSS(std::string_view time) {
  // With fewer than two characters the size minus two below would wrap. The short result, such as
  // "900" for "9", then fails in SlotSeconds.
  if (time.size() < 2) return std::string(time) + "00";
  return std::string(time.substr(0, 2)) + std::string(time.substr(time.size() - 2)) + "00";
}

std::string DateTextToYYYYMMDD(std::string_view date) {
  std::string out(date.substr(0, 4));
  // The separators are skipped unseen. The size tests keep substr from throwing; "2026" gives
  // "202626", which has no day and is refused later.
  if (date.size() > 5) out += date.substr(5, 2);
  if (date.size() >= 2) out += date.substr(date.size() - 2);
  return out;
}

std::string FormatCountdown(int seconds) {
  char text[32];
  if (seconds < 3600) {
    std::snprintf(text, sizeof text, "%02d:%02d", seconds / 60, seconds % 60);
  } else {
    // 7384 gives 2 hours, 123 % 60 = 3 minutes and 4 seconds.
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
  }
  return text;
}

// The rest is raised to 0 before the extra minutes are added: one hour after the end with 7 extra
// minutes leaves 420, not -3180.
bool ComputeTimeLimit(std::string_view serverTime, const StudentInfoRecord& candidate, int* countdown) {
  long long now, end;
  if (!ServerSeconds(serverTime, false, &now) || !SlotSeconds(candidate, RecordText(candidate.EndTime), &end)) return false;
  *countdown = static_cast<int>(std::max(0LL, end - now) + 60LL * candidate.ExtraMinutes);
  return true;
}

// Start 10:00, EnvValue9 10 and server time 10:05:30 give 600 - 330 = 270.
bool ComputeEarliestHandIn(std::string_view serverTime, const StudentInfoRecord& candidate,
                           const EnvRuleInfo& settings, int* seconds) {
  long long now, start;
  if (!ServerSeconds(serverTime, true, &now) || !SlotSeconds(candidate, RecordText(candidate.StartTime), &start)) {
    return false;
  }
  *seconds = static_cast<int>(60LL * settings.EnvValue9 + (start - now));
  return true;
}

int ComputeSlotLength(const StudentInfoRecord& candidate) {
  std::string a = TimeTextToHHMMSS(RecordText(candidate.StartTime)), b = TimeTextToHHMMSS(RecordText(candidate.EndTime));
  int h1 = 0, m1 = 0, h2 = 0, m2 = 0;
  // Failures are ignored on purpose of the zeros above: a part that does not read counts as 0.
  Digits(a, 0, 2, &h1), Digits(a, 2, 2, &m1), Digits(b, 0, 2, &h2), Digits(b, 2, 2, &m2);
  // From 23:30 to 00:15 the hours are 0 - 23 + 24 = 1, so 60 + 15 - 30 = 45 minutes.
  int hours = h2 - h1 + (h2 < h1 ? 24 : 0);
  return (hours * 60 + m2 - m1) * 60;
}

CExamClock::CExamClock(Actions actions, bool examMode, int countdown, int earlySeconds)
    : actions_(std::move(actions)), exam_(examMode), countdown_(countdown), early_(earlySeconds) {}

void CExamClock::Start() {
  // Made at the first Start, so a clock driven only through Tick needs no timer. A later Start
  // goes on from the current count.
  if (!timer_) timer_ = platform::ui::MakeWindowTimer([this] { Tick(); });
  timer_->Start(1000);
}

void CExamClock::Stop() {
  if (timer_) timer_->Stop();
}

void CExamClock::Tick() {
  if (exam_ && !earlyEnabled_) {
    // A count of zero or below opens the early hand-in on the first tick; the flag keeps it from
    // being reported twice.
    if (--early_ <= 0) {
      earlyEnabled_ = true;
      if (actions_.enableScroll) actions_.enableScroll();
    }
  }
  // Shown before it is lowered: a count of 5 first shows 00:05, and the tick that hands in shows
  // 00:01.
  if (actions_.show) actions_.show(FormatCountdown(countdown_));
  if (--countdown_ <= 0) {
    // Stopped first, so that the timer cannot ask for a second hand-in while the callback runs.
    Stop();
    if (actions_.handIn) actions_.handIn();
    return;
  }
  // Compared after the lowering: 61 warns on the first tick, while a clock that starts at 60 drops
  // to 59 and does not warn.
  if (countdown_ == 60 && actions_.warn) actions_.warn();
}

// ---- Internet watch ----

struct CInternetWatch::State {
  Actions actions;
  std::mutex mutex;
  std::condition_variable changed;
  // Once set, stop is not cleared, so a stopped watch cannot be started again.
  bool stop = false, boxOpen = false, running = false;
  std::thread thread;
};

CInternetWatch::CInternetWatch(Actions actions) : state_(std::make_shared<State>()) {
  state_->actions = std::move(actions);
}

CInternetWatch::~CInternetWatch() { Stop(); }

void CInternetWatch::Start() {
  std::lock_guard lock(state_->mutex);
  if (state_->running || state_->stop) return;
  state_->running = true;
  state_->thread = std::thread(&CInternetWatch::Run, state_);
}

void CInternetWatch::Stop() {
  std::thread t;
  {
    std::lock_guard lock(state_->mutex);
    state_->stop = true;
    // The handle is moved out under the lock, so the destructor's Stop after an explicit one finds
    // nothing left to detach.
    t = std::move(state_->thread);
  }
  state_->changed.notify_all();
  // A probe may still wait for its answer; the thread keeps the state alive
  // and calls nothing once it sees the stop.
  if (t.joinable()) t.detach();
}

void CInternetWatch::BoxClosed() {
  {
    std::lock_guard lock(state_->mutex);
    state_->boxOpen = false;
  }
  state_->changed.notify_all();
}

bool CInternetWatch::running() const {
  std::lock_guard lock(state_->mutex);
  return state_->running;
}

void CInternetWatch::Run(std::shared_ptr<State> s) {
  auto stopped = [&] {
    std::lock_guard lock(s->mutex);
    return s->stop;
  };
  // Shows a box through the UI thread and waits until it is closed or the
  // watch is stopped; false when stopped.
  auto box = [&](int which) {
    std::unique_lock lock(s->mutex);
    if (s->stop) return false;
    // Set before the request, because the box may be closed before the wait below begins. The lock
    // is released for the call, since BoxClosed takes the same mutex.
    s->boxOpen = true;
    lock.unlock();
    s->actions.requestBox(which);
    lock.lock();
    s->changed.wait(lock, [&] { return s->stop || !s->boxOpen; });
    return !s->stop;
  };
  int count = 0;
  for (;;) {
    // 1200 short sleeps instead of one long one, so a stop is seen within a step. The break leaves
    // only this loop, hence the second test after it.
    for (uint32_t waited = 0; waited < kPeriodMs; waited += 100) {
      if (stopped()) break;
      platform::time::Sleep(100);
    }
    if (stopped()) break;
    if (!s->actions.probe()) {
      count = 0;
      continue;
    }
    if (count == 0) {
      if (!box(1)) break;
      count = 1;
      continue;
    }
    if (!box(2)) break;
    std::unique_lock lock(s->mutex);
    // Tested and called under the lock: after Stop has returned, stopExam is no longer called. The
    // callback must therefore post and not call back into the watch.
    if (!s->stop) s->actions.stopExam();
    break;
  }
  std::lock_guard lock(s->mutex);
  s->running = false;
}

}  // namespace velmora::examscreen
