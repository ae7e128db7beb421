/*
 * Records the state of an X screen over time from a background thread and turns the record into
 * text for test messages. The constructor lists the windows that already exist and then starts
 * Run, which each period first takes in the pending window events and then samples the screen. The
 * window list and screen size used for the events belong to that thread once it runs, while the
 * frames and changes it produces are shared under the mutex. Frames and Changes hand out copies,
 * so they can be called during the recording or after Stop.
 */
#include "tests/testkit/x_screen_watch.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "platform/desktop/x11_error_trap.h"

namespace velmora::test {

namespace {

// Near-black: what an unpainted window or a bare root shows.
constexpr int kDark = 24;
// Every 8th pixel in both directions decides the share.
constexpr int kStep = 8;

}  // namespace

bool ScreenFrame::Shows(const std::string& window) const {
  return std::find(windows.begin(), windows.end(), window) != windows.end();
}

// Run and Timeline compare this text to decide whether two frames are the same. The share is
// rounded to whole percents, so 0.496 and 0.504 both read "50%" and count as no change.
std::string ScreenFrame::State() const {
  char lit[32];
  std::snprintf(lit, sizeof lit, "%.0f%%", this->lit * 100);
  std::string names;
  for (const std::string& w : windows) names += (names.empty() ? "" : " | ") + (w.empty() ? std::string("-") : w);
  return std::to_string(width) + "x" + std::to_string(height) + " lit " + lit + " [" + names + "]";
}

ScreenWatcher::ScreenWatcher(int periodMs, std::vector<std::string> notCovering, const std::string& display)
    : periodMs_(periodMs), notCovering_(std::move(notCovering)), start_(std::chrono::steady_clock::now()) {
  display_ = XOpenDisplay(display.empty() ? nullptr : display.c_str());
  if (!display_) return;
  const Window root = DefaultRootWindow(display_);
  {
    // Windows may go between the listing and the look at them.
    platform::desktop::X11ErrorTrap trap(display_);
    // Events are selected before the windows are listed, so that a window created in between is
    // not missed.
    XSelectInput(display_, root, SubstructureNotifyMask | StructureNotifyMask);
    XWindowAttributes a{};
    XGetWindowAttributes(display_, root, &a);
    screenWidth_ = a.width;
    screenHeight_ = a.height;
    Window rootBack = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display_, root, &rootBack, &parent, &children, &count)) {
      for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes c{};
        if (!XGetWindowAttributes(display_, children[i], &c)) continue;
        Known k{c.x, c.y, c.width, c.height, c.map_state != IsUnmapped, {}};
        char* name = nullptr;
        if (XFetchName(display_, children[i], &name) && name) k.name = name;
        if (name) XFree(name);
        known_.push_back({children[i], k});
      }
      if (children) XFree(children);
    }
  }
  // Started last, because the thread uses the connection, the window list and the screen size
  // without a lock. When the display did not open there is no thread, and the frames stay empty.
  thread_ = std::thread([this] { Run(); });
}

ScreenWatcher::~ScreenWatcher() {
  // The thread must have ended before its connection is closed.
  Stop();
  if (display_) XCloseDisplay(display_);
}

int ScreenWatcher::Now() const {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count());
}

// Waits for the current round to finish, including its sleep, so it can take about one period. A
// second call finds nothing to join and returns.
void ScreenWatcher::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

std::vector<ScreenFrame> ScreenWatcher::Frames() const {
  std::lock_guard lock(mutex_);
  return frames_;
}

std::vector<WindowChange> ScreenWatcher::Changes() const {
  std::lock_guard lock(mutex_);
  return changes_;
}

