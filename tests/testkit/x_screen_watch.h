// What a person sees on the X display, sampled on a connection of its own
// from a thread of its own, so that a busy or blocked client cannot hide
// it: every `periodMs` the screen's size, the viewable top-level windows
// (their names, bottom to top) and the share of the screen that is not
// black. A frame whose state differs from the one before keeps its picture,
// for a person to look at. Besides, every top-level window's mapping and
// unmapping is logged in the server's order, each with whether the mapped
// windows then still cover the whole screen (no window manager: a mapped
// top-level window is what shows); windows named in `notCovering` (another
// program's desktop, say) do not count. The watcher runs from construction
// to Stop().
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QImage>

typedef struct _XDisplay Display;

namespace velmora::test {

struct ScreenFrame {
  int ms = 0;                 // since the watcher started
  int width = 0, height = 0;  // the screen's size
  // Names of the viewable top-level windows, bottom to top ("" for a
  // window without a name).
  std::vector<std::string> windows;
  double lit = 0;  // share of the sampled pixels brighter than near-black
  QImage picture;  // kept where the state changed, else null

  bool Shows(const std::string& window) const;
  // "1024x768 lit 100% [a | b]".
  std::string State() const;
};

// One mapping or unmapping of a top-level window, in the server's order.
struct WindowChange {
  int ms = 0;                // when the watcher read it (up to a period late)
  bool mapped = false;       // mapped, else unmapped (or destroyed while mapped)
  std::string name;          // as far as it could still be read
  int x = 0, y = 0, width = 0, height = 0;
  bool covered = false;      // after the change: a mapped window covers the screen
};

class ScreenWatcher {
 public:
  // $DISPLAY when display is empty.
  explicit ScreenWatcher(int periodMs = 100, std::vector<std::string> notCovering = {},
                         const std::string& display = {});
  ~ScreenWatcher();
  ScreenWatcher(const ScreenWatcher&) = delete;
  ScreenWatcher& operator=(const ScreenWatcher&) = delete;

  bool ok() const { return display_ != nullptr; }
  // Milliseconds since the watcher started, the frames' clock.
  int Now() const;
  void Stop();
  std::vector<ScreenFrame> Frames() const;
  std::vector<WindowChange> Changes() const;

 private:
  void Run();
  ScreenFrame Sample();
  // Reads the window events that have come since the last call.
  void ReadChanges();

  struct Known {
    int x = 0, y = 0, width = 0, height = 0;
    bool mapped = false;
    std::string name;  // as read when it was last mapped
  };

  ::Display* display_ = nullptr;
  int periodMs_;
  std::vector<std::string> notCovering_;
  std::chrono::steady_clock::time_point start_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<ScreenFrame> frames_;
  std::vector<WindowChange> changes_;
  std::vector<std::pair<unsigned long, Known>> known_;  // top-level windows by id
  int screenWidth_ = 0, screenHeight_ = 0;
};

// The changes from `fromMs` on as lines "<ms after fromMs> ms: map|unmap
// <name> WxH+X+Y, covered|uncovered".
std::string ChangeLog(const std::vector<WindowChange>& changes, int fromMs);

// The frames from `fromMs` on as lines "<ms after fromMs> ms: <state>", a
// run of frames of one state as its first.
std::string Timeline(const std::vector<ScreenFrame>& frames, int fromMs);

// The first frame from `fromMs` on for which shown() holds; nullopt when none.
template <class Pred>
std::optional<ScreenFrame> FirstFrame(const std::vector<ScreenFrame>& frames, int fromMs, Pred shown) {
  for (const ScreenFrame& f : frames)
    if (f.ms >= fromMs && shown(f)) return f;
  return std::nullopt;
}

}  // namespace velmora::test
