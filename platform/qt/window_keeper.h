// Keeps a top-level widget above other programs' windows on an X display
// (platform/windows/x11_stacking.h) from its show to its hide, and another
// program's window in the place given, woken by the display's events on the
// event loop; what the keeper leaves for its limit per second is done once
// the second has passed. On other platforms (the offscreen tests) it does
// nothing.
#pragma once

#include <QObject>
#include <QRect>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <memory>

#include "platform/windows/x11_stacking.h"

namespace platform::ui {

class WindowKeeper : public QObject {
 public:
  explicit WindowKeeper(QWidget* window);
  ~WindowKeeper() override;

  // `other` (0: none) belongs at `place`; a size or position it takes by
  // itself afterwards is put back up to `times` times.
  void KeepPlaced(platform::windows::WindowId other, const QRect& place, int times);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Start();
  void Stop();
  void OnEvents();
  void RetryLater();

  QWidget* window_;
  std::unique_ptr<platform::windows::StackingKeeper> keeper_;
  std::unique_ptr<QSocketNotifier> notifier_;
  QTimer retry_;
  platform::windows::WindowId other_ = 0;
  platform::windows::Rect place_;
  int times_ = 0;
};

}  // namespace platform::ui
