/*
 * Asks the window manager to add or remove one or two states of a window by sending a single
 * client message to the root window.
 */
#include "platform/windows/x11_wm_request.h"

#include <X11/Xlib.h>

namespace platform::windows {

void RequestWmState(Display* display, unsigned long window, WmStateChange change, const char* first,
                    const char* second, bool ownWindow) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(change);
  e.xclient.data.l[1] = static_cast<long>(XInternAtom(display, first, False));
  e.xclient.data.l[2] = second != nullptr ? static_cast<long>(XInternAtom(display, second, False)) : 0;
  e.xclient.data.l[3] = ownWindow ? 1 : 2;  // the source: an application, or a pager for a person
  // A manager selects redirect events on the root, so this mask brings it the message, whose
  // window field still names the client.
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

}  // namespace platform::windows
