#include "platform/desktop/x11_key_grab.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/desktop/x11_error_trap.h"

namespace platform::desktop {

namespace {

constexpr int kRereadMs = 250;
// Update runs on the GUI thread: an X server that does not answer (held by
// another client's server grab) must not freeze the exam screen. Past the
// bound the thread applies the rule once it can.
constexpr auto kApplyBound = std::chrono::seconds(2);
constexpr KeySym kTaskKeys[] = {XK_Escape, XK_Tab, XK_Super_L, XK_Super_R};

GrabKey KeyOfSym(KeySym sym) {
  switch (sym) {
    case XK_Escape: return GrabKey::kEscape;
    case XK_Tab:
    case XK_ISO_Left_Tab: return GrabKey::kTab;
    case XK_Super_L:
    case XK_Super_R: return GrabKey::kWindows;
    default: return GrabKey::kOther;
  }
}

}  // namespace

class X11KeyGrab::Grabber {
 public:
  // The connection is opened by the caller so that a missing display is
  // known before a thread starts.
  Grabber(Display* display, const KeyGrabRule& rule) : display_(display), rule_(rule) {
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

  // Asks the thread to apply the rule and waits until it has.
  bool Apply() {
    std::unique_lock<std::mutex> lock(mutex_);
    const uint64_t ticket = ++requested_;
    lock.unlock();
    Wake();
    lock.lock();
    cv_.wait_for(lock, kApplyBound, [&] { return applied_ >= ticket || finished_; });
    return grabbed_ != KeyGrabRule::kNone;
  }

 private:
  void Wake() {
    const char byte = 1;
    if (wake_[1] >= 0) (void)!write(wake_[1], &byte, 1);
  }

  // Takes the grab from one mode to another; the mode actually held.
  KeyGrabRule::Mode SetGrab(KeyGrabRule::Mode from, KeyGrabRule::Mode to) {
    Window root = DefaultRootWindow(display_);
    // Another client's grab of a key (BadAccess) is not an error here.
    X11ErrorTrap trap(display_);
    if (from == KeyGrabRule::kWholeKeyboard) XUngrabKeyboard(display_, CurrentTime);
    if (from == KeyGrabRule::kTaskKeys || to == KeyGrabRule::kTaskKeys) {
      for (KeySym sym : kTaskKeys) {
        const KeyCode code = XKeysymToKeycode(display_, sym);
        if (code == 0) continue;
        if (to == KeyGrabRule::kTaskKeys)
          XGrabKey(display_, code, AnyModifier, root, False, GrabModeAsync, GrabModeSync);
        else
          XUngrabKey(display_, code, AnyModifier, root);
      }
    }
    KeyGrabRule::Mode held = to;
    if (to == KeyGrabRule::kWholeKeyboard &&
        XGrabKeyboard(display_, root, False, GrabModeAsync, GrabModeAsync, CurrentTime) != GrabSuccess) {
      held = KeyGrabRule::kNone;  // another client holds the keyboard: tried again at the next re-read
    }
    return held;
  }

  void Decide(XKeyEvent& key, bool press) {
    if (grabbed_ != KeyGrabRule::kTaskKeys) return;  // the whole keyboard: every key stays here
    const KeySym sym = XLookupKeysym(&key, 0);
    const GrabVerdict v = rule_.decide ? rule_.decide(KeyOfSym(sym), (key.state & ControlMask) != 0,
                                                      (key.state & Mod1Mask) != 0, press)
                                       : GrabVerdict{};
    if (v.beep) {
      const auto bell = [this] { XBell(display_, 0); };
      if (rule_.beep) rule_.beep(bell);
      else bell();
    }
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
      const KeyGrabRule::Mode want = rule_.mode ? rule_.mode() : KeyGrabRule::kNone;
      if (want != grabbed_) {
        const KeyGrabRule::Mode held = SetGrab(grabbed_, want);
        std::lock_guard<std::mutex> lock(mutex_);
        grabbed_ = held;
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
    if (grabbed_ != KeyGrabRule::kNone) SetGrab(grabbed_, KeyGrabRule::kNone);
    XCloseDisplay(display_);
    std::lock_guard<std::mutex> lock(mutex_);
    grabbed_ = KeyGrabRule::kNone;
    finished_ = true;
    cv_.notify_all();
  }

  Display* display_;
  const KeyGrabRule& rule_;
  int wake_[2] = {-1, -1};
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  uint64_t requested_ = 0;
  uint64_t applied_ = 0;
  KeyGrabRule::Mode grabbed_ = KeyGrabRule::kNone;
  bool stop_ = false;
  bool finished_ = false;
};

X11KeyGrab::X11KeyGrab(KeyGrabRule rule) : rule_(std::move(rule)) {}

X11KeyGrab::~X11KeyGrab() { Stop(); }

bool X11KeyGrab::Update() {
  if (!grabber_) {
    if (!rule_.mode || rule_.mode() == KeyGrabRule::kNone) return false;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    grabber_ = std::make_unique<Grabber>(display, rule_);
  }
  return grabber_->Apply();
}

void X11KeyGrab::Stop() { grabber_.reset(); }

}  // namespace platform::desktop
