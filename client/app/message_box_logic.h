// The state of the client's message box with a countdown and an optional
// confirmation code, apart from its window so that tests drive it alone.
//
// Results: 1 when CONFIRM was accepted, 2 when the box ended by BACK, Esc
// or the countdown. A box opened with N seconds ends on the (N+1)-th tick;
// 0 seconds mean 10, -1 no countdown. A wrong code flashes the code label
// (red, then white, alternating) and keeps the box open.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "client/examscreen/widgets/colorref.h"

namespace client {

using examscreen::COLORREF;

class MessageBoxLogic {
 public:
  static constexpr int kConfirmed = 1;
  static constexpr int kBack = 2;

  // Stores the inputs; the code without blanks at both ends, upper-cased.
  void Set(std::string_view text, int mode, int seconds, std::string_view code);

  const std::string& text() const { return text_; }
  const std::string& code() const { return code_; }
  int mode() const { return mode_; }

  // Opening.
  COLORREF TextColour() const;
  bool CentreOnDesktop() const;
  bool BackVisible() const { return mode_ != 0; }
  bool CodeAsked() const { return !code_.empty(); }
  COLORREF LabelColour() const { return labelColour_; }
  // Starts the countdown; false when there is none.
  bool StartCountdown();
  int remaining() const { return remaining_; }
  bool counting() const { return counting_; }

  // One timer tick; the result when the box ends.
  std::optional<int> Tick();
  // CONFIRM with the typed code (GBK); the result when the box ends.
  std::optional<int> Confirm(std::string_view typed);

  // Blanks off both ends and ASCII letters upper-cased (GBK-safe).
  static std::string Normalise(std::string_view code);

 private:
  std::string text_, code_;
  int mode_ = 0, seconds_ = 0, remaining_ = 0;
  bool counting_ = false;
  bool labelFlashed_ = false;
  COLORREF labelColour_ = examscreen::RGB(255, 255, 255);
};

}  // namespace client