void ScreenWatcher::ReadChanges() {
  const Window root = DefaultRootWindow(display_);
  auto find = [this](Window w) {
    return std::find_if(known_.begin(), known_.end(), [w](const auto& k) { return k.first == w; });
  };
  // One window has to cover the screen alone; two halves side by side do not count. On 1024x768 a
  // window at -2,-2 of 1028x772 covers, since its far edges lie at 1026 and 770.
  auto covered = [this] {
    return std::any_of(known_.begin(), known_.end(), [this](const auto& k) {
      const Known& w = k.second;
      if (std::find(notCovering_.begin(), notCovering_.end(), w.name) != notCovering_.end()) return false;
      return w.mapped && w.x <= 0 && w.y <= 0 && w.x + w.width >= screenWidth_ && w.y + w.height >= screenHeight_;
    });
  };
  auto log = [&](const Known& k, bool mapped) {
    WindowChange c;
    c.ms = Now();
    c.mapped = mapped;
    c.name = k.name;
    c.x = k.x;
    c.y = k.y;
    c.width = k.width;
    c.height = k.height;
    c.covered = covered();
    // Only the push needs the lock: covered() reads the window list, which no other thread touches
    // by now.
    std::lock_guard lock(mutex_);
    changes_.push_back(std::move(c));
  };
  while (XPending(display_) > 0) {
    XEvent e;
    XNextEvent(display_, &e);
    switch (e.type) {
      case CreateNotify:
        // A new window starts as unmapped and without a name; both are filled in when it is
        // mapped.
        if (e.xcreatewindow.parent == root)
          known_.push_back({e.xcreatewindow.window, Known{e.xcreatewindow.x, e.xcreatewindow.y, e.xcreatewindow.width,
                                                          e.xcreatewindow.height, false, {}}});
        break;
      case ConfigureNotify:
        // The root reports its own size changes here, so later coverage is judged against the new
        // screen size.
        if (e.xconfigure.window == root) {
          screenWidth_ = e.xconfigure.width;
          screenHeight_ = e.xconfigure.height;
        } else if (auto k = find(e.xconfigure.window); k != known_.end()) {
          k->second.x = e.xconfigure.x;
          k->second.y = e.xconfigure.y;
          k->second.width = e.xconfigure.width;
          k->second.height = e.xconfigure.height;
        }
        break;
      case MapNotify:
        if (auto k = find(e.xmap.window); e.xmap.event == root && k != known_.end()) {
          k->second.mapped = true;
          char* name = nullptr;
          // The name is asked for now, not at the time of the event, so a window that has gone
          // meanwhile gets "".
          k->second.name = XFetchName(display_, k->first, &name) && name ? name : "";
          if (name) XFree(name);
          log(k->second, true);
        }
        break;
      case UnmapNotify:
        // The flag keeps one disappearance from being logged twice: once it is cleared here, a
        // following DestroyNotify only removes the entry.
        if (auto k = find(e.xunmap.window); e.xunmap.event == root && k != known_.end() && k->second.mapped) {
          k->second.mapped = false;
          log(k->second, false);
        }
        break;
      case DestroyNotify:
        if (auto k = find(e.xdestroywindow.window); k != known_.end()) {
          const bool wasMapped = k->second.mapped;
          // Copied and erased before logging, so that the destroyed window no longer counts as
          // covering the screen.
          const auto gone = *k;
          known_.erase(k);
          if (wasMapped) log(gone.second, false);
        }
        break;
      default: break;
    }
  }
}

void ScreenWatcher::Run() {
  std::string last;
  while (!stop_) {
    // Taken before the work, so the period runs from start to start. A round that takes longer
    // than the period is followed by the next one without a pause.
    const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(periodMs_);
    ScreenFrame f;
    {
      // Windows may go between the events and the look at them.
      platform::desktop::X11ErrorTrap trap(display_);
      ReadChanges();
      f = Sample();
    }
    const std::string state = f.State();
    // The first frame keeps its picture, because `last` is still empty and a state never is.
    // Dropping the repeats saves a full screen image per period.
    if (state == last) f.picture = QImage();
    last = state;
    {
      std::lock_guard lock(mutex_);
      frames_.push_back(std::move(f));
    }
    std::this_thread::sleep_until(due);
  }
}

