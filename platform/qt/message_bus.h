// Window messages between the system's windows: (id, wParam, lParam) as the
// dialogs exchange them, over Qt events.
//
// A window attaches itself with a handler and gets a handle (its "HWND").
// Post is callable from any thread and queues the message for the window's
// thread; Send is a direct call on the window's thread (from another thread
// it waits until the window's thread has handled it). A window that was
// closed or destroyed is detached: what is posted to it afterwards, or was
// still queued, is dropped, and Post reports false.
#pragma once

#include <QEvent>
#include <QObject>

#include <cstdint>
#include <functional>

namespace platform::ui {

using WindowHandle = uintptr_t;  // 0 = no window
using WParam = uintptr_t;
using LParam = intptr_t;
using MessageHandler = std::function<LParam(uint32_t id, WParam wParam, LParam lParam)>;

// The event that carries one posted message.
class WindowMessageEvent : public QEvent {
 public:
  WindowMessageEvent(WindowHandle target, uint32_t id, WParam wParam, LParam lParam);
  static QEvent::Type EventType();
  WindowHandle target() const { return target_; }
  uint32_t id() const { return id_; }
  WParam wParam() const { return wParam_; }
  LParam lParam() const { return lParam_; }

 private:
  WindowHandle target_;
  uint32_t id_;
  WParam wParam_;
  LParam lParam_;
};

class MessageBus {
 public:
  // Attaches a window (any QObject; a widget is also detached when it is
  // closed). Attaching again replaces the handler and keeps the handle.
  static WindowHandle Attach(QObject* window, MessageHandler handler);
  static void Detach(WindowHandle window);
  // The handle of an attached window, 0 when it is not attached.
  static WindowHandle HandleOf(const QObject* window);
  static bool IsWindow(WindowHandle window);

  // Queues the message; false when the window is not (or no longer) there.
  static bool Post(WindowHandle window, uint32_t id, WParam wParam = 0, LParam lParam = 0);
  // Runs the handler now on the window's thread; 0 when the window is gone.
  static LParam Send(WindowHandle window, uint32_t id, WParam wParam = 0, LParam lParam = 0);

  // Lets the calling thread's window messages run until `ms` milliseconds
  // (by the injectable clock) have passed.
  static void PumpFor(uint32_t ms);
};

}  // namespace platform::ui
