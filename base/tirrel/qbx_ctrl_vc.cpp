/*
 * Keeps its own position and passes it to the bar only once the two differ by the step. A bar must
 * be attached before the range or position is set, while stepping counts even without one. Timing
 * starts at construction and runs until an end tick is stored.
 */
#include "base/tirrel/qbx_ctrl_vc.h"

#include "platform/time/clock.h"
#include "platform/ui/ui.h"

namespace {
constexpr uint32_t kTimingRuns = 0xFFFFFFFFu;
}  // namespace

CQbxCtrlVC::CQbxCtrlVC()
    : m_Ctrl(nullptr),
      m_Position(0),
      m_Range(100),
      m_Step(1),
      m_StartTick(platform::time::TickCount()),
      m_EndTick(kTimingRuns) {}

bool CQbxCtrlVC::SetCtrl(platform::ui::ProgressBar* ctrl) {
  m_Ctrl = ctrl;
  if (!ctrl) return false;
  ComputeStep();
  return true;
}

bool CQbxCtrlVC::SetCtrlRange(int32_t n) {
  if (!m_Ctrl) return false;
  // abs() of the smallest value does not fit; the largest range stands in.
  const int32_t range = n == INT32_MIN ? INT32_MAX : (n < 0 ? -n : n);
  m_Ctrl->SetRange(0, range);
  m_Position = 0;
  m_Range = range;
  // Must follow the new m_Range, which it divides by the width.
  ComputeStep();
  UpdataCtrl();
  return true;
}

bool CQbxCtrlVC::SetPostion(int32_t n) {
  if (!m_Ctrl) return false;
  m_Position = n;
  UpdataCtrl();
  return true;
}

bool CQbxCtrlVC::CtrlStep(int32_t n) {
  // 32-bit arithmetic that wraps instead of overflowing.
  m_Position = static_cast<int32_t>(static_cast<uint32_t>(m_Position) + static_cast<uint32_t>(n));
  return UpdataCtrl();
}

bool CQbxCtrlVC::IsFull() const { return m_Position >= m_Range; }

void CQbxCtrlVC::ComputeStep() {
  m_Step = 0;
  if (!m_Ctrl) return;
  const int32_t width = m_Ctrl->PixelWidth();
  // Whole division: 10000 over 200 pixels gives 50, 100 over 300 gives 0, and with 0 each update
  // draws.
  if (width >= 1) m_Step = m_Range / width;
}

bool CQbxCtrlVC::UpdataCtrl() {
  if (!m_Ctrl) return false;
  // Held in 64 bits, as the distance between two 32-bit positions may not fit in 32.
  const int64_t shown = m_Ctrl->GetPos();
  const int64_t moved = shown > m_Position ? shown - m_Position : m_Position - shown;
  if (moved >= m_Step) {
    m_Ctrl->SetPos(m_Position);
    m_Ctrl->Redraw();
    // The bar clamps the position to its range.
    m_Position = m_Ctrl->GetPos();
  }
  return true;
}

void CQbxCtrlVC::StartTimeCounter() {
  m_EndTick = kTimingRuns;
  m_StartTick = platform::time::TickCount();
}

void CQbxCtrlVC::EndTimeCounter() { m_EndTick = platform::time::TickCount(); }

double CQbxCtrlVC::GetRunSeconds() const {
  const uint32_t end = m_EndTick == kTimingRuns ? platform::time::TickCount() : m_EndTick;
  // Unsigned subtraction survives the tick's wrap: 0x100 - 0xFFFFFF00 is 0x200, or 0.512 s.
  return static_cast<uint32_t>(end - m_StartTick) * 0.001;
}
