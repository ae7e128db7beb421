/*
 * Ties a StackingKeeper to the time a widget is visible: the show event opens it and the hide
 * event drops it. While it is open, a socket notifier on its descriptor wakes OnEvents, which
 * repeats both checks, and a single-shot timer runs what had to wait. The placing request is
 * stored here, so it can come before the show and is passed on again at each one.
 */
#include "platform/qt/window_keeper.h"

#include <QEvent>
#include <QGuiApplication>

#include <algorithm>
#include <chrono>

namespace platform::ui {

WindowKeeper::WindowKeeper(QWidget* window) : QObject(window), window_(window) {
  window->installEventFilter(this);
  retry_.setSingleShot(true);
  QObject::connect(&retry_, &QTimer::timeout, this, [this] {
    if (!keeper_) return;
    keeper_->KeepAbove();
    RetryLater();
  });
}

WindowKeeper::~WindowKeeper() = default;

void WindowKeeper::KeepPlaced(platform::windows::WindowId other, const QRect& place, int times) {
  other_ = other;
  place_ = {place.x(), place.y(), place.width(), place.height()};
  times_ = times;
  if (keeper_) keeper_->KeepPlaced(other_, place_, times_);
}

bool WindowKeeper::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::Show) Start();
  if (watched == window_ && event->type() == QEvent::Hide) Stop();
  return QObject::eventFilter(watched, event);
}

void WindowKeeper::Start() {
  // A second show without a hide keeps the open keeper. winId() is an X window id only on xcb.
  if (keeper_ || QGuiApplication::platformName() != "xcb") return;
  keeper_ = platform::windows::StackingKeeper::Open(window_->winId());
  if (!keeper_) return;
  keeper_->KeepPlaced(other_, place_, times_);
  notifier_ = std::make_unique<QSocketNotifier>(keeper_->fd(), QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { OnEvents(); });
}

void WindowKeeper::Stop() {
  // The notifier goes before the keeper, because it watches the keeper's descriptor.
  retry_.stop();
  notifier_.reset();
  keeper_.reset();
}

void WindowKeeper::OnEvents() {
  // The replies the checks wait for may bring more events along; they are
  // read here, as the descriptor will not say so again.
  for (int round = 0; round < 8 && keeper_->TakeEvents(); ++round) {
    keeper_->KeepPlace();
    keeper_->KeepAbove();
  }
  RetryLater();
}

void WindowKeeper::RetryLater() {
  const auto at = keeper_->RetryAt();
  if (!at) return;
  // Rounded up so that the wait is not cut short: 0.2 ms left becomes 1 ms. A time already past
  // becomes 0.
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*at - std::chrono::steady_clock::now());
  retry_.start(std::max<int>(0, static_cast<int>(wait.count())));
}

}  // namespace platform::ui
