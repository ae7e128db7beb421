// CMouseGestureQueue: mouse button events of the simulation window and
// their classification into gestures (run every 300 ms).
//
// Up to 30 events {button 1 left / 2 right, kind 11 press / 12 release /
// 13 double-click message, tick, x, y}; further events are dropped.
// Classification of e1, e2, ...: fewer than 2 or an odd count waits; every
// even event must be a release and each pair of one button, else the queue
// empties; e1 and e2 more than 20 pixels apart (|dx| + |dy|) is a drag;
// else more than 600 ms after e2 is a click at e2; else with 4 events and
// e3 a double-click message it is a double click at e4; with fewer it
// waits, otherwise the queue empties.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace pontrax {

enum : int { kLeftButton = 1, kRightButton = 2 };
enum : int { kPress = 11, kRelease = 12, kDoubleClickMessage = 13 };

struct MouseEvent {
  int button = kLeftButton;
  int kind = kPress;
  uint32_t tick = 0;
  int x = 0, y = 0;
};

struct ClassifiedGesture {
  enum Type { kClick, kDoubleClick, kDrag } type = kClick;
  int button = kLeftButton;
  int x = 0, y = 0;    // the point (a drag: where it started)
  int x2 = 0, y2 = 0;  // a drag's end
};

class CMouseGestureQueue {
 public:
  static constexpr size_t kCapacity = 30;
  static constexpr uint32_t kDecisionMs = 600;

  // False when the queue is full (the event is dropped).
  bool Push(const MouseEvent& event);
  // One classification step at tick `now`; nullopt while it waits or after
  // emptying a queue that makes no gesture.
  std::optional<ClassifiedGesture> Classify(uint32_t now);
  size_t size() const { return events_.size(); }
  void Clear() { events_.clear(); }

 private:
  std::vector<MouseEvent> events_;
};

}  // namespace pontrax
