// The wall-clock bound of a script run. Work anywhere in the interpreter
// is counted in units: a statement or expression step, and every byte or
// array element a value, a conversion or a built-in function goes through.
// Every kUnitsPerLook units the clock is read, and past the deadline
// TimeLimit is thrown, which ends the run whatever On Error says. So one
// statement, however much work it does, runs past the deadline by at most
// the work of kUnitsPerLook units (microseconds).
#pragma once

#include <chrono>
#include <cstddef>

namespace calvone::vbs {

// The run's time is up.
struct TimeLimit {};

class Deadline {
 public:
  using Clock = std::chrono::steady_clock;
  explicit Deadline(Clock::time_point end) : m_End(end) {}
  void Work(size_t units) {
    m_Units += units;
    if (m_Units >= kUnitsPerLook) Look();
  }
  // Reads the clock; throws TimeLimit past the end.
  void Look();

 private:
  static constexpr size_t kUnitsPerLook = 4096;
  Clock::time_point m_End;
  size_t m_Units = 0;
};

// Makes deadline the one work on this thread counts against while it lives.
class DeadlineScope {
 public:
  explicit DeadlineScope(Deadline* deadline);
  ~DeadlineScope();
  DeadlineScope(const DeadlineScope&) = delete;
  DeadlineScope& operator=(const DeadlineScope&) = delete;

 private:
  Deadline* m_Previous;
};

// Counts units against this thread's deadline (none: nothing happens).
void Work(size_t units);

}  // namespace calvone::vbs
