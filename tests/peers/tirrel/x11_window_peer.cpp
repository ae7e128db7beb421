// x11_window_peer TITLE CLASS READY_FILE
// Shows one top-level window titled TITLE (UTF-8) with the class CLASS,
// its process id and the close protocol, writes the window's id to
// READY_FILE, and exits 0 when it is asked to close (3 after 30 seconds).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return 2;
  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 10, 10, 200, 100, 0, 0, 0);
  XStoreName(d, w, argv[1]);
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False), 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(argv[1]),
                  static_cast<int>(std::strlen(argv[1])));
  XClassHint hint;
  hint.res_name = argv[2];
  hint.res_class = argv[2];
  XSetClassHint(d, w, &hint);
  long pid = getpid();
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  Atom deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(d, w, &deleteWindow, 1);
  XMapWindow(d, w);
  XSync(d, False);

  std::FILE* ready = std::fopen(argv[3], "w");
  if (ready == nullptr) return 2;
  std::fprintf(ready, "%lu\n", static_cast<unsigned long>(w));
  std::fclose(ready);

  std::time_t end = std::time(nullptr) + 30;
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
