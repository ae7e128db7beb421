// The notification-area icon with its callback and pop-up menu.
//
// Over QSystemTrayIcon where the desktop has a tray. Where it has none (a
// bare X server, the offscreen platform) the tray records what it was asked
// (add, modify, remove, with the tip) and menus answer a scripted choice, so
// that the program runs the same and tests can see what it did.
// The callback receives the mouse message the shell would send
// (WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONUP, …).
#pragma once

#include <QIcon>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QSystemTrayIcon;

namespace platform::ui {

enum : uint32_t {
  WM_MOUSEMOVE = 0x200,
  WM_LBUTTONDOWN = 0x201,
  WM_LBUTTONUP = 0x202,
  WM_LBUTTONDBLCLK = 0x203,
  WM_RBUTTONDOWN = 0x204,
  WM_RBUTTONUP = 0x205,
  WM_MBUTTONUP = 0x208,
};

class Tray {
 public:
  struct Call {
    enum Kind { kAdd, kModify, kRemove } kind;
    QString tip;
  };
  using Callback = std::function<void(uint32_t mouseMessage)>;

  // forceFallback: record even where a tray exists (tests).
  explicit Tray(bool forceFallback = false);
  ~Tray();
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;

  bool Add(const QIcon& icon, const QString& tip);
  bool Modify(const QIcon& icon, const QString& tip);
  bool Remove();
  bool shown() const { return shown_; }
  // True when a real tray holds the icon.
  bool real() const { return icon_ != nullptr; }

  void SetCallback(Callback callback) { callback_ = std::move(callback); }
  // What the shell does on a click: the callback gets the message.
  void Notify(uint32_t mouseMessage);

  // Shows the menu at the pointer and returns the chosen action's data as
  // an int (the command id), 0 when nothing was chosen. Without a tray the
  // next scripted choice is returned (0 when none).
  int Popup(QMenu& menu);
  void ScriptChoice(int commandId) { choices_.push_back(commandId); }

  const std::vector<Call>& calls() const { return calls_; }

 private:
  bool fallback_;
  bool shown_ = false;
  QSystemTrayIcon* icon_ = nullptr;
  Callback callback_;
  std::vector<Call> calls_;
  std::deque<int> choices_;
};

}  // namespace platform::ui
