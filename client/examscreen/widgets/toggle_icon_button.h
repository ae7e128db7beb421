// CToggleIconButton: a two-state icon button that tells its parent of each
// toggle by posting the option-toggled message (0x40a) with its letter.
#pragma once

#include "client/examscreen/widgets/button_st.h"

namespace examscreen {

inline constexpr uint32_t WM_OPTION_TOGGLED = 0x40a;

class CToggleIconButton : public CButtonST {
 public:
  explicit CToggleIconButton(QWidget* parent = nullptr);

  // Icons are resource ids. Shows the off icon and clears the flag; true.
  bool SetIcons(int offIcon, int onIcon);
  void SetOn();
  bool SetOff();
  bool IsOn() const { return on_; }
  // The byte reported with each toggle (a blank at first); true.
  bool SetLetter(char letter);
  char letter() const { return letter_; }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool on_ = false;
  int offIcon_ = 0, onIcon_ = 0;
  char letter_ = ' ';
};

}  // namespace examscreen
