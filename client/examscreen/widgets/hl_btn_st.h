// CHLBtnST: the skinned icon button of the dialogs.
//
// SetSkin gives it a normal, a hover and a pressed icon (and keeps a third
// icon id and a mode number it does not draw with); pressing shows the
// pressed icon, releasing brings the others back. Disabled it shows the
// normal icon alone on the button face; enabled again, transparent.
#pragma once

#include <string_view>

#include "client/examscreen/widgets/button_st.h"

namespace examscreen {

class CHLBtnST : public CButtonST {
 public:
  explicit CHLBtnST(QWidget* parent = nullptr);

  // Icons are resource ids (":/ICON/<id>"); caption is GBK. Returns true.
  bool SetSkin(int normalIcon, int hoverIcon, int thirdIcon, int pressedIcon, int mode,
               std::string_view caption, bool transparent);

  int state() const { return state_; }
  int mode() const { return mode_; }
  int thirdIcon() const { return third_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void ShowNormal();

  int normal_ = 0, hover_ = 0, third_ = 0, pressed_ = 0, mode_ = 0;
  int state_ = 0;
  bool transparentSkin_ = false;
};

}  // namespace examscreen
