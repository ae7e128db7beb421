/*
 * Checks the boundary cases of the time computations, the order of events in a countdown tick, and
 * the probe sequence of the Internet watch. The computations are called on hand-made slot records,
 * and the countdown is ticked by hand or by fake timers with a Recorder behind its callbacks. The
 * watch runs its real thread on a fake clock while the test plays the UI thread and closes each
 * box. Its tests wait for running() to turn false before they end, because the callbacks write
 * into the fixture.
 */
#include "client/examscreen/screen/exam_clock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "client/link/time_query.h"
#include "platform/qt/window_timer.h"
#include "platform/time/clock.h"
#include "tests/peers/sntp/sntp_responder.h"
#include "tests/testkit/wait.h"

namespace velmora::examscreen {
namespace {

// Fields not set here are zero. The texts are copied unchecked and must fit the record's arrays.
StudentInfoRecord Slot(const char* date, const char* start, const char* end, int extra = 0) {
  StudentInfoRecord c{};
  std::strcpy(c.ExamDate, date);
  std::strcpy(c.StartTime, start);
  std::strcpy(c.EndTime, end);
  c.ExtraMinutes = extra;
  return c;
}

TEST(ExamClockTexts, TimeDateAndCountdownTexts) {
  EXPECT_EQ(TimeTextToHHMMSS("09:45"), "094500");
  EXPECT_EQ(DateTextToYYYYMMDD("2026-12-14"), "20261214");
  EXPECT_EQ(DateTextToYYYYMMDD("2026/03/07"), "20260307");
  EXPECT_EQ(FormatCountdown(59), "00:59");
  EXPECT_EQ(FormatCountdown(3599), "59:59");
  // 3599 and 3600 are the two sides of the change to three parts.
  EXPECT_EQ(FormatCountdown(3600), "01:00:00");
  EXPECT_EQ(FormatCountdown(7384), "02:03:04");
}

TEST(ExamClockLimits, TimeLimitFromTheServerClock) {
  // Each row has the same date and start; only the server time, the end and the extra minutes
  // vary.
  struct Case {
    const char* server;
    const char* end;
    int extra;
    bool ok;
    int expected;
  } cases[] = {
      {"20261214105959", "11:00", 0, true, 60},     // the server's seconds are dropped
      {"20261214100000", "11:30", 0, true, 5400},
      {"20261214120000", "11:00", 7, true, 420},    // slot over: only the extra minutes
      {"20261214235900", "23:59", 0, true, 0},
      {"", "11:00", 0, false, 0},                   // no server time
      {"2026121410000", "11:00", 0, false, 0},      // 13 digits
      {"2026121410000x", "11:00", 0, false, 0},
  };
  for (const Case& c : cases) {
    // The value is compared only when the call succeeds.
    int countdown = -1;
    EXPECT_EQ(ComputeTimeLimit(c.server, Slot("2026-12-14", "09:00", c.end, c.extra), &countdown), c.ok) << c.server;
    if (c.ok) {
      EXPECT_EQ(countdown, c.expected) << c.server << " " << c.end;
    }
  }
}

TEST(ExamClockLimits, EarliestHandInKeepsSecondsAndMayBeNegative) {
  EnvRuleInfo settings{};
  settings.EnvValue9 = 10;
  int seconds = 0;
  ASSERT_TRUE(ComputeEarliestHandIn("20261214100530", Slot("2026-12-14", "10:00", "12:00"), settings, &seconds));
  // The limit is 600 seconds after the start, and 5 minutes 30 seconds of it have passed.
  EXPECT_EQ(seconds, 600 - 330);
  ASSERT_TRUE(ComputeEarliestHandIn("20261214103000", Slot("2026-12-14", "10:00", "12:00"), settings, &seconds));
  // Half an hour after the start: 600 - 1800.
  EXPECT_EQ(seconds, -1200);
  EXPECT_FALSE(ComputeEarliestHandIn("", Slot("2026-12-14", "10:00", "12:00"), settings, &seconds));
}

TEST(ExamClockLimits, PracticeSlotLength) {
  // The end hour is lower than the start hour, so a day is added.
  EXPECT_EQ(ComputeSlotLength(Slot("2026-12-14", "23:30", "00:15")), 2700);
  EXPECT_EQ(ComputeSlotLength(Slot("2026-12-14", "08:00", "09:30")), 5400);
}

// The callbacks hold this recorder's address, so it has to outlive the clock and stay in place.
struct Recorder {
  std::vector<std::string> shown;
  int scroll = 0, handIn = 0, warn = 0;
  CExamClock::Actions actions() {
    return {[this](const std::string& t) { shown.push_back(t); }, [this] { ++scroll; }, [this] { ++handIn; },
            [this] { ++warn; }};
  }
};

TEST(ExamClockTicks, SixtySecondsNeverWarnsAndHandsInAfterTheLastSecond) {
  Recorder r;
  CExamClock clock(r.actions(), false, 60, 0);
  // After 59 ticks the count is 1, but the last text shown is 00:02, since a tick shows before it
  // lowers.
  for (int i = 0; i < 59; ++i) clock.Tick();
  // The first tick takes the count from 60 to 59, past the value that warns.
  EXPECT_EQ(r.warn, 0);
  EXPECT_EQ(r.handIn, 0);
  EXPECT_EQ(r.shown.front(), "01:00");
  EXPECT_EQ(r.shown.back(), "00:02");
  clock.Tick();
  EXPECT_EQ(r.shown.back(), "00:01");
  EXPECT_EQ(r.handIn, 1);
  EXPECT_EQ(r.scroll, 0);  // practice: no early hand-in count
}

TEST(ExamClockTicks, SixtyOneWarnsOnTheFirstTick) {
  Recorder r;
  CExamClock clock(r.actions(), false, 61, 0);
  clock.Tick();
  EXPECT_EQ(r.warn, 1);
  clock.Tick();
  // The second tick leaves 59, so the warning is not repeated.
  EXPECT_EQ(r.warn, 1);
}

TEST(ExamClockTicks, EarlyHandInCountsOnlyInExamMode) {
  Recorder r;
  CExamClock clock(r.actions(), true, 1000, 3);
  // The count goes 3, 2, 1; the third tick brings it to 0 and allows the hand-in.
  clock.Tick(), clock.Tick();
  EXPECT_EQ(r.scroll, 0);
  clock.Tick();
  EXPECT_EQ(r.scroll, 1);
  EXPECT_TRUE(clock.earlyEnabled());
  clock.Tick();
  EXPECT_EQ(r.scroll, 1);
  Recorder negative;
  // A negative count means the moment had passed before the screen opened.
  CExamClock late(negative.actions(), true, 1000, -50);
  late.Tick();
  EXPECT_EQ(negative.scroll, 1);
}

TEST(ExamClockTicks, TimerOneDrivesTheCountdownUntilTheHandIn) {
  platform::time::FakeClock fake;
  platform::ui::ClockTimers timers(fake);
  platform::ui::TimerSource* old = platform::ui::SetTimerSource(&timers);
  Recorder r;
  {
    CExamClock clock(r.actions(), true, 5, 0);
    clock.Start();
    timers.Advance(3000);
    EXPECT_EQ(r.shown, (std::vector<std::string>{"00:05", "00:04", "00:03"}));
    timers.Advance(10000);
    EXPECT_EQ(r.handIn, 1);
    // Ten more seconds add only two texts: the clock stops itself at the hand-in on the fifth
    // tick.
    EXPECT_EQ(r.shown.size(), 5u);
    EXPECT_FALSE(clock.running());
  }
  platform::ui::SetTimerSource(old);
}

// The watch under a fake clock: probes follow a script; boxes are closed by
// this thread as the UI thread would.
class WatchTest : public ::testing::Test {
 protected:
  // The watch sleeps through platform::time, so its two minutes pass without real waiting.
  void SetUp() override { platform::time::SetClock(&fake_); }
  void TearDown() override { platform::time::SetClock(nullptr); }

