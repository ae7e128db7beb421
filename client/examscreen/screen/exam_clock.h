// The exam screen's time keeping: the time limit and the earliest early
// hand-in from the exam slot against the exam-site server's clock, the
// practice slot length, the once-a-second countdown (timer 1) and the
// Internet watch thread.
//
// The computations are free functions over the records so that the
// boundary cases are tested without a window. CExamClock runs on the UI
// thread through a window timer (injectable for tests). CInternetWatch's
// thread never touches a window: it asks for its message boxes through a
// thread-safe request (the screen posts to itself and answers with
// BoxClosed) and stops at once when asked, also while a box is open.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "client/db/exam_site_records.h"
#include "platform/qt/window_timer.h"

namespace velmora::examscreen {

// "HH:MM" → "HHMM00" (first two and last two characters).
std::string TimeTextToHHMMSS(std::string_view time);
// "YYYY-MM-DD" → "YYYYMMDD" (characters 0-3, 5-6 and the last two).
std::string DateTextToYYYYMMDD(std::string_view date);
// "%02d:%02d" under one hour, else "%02d:%02d:%02d".
std::string FormatCountdown(int seconds);

// Seconds left from a 14-digit server time (seconds dropped) to the slot's
// end, never below 0, plus ExtraMinutes. False for a server time that is
// not 14 digits or a slot date/time that does not read.
bool ComputeTimeLimit(std::string_view serverTime, const StudentInfoRecord& candidate, int* countdown);
// EnvValue9 minutes after the slot's start, counted from the server time
// (with its seconds); may be negative.
bool ComputeEarliestHandIn(std::string_view serverTime, const StudentInfoRecord& candidate,
                           const EnvRuleInfo& settings, int* seconds);
// Practice: the slot length in seconds, across midnight when the end hour
// is before the start hour.
int ComputeSlotLength(const StudentInfoRecord& candidate);

inline constexpr const char kMessageOneMinute[] =
    "注意，60秒后自动收卷。请务必保存各操作题的操作文档。\r\n\r\n确认：继续答题";
inline constexpr const char kMessageInternetFirst[] =
    "检测到本机与Internet外网连通，请迅速切断外网连接。第二次检测到外网连通时，将强制退出考试。";
inline constexpr const char kMessageInternetSecond[] =
    "第二次检测到本机与Internet外网连通，考试系统准备退出，请断开外网后，重新登录。";
inline constexpr const char kMessageNoStartTime[] = "无法提交考生考试开始时间。请检测网络。重新启动。";
inline constexpr const char kMessageNoStartState[] = "无法更新考生当前状态。请监考机进行处理。(EX ING)";

// Timer 1 of the exam screen.
class CExamClock {
 public:
  struct Actions {
    std::function<void(const std::string&)> show;  // the segment clock's text
    std::function<void()> enableScroll;             // early hand-in allowed
    std::function<void()> handIn;                   // automatic hand-in (type 1)
    std::function<void()> warn;                     // the one-minute warning box
  };
  CExamClock(Actions actions, bool examMode, int countdown, int earlySeconds);

  void Start();  // every 1000 ms
  void Stop();
  bool running() const { return timer_ && timer_->active(); }
  // One tick; public so that the screen and tests can drive it.
  void Tick();

  int countdown() const { return countdown_; }
  // A new time limit from the server (the main dialog's refresh).
  void SetCountdown(int seconds) { countdown_ = seconds; }
  int earlySeconds() const { return early_; }
  bool earlyEnabled() const { return earlyEnabled_; }

 private:
  Actions actions_;
  bool exam_;
  int countdown_, early_;
  bool earlyEnabled_ = false;
  std::unique_ptr<platform::ui::WindowTimer> timer_;
};

// The watch: every two minutes probe the time servers; the first contact
// warns, a second contact in a row ends the exam. A silent probe resets.
class CInternetWatch {
 public:
  struct Actions {
    std::function<bool()> probe;                // any time server answered
    std::function<void(int which)> requestBox;  // 1 first, 2 second; thread-safe
    std::function<void()> stopExam;             // thread-safe (posts to the owner)
  };
  static constexpr uint32_t kPeriodMs = 120000;

  explicit CInternetWatch(Actions actions);
  ~CInternetWatch();  // stops the thread

  void Start();
  // Returns at once; the thread leaves at its next step and touches
  // nothing of the caller afterwards.
  void Stop();
  // The UI thread tells that the requested box was closed.
  void BoxClosed();
  bool running() const;

 private:
  struct State;
  static void Run(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

}  // namespace velmora::examscreen
