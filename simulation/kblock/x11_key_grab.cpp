#include "simulation/kblock/x11_key_grab.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "simulation/kblock/lock_flags.h"
#include "simulation/kblock/task_key_filter.h"

namespace tamsor {

namespace {

constexpr int kRereadMs = 250;
constexpr auto kApplyBound = std::chrono::seconds(30);
constexpr KeySym kGrabbedKeys[] = {XK_Escape, XK_Tab, XK_Super_L, XK_Super_R};

bool LockWantsGrab() {
  LockFlags& flags = Flags();
  return flags.hook.load() != 0 && (flags.taskKeys.load() != 0 || flags.escape.load() != 0);
}

Key KeyOfSym(KeySym sym) {
  switch (sym) {
    case XK_Escape: return Key::kEscape;
    case XK_Tab:
    case XK_ISO_Left_Tab: return Key::kTab;
    case XK_Super_L:
    case XK_Super_R: return Key::kWindows;
    default: return Key::kOther;
  }
}

// Another client's grab of a key (BadAccess) is not an error here.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

class Grabber {
 public:
  // The connection is opened by the caller so that a missing display is
  // known before a thread starts.
  explicit Grabber(Display* display) : display_(display) {
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
    thread_ = std::thread([this] { Loop(); });
  }

  ~Grabber() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    Wake();
    if (thread_.joinable()) thread_.join();
    if (wake_[0] >= 0) close(wake_[0]);
    if (wake_[1] >= 0) close(wake_[1]);
  }

  // Asks the thread to apply the lock values and waits until it has.
  bool Apply() {
    std::unique_lock<std::mutex> lock(mutex_);
    const uint64_t ticket = ++requested_;
    lock.unlock();
    Wake();
    lock.lock();
    cv_.wait_for(lock, kApplyBound, [&] { return applied_ >= ticket || finished_; });
    return grabbed_;
  }

 private:
  void Wake() {
    const char byte = 1;
    if (wake_[1] >= 0) (void)!write(wake_[1], &byte, 1);
  }

  void SetGrab(bool on) {
    Window root = DefaultRootWindow(display_);
    auto* previous = XSetErrorHandler(IgnoreXError);
    for (KeySym sym : kGrabbedKeys) {
      const KeyCode code = XKeysymToKeycode(display_, sym);
      if (code == 0) continue;
      if (on)
        XGrabKey(display_, code, AnyModifier, root, False, GrabModeAsync, GrabModeSync);
      else
        XUngrabKey(display_, code, AnyModifier, root);
    }
    XSync(display_, False);
    XSetErrorHandler(previous);
  }

  void Decide(XKeyEvent& key, bool press) {
    LockFlags& flags = Flags();
    const KeySym sym = XLookupKeysym(&key, 0);
    const KeyVerdict v =
        KeyDecision(KeyOfSym(sym), (key.state & ControlMask) != 0, (key.state & Mod1Mask) != 0, press,
                    flags.taskKeys.load() != 0, flags.escape.load() != 0, flags.beep.load() != 0);
    if (v.beep) BeepOr([this] { XBell(display_, 0); });
    // A swallowed press lets the keyboard go on with this client holding
    // the key; any other is processed again as if no grab were there.
    XAllowEvents(display_, v.swallow || !press ? AsyncKeyboard : ReplayKeyboard, key.time);
    XFlush(display_);
  }

  void Loop() {
    const int xfd = ConnectionNumber(display_);
    while (true) {
      uint64_t ticket = 0;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stop_) break;
        ticket = requested_;
      }
      const bool want = X11GrabWanted() && LockWantsGrab();
      if (want != grabbed_) {
        SetGrab(want);
        std::lock_guard<std::mutex> lock(mutex_);
        grabbed_ = want;
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        applied_ = ticket;
      }
      cv_.notify_all();
      while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == KeyPress || event.type == KeyRelease) Decide(event.xkey, event.type == KeyPress);
      }
      pollfd fds[2] = {{xfd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      poll(fds, wake_[0] >= 0 ? 2 : 1, kRereadMs);
      if (fds[0].revents & (POLLHUP | POLLERR)) break;  // the display went away
      char drain[64];
      while (wake_[0] >= 0 && read(wake_[0], drain, sizeof drain) > 0) {
      }
    }
    if (grabbed_) SetGrab(false);
    XCloseDisplay(display_);
    std::lock_guard<std::mutex> lock(mutex_);
    grabbed_ = false;
    finished_ = true;
    cv_.notify_all();
  }

  Display* display_;
  int wake_[2] = {-1, -1};
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  uint64_t requested_ = 0;
  uint64_t applied_ = 0;
  bool grabbed_ = false;
  bool stop_ = false;
  bool finished_ = false;
};

std::mutex g_grabberMutex;
// Never destroyed by static destruction: the unload step stops it.
Grabber* g_grabber = nullptr;

}  // namespace

bool X11GrabWanted() {
  const char* setting = std::getenv("VELMORA_TAMSOR_X11_GRAB");
  return setting != nullptr && std::strcmp(setting, "1") == 0;
}

bool UpdateX11Grab() {
  std::lock_guard<std::mutex> lock(g_grabberMutex);
  if (g_grabber == nullptr) {
    if (!X11GrabWanted() || !LockWantsGrab()) return false;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    g_grabber = new Grabber(display);
  }
  return g_grabber->Apply();
}

void StopX11Grab() {
  std::lock_guard<std::mutex> lock(g_grabberMutex);
  delete g_grabber;
  g_grabber = nullptr;
}

}  // namespace tamsor
