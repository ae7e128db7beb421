/*
 * Drives a notification icon through QSystemTrayIcon, or just records the requests when there is
 * no tray or the fallback is forced. Add, Modify and Remove log the request before checking it, so
 * refused ones appear in calls() too. Clicks reach the callback through Notify as mouse message
 * numbers.
 */
#include "platform/qt/tray.h"

#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

namespace platform::ui {

Tray::Tray(bool forceFallback) : fallback_(forceFallback || !QSystemTrayIcon::isSystemTrayAvailable()) {}

Tray::~Tray() { delete icon_; }

bool Tray::Add(const QIcon& icon, const QString& tip) {
  calls_.push_back({Call::kAdd, tip});
  if (shown_) return false;  // the shell refuses a second add of the same icon
  if (!fallback_) {
    icon_ = new QSystemTrayIcon(icon);
    icon_->setToolTip(tip);
    // The lambda goes through Notify, which looks at callback_ at click time, so SetCallback may
    // come after Add.
    QObject::connect(icon_, &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
      switch (reason) {
        case QSystemTrayIcon::DoubleClick: Notify(WM_LBUTTONDBLCLK); break;
        case QSystemTrayIcon::Context: Notify(WM_RBUTTONUP); break;
        case QSystemTrayIcon::MiddleClick: Notify(WM_MBUTTONUP); break;
        case QSystemTrayIcon::Trigger: Notify(WM_LBUTTONUP); break;
        default: break;
      }
    });
    icon_->show();
  }
  shown_ = true;
  return true;
}

bool Tray::Modify(const QIcon& icon, const QString& tip) {
  calls_.push_back({Call::kModify, tip});
  if (!shown_) return false;
  if (icon_) {
    icon_->setIcon(icon);
    icon_->setToolTip(tip);
  }
  return true;
}

bool Tray::Remove() {
  calls_.push_back({Call::kRemove, QString()});
  if (!shown_) return false;
  delete icon_;
  icon_ = nullptr;
  shown_ = false;
  return true;
}

void Tray::Notify(uint32_t mouseMessage) {
  if (callback_) callback_(mouseMessage);
}

int Tray::Popup(QMenu& menu) {
  // icon_ is also null before Add and after Remove, so scripted choices answer then even where a
  // tray exists.
  if (!icon_) {
    if (choices_.empty()) return 0;
    int choice = choices_.front();
    choices_.pop_front();
    return choice;
  }
  QAction* chosen = menu.exec(QCursor::pos());
  // An action without data gives 0 too, the same as a dismissed menu.
  return chosen ? chosen->data().toInt() : 0;
}

}  // namespace platform::ui
