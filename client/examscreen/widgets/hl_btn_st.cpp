/*
 * Exchanges the base button's pictures as the button is pressed, released, enabled or disabled.
 * SetSkin has to run first: until it sets state_ to 1, the handlers here pass events on without
 * touching the icons.
 */
#include "client/examscreen/widgets/hl_btn_st.h"

#include <QMouseEvent>

#include "platform/qt/qt_text.h"

namespace examscreen {

CHLBtnST::CHLBtnST(QWidget* parent) : CButtonST(parent) {}

bool CHLBtnST::SetSkin(int normalIcon, int hoverIcon, int thirdIcon, int pressedIcon, int mode,
                       std::string_view caption, bool transparent) {
  setText(platform::ui::FromGbk(caption));
  normal_ = normalIcon, hover_ = hoverIcon, third_ = thirdIcon, pressed_ = pressedIcon, mode_ = mode;
  // The hand pointer (the dialogs' cursor resource 389).
  SetBtnCursor(Qt::PointingHandCursor);
  // Reads the icon ids, so they must be stored before this call.
  ShowNormal();
  state_ = 1;
  transparentSkin_ = transparent;
  DrawTransparent(transparent);
  return true;
}

void CHLBtnST::ShowNormal() { SetIcon(LoadIconResource(normal_), LoadIconResource(hover_)); }

void CHLBtnST::mousePressEvent(QMouseEvent* event) {
  if (state_ == 1 && event->button() == Qt::LeftButton) {
    QPixmap pressed = LoadIconResource(pressed_);
    // Given as both pictures, so that hovering does not change what is shown.
    SetIcon(pressed, pressed);
  }
  CButtonST::mousePressEvent(event);
}

void CHLBtnST::mouseReleaseEvent(QMouseEvent* event) {
  // Done before the base call, which may emit clicked, so slots already find the normal icons
  // back.
  if (state_ == 1 && event->button() == Qt::LeftButton) ShowNormal();
  CButtonST::mouseReleaseEvent(event);
}

void CHLBtnST::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange && state_ == 1) {
    if (isEnabled()) {
      ShowNormal();
      DrawTransparent(transparentSkin_);
    } else {
      SetIcon(LoadIconResource(normal_));
      // transparentSkin_ keeps the skin's own choice for when the button is enabled again.
      DrawTransparent(false);
    }
  }
  CButtonST::changeEvent(event);
}

}  // namespace examscreen
