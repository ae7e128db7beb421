/*
 * Judges the oldest press and release pair on each call and erases just the events a gesture used,
 * so later pairs wait for the next call.
 */
#include "simulation/picture/gesture_queue.h"

#include <cstdlib>

namespace pontrax {

bool CMouseGestureQueue::Push(const MouseEvent& event) {
  if (events_.size() >= kCapacity) return false;
  events_.push_back(event);
  return true;
}

std::optional<ClassifiedGesture> CMouseGestureQueue::Classify(uint32_t now) {
  const size_t n = events_.size();
  if (n < 2 || n % 2 != 0) return std::nullopt;
  for (size_t i = 0; i + 1 < n; i += 2) {
    if (events_[i + 1].kind != kRelease || events_[i].button != events_[i + 1].button) {
      events_.clear();
      return std::nullopt;
    }
  }
  const MouseEvent& e1 = events_[0];
  const MouseEvent& e2 = events_[1];
  ClassifiedGesture g;
  if (std::abs(e1.x - e2.x) + std::abs(e1.y - e2.y) > 20) {
    g = {ClassifiedGesture::kDrag, e1.button, e1.x, e1.y, e2.x, e2.y};
    events_.erase(events_.begin(), events_.begin() + 2);
    return g;
  }
  // Unsigned subtraction keeps the age right when the tick counter wraps: e2.tick 0xFFFFFF00 and
  // now 0x200 give 0x300, or 768 ms.
  if (now - e2.tick > kDecisionMs) {
    g = {ClassifiedGesture::kClick, e2.button, e2.x, e2.y, e2.x, e2.y};
    events_.erase(events_.begin(), events_.begin() + 2);
    return g;
  }
  // Until the decision time has passed, a lone pair may still become a double click, so it stays
  // queued.
  if (n < 4) return std::nullopt;
  if (events_[2].kind == kDoubleClickMessage) {
    g = {ClassifiedGesture::kDoubleClick, e2.button, events_[3].x, events_[3].y, events_[3].x, events_[3].y};
    events_.erase(events_.begin(), events_.begin() + 4);
    return g;
  }
  events_.clear();
  return std::nullopt;
}

}  // namespace pontrax