ScreenFrame ScreenWatcher::Sample() {
  ScreenFrame f;
  f.ms = Now();
  const Window root = DefaultRootWindow(display_);
  XWindowAttributes rootAttributes{};
  XGetWindowAttributes(display_, root, &rootAttributes);
  f.width = rootAttributes.width;
  f.height = rootAttributes.height;
  Window rootBack = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  // XQueryTree lists the children bottom to top, which gives the names their order.
  if (XQueryTree(display_, root, &rootBack, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count; ++i) {
      XWindowAttributes a{};
      // The toolkits' 1 x 1 helper windows are nothing a person sees.
      if (!XGetWindowAttributes(display_, children[i], &a) || a.map_state != IsViewable || a.width <= 1 ||
          a.height <= 1)
        continue;
      char* name = nullptr;
      f.windows.push_back(XFetchName(display_, children[i], &name) && name ? name : "");
      if (name) XFree(name);
    }
    if (children) XFree(children);
  }
  XImage* image = XGetImage(display_, root, 0, 0, f.width, f.height, AllPlanes, ZPixmap);
  // Without an image the frame still carries the size and the names, with a share of 0 and no
  // picture.
  if (!image) return f;
  QImage picture(f.width, f.height, QImage::Format_RGB32);
  // The usual 24-bit screen, read as it lies; others pixel by pixel.
  const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
  int sampled = 0, lit = 0;
  for (int y = 0; y < f.height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < f.width; ++x) {
      // Rows are found by bytes_per_line, as an image row may be padded beyond its pixels.
      const unsigned long p = direct ? reinterpret_cast<const uint32_t*>(image->data + y * image->bytes_per_line)[x]
                                     : XGetPixel(image, x, y);
      // Red is taken from bits 16 to 23, green from 8 to 15 and blue from 0 to 7: 0xff8000 gives
      // 255, 128, 0.
      const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
      line[x] = qRgb(r, g, b);
      // Samples lie at 4, 12, 20 and so on in both directions, so 1024x768 gives 128 x 96 = 12288
      // of them.
      if (x % kStep == kStep / 2 && y % kStep == kStep / 2) {
        ++sampled;
        // One channel above the limit is enough: 25, 0, 0 is lit, while 24, 24, 24 is dark.
        if (r > kDark || g > kDark || b > kDark) ++lit;
      }
    }
  }
  XDestroyImage(image);
  // A screen too small to hold a sample point gives 0 instead of a division by zero.
  f.lit = sampled ? static_cast<double>(lit) / sampled : 0;
  f.picture = std::move(picture);
  return f;
}

// With fromMs 1000, a window "a" mapped at 1250 gives "250 ms: map a 200x100+0+0, uncovered".
std::string ChangeLog(const std::vector<WindowChange>& changes, int fromMs) {
  std::string out;
  for (const WindowChange& c : changes) {
    if (c.ms < fromMs) continue;
    out += std::to_string(c.ms - fromMs) + " ms: " + (c.mapped ? "map " : "unmap ") + (c.name.empty() ? "-" : c.name) +
           " " + std::to_string(c.width) + "x" + std::to_string(c.height) + "+" + std::to_string(c.x) + "+" +
           std::to_string(c.y) + (c.covered ? ", covered\n" : ", uncovered\n");
  }
  return out;
}

std::string Timeline(const std::vector<ScreenFrame>& frames, int fromMs) {
  std::string out, last;
  for (const ScreenFrame& f : frames) {
    if (f.ms < fromMs) continue;
    const std::string state = f.State();
    // Only neighbours are compared, so a state that comes back is listed again: frames A, A, B, A
    // give three lines.
    if (state == last) continue;
    last = state;
    out += std::to_string(f.ms - fromMs) + " ms: " + state + "\n";
  }
  return out;
}

}  // namespace velmora::test
