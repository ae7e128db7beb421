/*
 * Reads the X screen's size and switches it to another mode through RandR. Each public function
 * opens a Session of its own, whose constructor picks the output and whose destructor ends the
 * connection. A Session that could not be set up completely still exists but is not usable(), and
 * ModeOf then finds no mode, which in turn makes Switch fail before it touches the display.
 */
#include "platform/desktop/display_mode.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <memory>

#include "platform/desktop/x11_error_trap.h"

namespace platform::desktop {

namespace {

struct DisplayCloser {
  void operator()(Display* d) const { XCloseDisplay(d); }
};

// One connection and the output the mode applies to: the primary output,
// else the first connected one with a CRTC.
class Session {
 public:
  Session() : display_(XOpenDisplay(nullptr)) {
    if (!display_) return;
    int event = 0, error = 0, major = 0, minor = 0;
    // Outputs and CRTCs came with RandR 1.2, so version 1.1 ends here. The connection stays open,
    // and Size still works on it.
    if (!XRRQueryExtension(display_.get(), &event, &error) || !XRRQueryVersion(display_.get(), &major, &minor) ||
        major < 1 || (major == 1 && minor < 2)) {
      return;
    }
    root_ = DefaultRootWindow(display_.get());
    resources_ = XRRGetScreenResourcesCurrent(display_.get(), root_);
    if (!resources_) return;
    const RROutput primary = XRRGetOutputPrimary(display_.get(), root_);
    // The first pass looks at the primary output alone, the second at all in the server's order.
    // Without a primary, or with one that is disconnected or has no CRTC, the second decides.
    for (int pass = 0; pass < 2 && !output_; ++pass) {
      for (int i = 0; i < resources_->noutput && !output_; ++i) {
        if (pass == 0 && resources_->outputs[i] != primary) continue;
        XRROutputInfo* info = XRRGetOutputInfo(display_.get(), resources_, resources_->outputs[i]);
        if (info && info->connection == RR_Connected && info->crtc) {
          // The chosen info is kept until the destructor; a rejected one is freed at once.
          output_ = info;
          outputId_ = resources_->outputs[i];
        } else if (info) {
          XRRFreeOutputInfo(info);
        }
      }
    }
    if (output_) crtc_ = XRRGetCrtcInfo(display_.get(), resources_, output_->crtc);
  }
  // The constructor may have stopped at any step, so each pointer may be null. The connection
  // closes after this body, when display_ is destroyed.
  ~Session() {
    if (crtc_) XRRFreeCrtcInfo(crtc_);
    if (output_) XRRFreeOutputInfo(output_);
    if (resources_) XRRFreeScreenResources(resources_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  Display* display() const { return display_.get(); }
  bool usable() const { return crtc_ != nullptr; }

  // Needs an open display. Xlib answers from what it holds for this connection, and the size is
  // the whole screen's, not the output's.
  ScreenSize Size() const {
    Screen* screen = DefaultScreenOfDisplay(display_.get());
    return {WidthOfScreen(screen), HeightOfScreen(screen)};
  }

  // The output's mode of that size (its preferred one first); 0 when none.
  RRMode ModeOf(ScreenSize size) const {
    if (!usable()) return 0;
    // The output lists only mode ids; their sizes are in the screen resources. The outer loop
    // follows the output's order, which decides between modes of equal size.
    for (int i = 0; i < output_->nmode; ++i) {
      for (int j = 0; j < resources_->nmode; ++j) {
        const XRRModeInfo& mode = resources_->modes[j];
        if (mode.id == output_->modes[i] && static_cast<int>(mode.width) == size.width &&
            static_cast<int>(mode.height) == size.height) {
          return mode.id;
        }
      }
    }
    return 0;
  }

  bool Switch(ScreenSize size) {
    const RRMode mode = ModeOf(size);
    if (!mode) return false;
    Display* d = display_.get();
    const int screen = DefaultScreen(d);
    const ScreenSize now = Size();
    // Millimetres that keep the screen's resolution.
    const auto mm = [&](int pixels, int nowPixels, int nowMm) {
      // 1920 pixels over 480 mm become 320 mm at 1280. Without a known size 96 dpi is assumed: 960
      // pixels are 254 mm.
      return nowPixels > 0 && nowMm > 0 ? std::max(1, pixels * nowMm / nowPixels) : std::max(1, pixels * 254 / 960);
    };
    const int mmWidth = mm(size.width, now.width, DisplayWidthMM(d, screen));
    const int mmHeight = mm(size.height, now.height, DisplayHeightMM(d, screen));
    // X errors of these calls are remembered, not fatal.
    X11ErrorTrap trap(d);
    // The grab keeps other clients from acting between the steps.
    XGrabServer(d);
    // The screen first grows to hold the new mode, the CRTC takes it, then
    // the screen shrinks to it.
    const ScreenSize outer{std::max(size.width, now.width), std::max(size.height, now.height)};
    // The server refuses a CRTC that reaches beyond the screen, and a screen too small for an
    // active CRTC. From 1280x1024 to 1366x768 the screen is first 1366x1024, then 1366x768.
    if (!(outer == now)) XRRSetScreenSize(d, root_, outer.width, outer.height, mmWidth, mmHeight);
    Status status = XRRSetCrtcConfig(d, resources_, output_->crtc, CurrentTime, 0, 0, mode, crtc_->rotation,
                                     &outputId_, 1);
    if (status == RRSetConfigSuccess && !(outer == size))
      XRRSetScreenSize(d, root_, size.width, size.height, mmWidth, mmHeight);
    XUngrabServer(d);
    // XRRSetScreenSize returns nothing, so its failure shows only in the trap.
    return status == RRSetConfigSuccess && trap.Errors() == 0;
  }

 private:
  std::unique_ptr<Display, DisplayCloser> display_;
  Window root_ = 0;
  XRRScreenResources* resources_ = nullptr;
  XRROutputInfo* output_ = nullptr;
  // Kept beside output_ because the info does not hold its own id, which XRRSetCrtcConfig needs.
  RROutput outputId_ = 0;
  XRRCrtcInfo* crtc_ = nullptr;
};

}  // namespace

bool CanChangeMode() { return Session().usable(); }

std::optional<ScreenSize> CurrentScreenSize() {
  Session session;
  // Only the connection is required here, so the size is known even where the mode cannot be
  // changed.
  if (!session.display()) return std::nullopt;
  return session.Size();
}

bool OffersMode(ScreenSize size) { return Session().ModeOf(size) != 0; }

// The mode stays in force after the Session's connection closes.
bool SetMode(ScreenSize size) {
  Session session;
  return session.Switch(size);
}

}  // namespace platform::desktop
