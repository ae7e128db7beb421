#include "platform/qt/message_bus.h"

#include <QPointer>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <mutex>
#include <unordered_map>

#include "platform/time/clock.h"

namespace platform::ui {

namespace {

// Watches one attached window: delivers its messages and detaches it when
// it closes or goes.
class Attachment : public QObject {
 public:
  Attachment(QObject* window, WindowHandle handle) : window_(window), handle_(handle) {}
  bool eventFilter(QObject* watched, QEvent* event) override;
  QObject* window_;
  WindowHandle handle_;
  MessageHandler handler_;
};

struct Registry {
  std::mutex mutex;
  std::unordered_map<WindowHandle, Attachment*> byHandle;
  std::unordered_map<const QObject*, WindowHandle> byObject;
  WindowHandle next = 0x10010;  // handles look like window handles, never 0
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

// The handler of an attached window (copied, so that it runs unlocked).
MessageHandler HandlerOf(WindowHandle window, QObject** object) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.byHandle.find(window);
  if (it == r.byHandle.end()) return nullptr;
  if (object) *object = it->second->window_;
  return it->second->handler_;
}

bool Attachment::eventFilter(QObject* watched, QEvent* event) {
  if (watched != window_) return false;
  if (event->type() == WindowMessageEvent::EventType()) {
    auto* m = static_cast<WindowMessageEvent*>(event);
    MessageHandler handler = HandlerOf(m->target(), nullptr);
    if (handler) handler(m->id(), m->wParam(), m->lParam());
    return true;
  }
  // A closed window takes no more messages (a hidden one still does).
  if (event->type() == QEvent::Close && event->isAccepted() && window_->isWidgetType()) {
    // The close may still be refused by the window itself: look after it.
    // The window may be destroyed before the queued look runs.
    QMetaObject::invokeMethod(
        this,
        [this, window = QPointer<QObject>(window_)] {
          if (!window) return;
          if (!static_cast<QWidget*>(window.data())->isVisible()) MessageBus::Detach(handle_);
        },
        Qt::QueuedConnection);
  }
  return false;
}

}  // namespace

WindowMessageEvent::WindowMessageEvent(WindowHandle target, uint32_t id, WParam wParam, LParam lParam)
    : QEvent(EventType()), target_(target), id_(id), wParam_(wParam), lParam_(lParam) {}

QEvent::Type WindowMessageEvent::EventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

WindowHandle MessageBus::Attach(QObject* window, MessageHandler handler) {
  if (!window) return 0;
  Registry& r = TheRegistry();
  std::unique_lock lock(r.mutex);
  auto found = r.byObject.find(window);
  if (found != r.byObject.end()) {
    r.byHandle[found->second]->handler_ = std::move(handler);
    return found->second;
  }
  WindowHandle handle = r.next;
  r.next += 0x10;
  auto* attachment = new Attachment(window, handle);
  attachment->handler_ = std::move(handler);
  attachment->moveToThread(window->thread());
  r.byHandle[handle] = attachment;
  r.byObject[window] = handle;
  lock.unlock();
  window->installEventFilter(attachment);
  // Runs in the window's destructor, before the object is gone, and under
  // the registry lock, so that no Post can reach a destroyed window.
  QObject::connect(window, &QObject::destroyed, window, [handle] { MessageBus::Detach(handle); },
                   Qt::DirectConnection);
  return handle;
}

void MessageBus::Detach(WindowHandle window) {
  Registry& r = TheRegistry();
  Attachment* attachment = nullptr;
  {
    std::lock_guard lock(r.mutex);
    auto it = r.byHandle.find(window);
    if (it == r.byHandle.end()) return;
    attachment = it->second;
    r.byObject.erase(attachment->window_);
    r.byHandle.erase(it);
  }
  attachment->window_->removeEventFilter(attachment);
  attachment->deleteLater();
}

WindowHandle MessageBus::HandleOf(const QObject* window) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.byObject.find(window);
  return it == r.byObject.end() ? 0 : it->second;
}

bool MessageBus::IsWindow(WindowHandle window) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  return r.byHandle.count(window) != 0;
}

bool MessageBus::Post(WindowHandle window, uint32_t id, WParam wParam, LParam lParam) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.byHandle.find(window);
  if (it == r.byHandle.end()) return false;
  QCoreApplication::postEvent(it->second->window_, new WindowMessageEvent(window, id, wParam, lParam));
  return true;
}

LParam MessageBus::Send(WindowHandle window, uint32_t id, WParam wParam, LParam lParam) {
  QObject* object = nullptr;
  MessageHandler handler = HandlerOf(window, &object);
  if (!handler) return 0;
  if (object->thread() == QThread::currentThread()) return handler(id, wParam, lParam);
  LParam result = 0;
  // Waits for the window's thread; the handler is looked up again there in
  // case the window went meanwhile.
  QMetaObject::invokeMethod(
      object,
      [&] {
        MessageHandler now = HandlerOf(window, nullptr);
        if (now) result = now(id, wParam, lParam);
      },
      Qt::BlockingQueuedConnection);
  return result;
}

void MessageBus::PumpFor(uint32_t ms) {
  const uint32_t start = time::TickCount();
  do {
    // A short wait in an event loop, so that waiting costs no processor.
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
  } while (time::TickCount() - start <= ms);
}

}  // namespace platform::ui
