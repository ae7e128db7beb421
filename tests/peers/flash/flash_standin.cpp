// A stand-in for the Flash program, started by the dispatcher's Flash
// export under the name flash.exe.
//
//   flash_standin DOCUMENT      opens the document: remembers it (run/ of
//                               the system root) and shows a top-level window
//                               titled "Flash - [NAME]", NAME being the
//                               document's file name as on disk without its
//                               extension; when it shows, writes the file
//                               run/flash-standin.PID.shown so that a test
//                               knows it is ready; then waits to be ended
//                               (it also ends with its parent, and after ten
//                               minutes at most). Without a display it shows
//                               nothing and is ready once it has remembered
//                               the document.
//   flash_standin SCRIPT.jsfl   runs a work script: takes the path of its
//                               fl.outputPanel.save("file:///...") and
//                               writes there the description of the open
//                               document, <DOMDocument name="NAME"
//                               content="CONTENT"/>, CONTENT being the
//                               document's text; a document whose text is
//                               itself an element ("<" first) is described
//                               by that element (so tests can give the
//                               Flash grader a whole description tree);
//                               exits 0, or 3 when no document is open or
//                               the script has no save.
// Paths are Windows texts of the system root ($VELMORA_ROOT).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#include "platform/fs/fs.h"
#include "platform/text/text.h"

namespace fs = platform::fs;

namespace {

std::filesystem::path StateFile() { return fs::SystemRoot() / "run" / "flash-standin.document"; }

// A test waits for this instead of guessing how long starting takes.
void ReportShown() {
  std::ofstream(fs::SystemRoot() / "run" / ("flash-standin." + std::to_string(getpid()) + ".shown"));
}

std::string Stem(const std::string& document) {
  if (auto native = fs::ToNative(document); native && std::filesystem::exists(*native))
    return native->stem().string();  // UTF-8, as on disk
  std::string name = document.substr(document.find_last_of("\\/") == std::string::npos ? 0 : document.find_last_of("\\/") + 1);
  return platform::text::GbkToUtf8Lossy(name.substr(0, name.rfind('.')));
}

int ShowDocument(const std::string& document) {
  std::filesystem::create_directories(StateFile().parent_path());
  std::ofstream(StateFile(), std::ios::binary) << document;
  const std::string title = "Flash - [" + Stem(document) + "]";
  const std::time_t end = std::time(nullptr) + 600;
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) {
    ReportShown();
    while (std::time(nullptr) < end) sleep(1);
    return 0;
  }
  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 320, 200, 0, 0, 0);
  XStoreName(d, w, title.c_str());
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False), 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
  long pid = getpid();
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  XMapWindow(d, w);
  XSync(d, False);
  ReportShown();
  while (std::time(nullptr) < end) {
    while (XPending(d) > 0) {
      XEvent e;
      XNextEvent(d, &e);
    }
    usleep(20000);
  }
  XCloseDisplay(d);
  return 0;
}

int RunScript(const std::string& script) {
  std::string text, document;
  if (!fs::ReadWholeFile(script, text)) return 3;
  std::ifstream state(StateFile(), std::ios::binary);
  std::getline(state, document);
  const std::string open = "fl.outputPanel.save(\"file:///";
  const size_t at = text.find(open);
  if (document.empty() || at == std::string::npos) return 3;
  const size_t end = text.find("\");", at);
  if (end == std::string::npos) return 3;
  const std::string output = text.substr(at + open.size(), end - at - open.size());
  std::string content;
  fs::ReadWholeFile(document, content);
  while (!content.empty() && static_cast<unsigned char>(content.back()) <= ' ') content.pop_back();
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  const std::string xml = !content.empty() && content[0] == '<'
                              ? head + content + "\n"
                              : head + "<DOMDocument name=\"" + Stem(document) + "\" content=\"" + content + "\"/>\n";
  return fs::WriteFileAtomic(output, xml) ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
  // A test that stops never leaves a Flash behind.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  const std::string argument = argc > 1 ? argv[1] : "";
  if (argument.size() > 5 && platform::text::EqualsNoCase(argument.substr(argument.size() - 5), ".jsfl"))
    return RunScript(argument);
  return ShowDocument(argument);
}