  // In the order of the struct: probe, requestBox, stopExam. The watch thread calls them, so each
  // takes the fixture's mutex.
  CInternetWatch::Actions Actions() {
    return {[this] {
              std::lock_guard lock(m_);
              ++probes_;
              // With the script used up, the member's value is the probe's answer. It stays false
              // here, which the watch takes as silence.
              if (script_.empty()) return blockForever_;
              bool v = script_.front();
              script_.pop_front();
              return v;
            },
            [this](int which) {
              std::lock_guard lock(m_);
              boxes_.push_back(which);
            },
            [this] {
              std::lock_guard lock(m_);
              ++stopped_;
            }};
  }
  size_t boxes() {
    std::lock_guard lock(m_);
    return boxes_.size();
  }

  platform::time::FakeClock fake_;
  std::mutex m_;
  std::deque<bool> script_;
  bool blockForever_ = false;
  std::vector<int> boxes_;
  int probes_ = 0, stopped_ = 0;
};

TEST_F(WatchTest, ContactSilenceContactWarnsAgainAndTwoInARowEndTheExam) {
  // Contact warns with box 1, silence clears the count, so the next contact is a first one again,
  // and the fourth probe brings box 2 and the end.
  script_ = {true, false, true, true};
  CInternetWatch watch(Actions());
  watch.Start();
  ASSERT_TRUE(test::WaitFor([&] { return boxes() == 1; }));
  watch.BoxClosed();
  ASSERT_TRUE(test::WaitFor([&] { return boxes() == 2; }));
  watch.BoxClosed();
  ASSERT_TRUE(test::WaitFor([&] { return boxes() == 3; }));
  watch.BoxClosed();
  ASSERT_TRUE(test::WaitFor([&] { return !watch.running(); }));
  std::lock_guard lock(m_);
  EXPECT_EQ(boxes_, (std::vector<int>{1, 1, 2}));
  EXPECT_EQ(stopped_, 1);
  EXPECT_EQ(probes_, 4);
  // Boxes do not add to the slept time: four probes make 480000 ms.
  EXPECT_EQ(fake_.slept(), 4ull * CInternetWatch::kPeriodMs);  // one probe every two minutes
}

TEST_F(WatchTest, StopEndsTheThreadAtOnceEvenWithABoxOpen) {
  script_ = {true};
  CInternetWatch watch(Actions());
  watch.Start();
  ASSERT_TRUE(test::WaitFor([&] { return boxes() == 1; }));
  // Box 1 is still open; only the stop can wake the thread.
  watch.Stop();
  ASSERT_TRUE(test::WaitFor([&] { return !watch.running(); }));
  std::lock_guard lock(m_);
  EXPECT_EQ(stopped_, 0);
}

TEST_F(WatchTest, StopDuringTheWaitProbesNothing) {
  CInternetWatch watch(Actions());
  watch.Start();
  watch.Stop();
  ASSERT_TRUE(test::WaitFor([&] { return !watch.running(); }));
  std::lock_guard lock(m_);
  // Fake sleeping is quick, so the thread may get through one full wait before Stop is called.
  EXPECT_LE(probes_, 1);
  EXPECT_EQ(stopped_, 0);
}

// The same sequence against a real SNTP exchange: the Python responder
// answers the requests of its pattern ('1') and stays silent otherwise.
TEST_F(WatchTest, RealSntpContactSilenceContactContact) {
  // The pattern matches the scripted true, false, true, true.
  test::SntpResponder responder("1011");
  ASSERT_TRUE(responder.ok());
  const int port = responder.port();
  CInternetWatch::Actions actions = Actions();
  // Only the probe is replaced; the boxes and the stop still go to the fixture. The port is
  // captured by value, as the call runs on the watch thread.
  actions.probe = [port] {
    return client::IsInternetReachable("127.0.0.1", "127.0.0.2", static_cast<uint16_t>(port));
  };
  CInternetWatch watch(std::move(actions));
  watch.Start();
  for (size_t n = 1; n <= 3; ++n) {
    ASSERT_TRUE(test::WaitFor([&] { return boxes() == n; })) << n;
    watch.BoxClosed();
  }
  ASSERT_TRUE(test::WaitFor([&] { return !watch.running(); }));
  std::lock_guard lock(m_);
  EXPECT_EQ(boxes_, (std::vector<int>{1, 1, 2}));
  EXPECT_EQ(stopped_, 1);
}

}  // namespace
}  // namespace velmora::examscreen
