// x11_window_peer TITLE CLASS READY_FILE [CHILD_TEXT...]
// Shows one top-level window titled TITLE (UTF-8) with the class CLASS and
// its process id, and inside it one child window per CHILD_TEXT (its name,
// in this order); writes the top-level window's id to READY_FILE and exits
// 0 when asked to close (3 after ten minutes; it also ends with its parent).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

void Name(Display* d, Window w, const char* utf8) {
  XStoreName(d, w, utf8);
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(utf8), static_cast<int>(std::strlen(utf8)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) {
    const char* display = std::getenv("DISPLAY");
    std::fprintf(stderr, "x11_window_peer: cannot open the display %s\n", display ? display : "(DISPLAY unset)");
    return 2;
  }
  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 10, 10, 300, 200, 0, 0, 0);
  Name(d, w, argv[1]);
  XClassHint hint;
  hint.res_name = argv[2];
  hint.res_class = argv[2];
  XSetClassHint(d, w, &hint);
  long pid = getpid();
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  Atom deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(d, w, &deleteWindow, 1);
  for (int i = 4; i < argc; ++i) {
    Window child = XCreateSimpleWindow(d, w, 5, 5 + 20 * (i - 4), 100, 16, 0, 0, 0);
    Name(d, child, argv[i]);
    XMapWindow(d, child);
  }
  XMapWindow(d, w);
  XSync(d, False);

  std::FILE* ready = std::fopen(argv[3], "w");
  if (ready == nullptr) {
    std::fprintf(stderr, "x11_window_peer: cannot write %s\n", argv[3]);
    return 2;
  }
  std::fprintf(ready, "%lu\n", static_cast<unsigned long>(w));
  std::fclose(ready);

  std::time_t end = std::time(nullptr) + 600;
  while (std::time(nullptr) < end) {
    while (XPending(d) > 0) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == ClientMessage && static_cast<Atom>(e.xclient.data.l[0]) == deleteWindow) {
        XCloseDisplay(d);
        return 0;
      }
    }
    usleep(20000);
  }
  XCloseDisplay(d);
  return 3;
}
