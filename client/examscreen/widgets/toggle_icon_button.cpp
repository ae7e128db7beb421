/*
 * Keeps an on/off state that a left release inside the button flips, swapping the icon and posting
 * the letter to the parent. The message carries no state, so a receiver has to ask IsOn().
 */
#include "client/examscreen/widgets/toggle_icon_button.h"

#include <QMouseEvent>

#include "platform/qt/message_bus.h"

namespace examscreen {

CToggleIconButton::CToggleIconButton(QWidget* parent) : CButtonST(parent) {}

bool CToggleIconButton::SetIcons(int offIcon, int onIcon) {
  offIcon_ = offIcon, onIcon_ = onIcon;
  SetBtnCursor(Qt::PointingHandCursor);
  DrawTransparent(true);
  return SetOff();
}

void CToggleIconButton::SetOn() {
  SetIcon(LoadIconResource(onIcon_));
  on_ = true;
}

bool CToggleIconButton::SetOff() {
  SetIcon(LoadIconResource(offIcon_));
  on_ = false;
  return true;
}

bool CToggleIconButton::SetLetter(char letter) {
  letter_ = letter;
  return true;
}

void CToggleIconButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    if (on_)
      SetOff();
    else
      SetOn();
    using platform::ui::MessageBus;
    // The unsigned cast keeps a byte such as 0xB0 at 176 instead of a negative number where char
    // is signed.
    MessageBus::Post(MessageBus::HandleOf(parentWidget()), WM_OPTION_TOGGLED,
                     static_cast<unsigned char>(letter_), 0);
  }
  CButtonST::mouseReleaseEvent(event);
}

}  // namespace examscreen
