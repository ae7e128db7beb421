// CQbxCtrlVC: drives a progress bar and times an operation. The bar is
// redrawn only when the position moved by at least the step (one pixel's
// worth of the range), so callers may step it for every byte they process.
// Ticks are the platform clock's 32-bit milliseconds.
#pragma once

#include <cstdint>

#include "base/tirrel/tirrel_export.h"

namespace platform::ui {
class ProgressBar;
}

class TIRREL_API CQbxCtrlVC {
 public:
  CQbxCtrlVC();  // no bar, position 0, range 100, step 1, timing runs

  // Attaches the bar and computes the step; false for null.
  bool SetCtrl(platform::ui::ProgressBar* ctrl);
  // Range 0..abs(n), position 0, new step, update; false without a bar.
  bool SetCtrlRange(int32_t n);
  bool SetPostion(int32_t n);  // position n, update; false without a bar
  // Adds n to the position (also without a bar), update; false without one.
  bool CtrlStep(int32_t n);
  bool IsFull() const;  // position >= range

  void StartTimeCounter();
  void EndTimeCounter();
  // (end - start) ms * 0.001, the current tick standing in for the end
  // while timing runs.
  double GetRunSeconds() const;

 protected:
  // Range divided by the bar's width in pixels (0 without a bar or width).
  void ComputeStep();
  // Sets the bar when it shows a position at least a step away, then takes
  // the bar's (clamped) position back; false without a bar.
  bool UpdataCtrl();

  platform::ui::ProgressBar* m_Ctrl;
  int32_t m_Position;
  int32_t m_Range;
  int32_t m_Step;
  uint32_t m_StartTick;
  uint32_t m_EndTick;  // 0xFFFFFFFF while timing runs
};
