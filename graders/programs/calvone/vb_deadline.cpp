// The run's deadline, per thread.
#include "graders/programs/calvone/vb_deadline.h"

namespace calvone::vbs {

namespace {
// Keeps the deadline in force for the current thread, so Work can charge units without being
// passed it; nested scopes put the outer one back when they end.
thread_local Deadline* t_Deadline = nullptr;
}  // namespace

void Deadline::Look() {
  m_Units = 0;
  if (Clock::now() >= m_End) throw TimeLimit{};
}

DeadlineScope::DeadlineScope(Deadline* deadline) : m_Previous(t_Deadline) { t_Deadline = deadline; }
DeadlineScope::~DeadlineScope() { t_Deadline = m_Previous; }

void Work(size_t units) {
  if (t_Deadline) t_Deadline->Work(units);
}

}  // namespace calvone::vbs
