// Foreign top-level windows: list them with their titles and owning
// processes, find one by title or class, show, move and close it; walk a
// window's child windows and read their texts.
//
// Two backends serve the same calls: an X11 one for real desktops and Xvfb
// (EWMH _NET_CLIENT_LIST, _NET_WM_NAME, _NET_WM_PID; closing sends
// WM_DELETE_WINDOW), chosen when DISPLAY is set and the display opens, and a
// fake one, a process-wide table that tests fill, chosen otherwise or when a
// test installs it. Titles and class names are GBK texts (converted from the
// desktop's UTF-8). A window id of 0 means "no window".
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace platform::windows {

using WindowId = uint64_t;

// ShowWindow commands, as Win32 numbers them.
enum : int {
  SW_HIDE = 0,
  SW_SHOWNORMAL = 1,
  SW_SHOWMINIMIZED = 2,
  SW_SHOWMAXIMIZED = 3,
  SW_SHOW = 5,
  SW_MINIMIZE = 6,
  SW_RESTORE = 9,
};

struct WindowInfo {
  WindowId id = 0;
  std::string title;      // GBK
  std::string className;  // GBK
  pid_t pid = 0;          // 0 when the window does not say
  bool visible = true;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // The top-level windows, in the desktop's order.
  virtual std::vector<WindowInfo> List() = 0;
  // ShowWindow: false when the window does not exist.
  virtual bool Show(WindowId id, int command) = 0;
  virtual bool Move(WindowId id, int x, int y, int width, int height) = 0;
  // Asks the window to close (WM_CLOSE); true when it accepted the request.
  virtual bool Close(WindowId id) = 0;

  // The direct child windows of a window, in the system's child order.
  virtual std::vector<WindowId> Children(WindowId parent) = 0;
  // Facts of any window, top-level or child; nullopt when it does not exist.
  virtual std::optional<WindowInfo> Describe(WindowId id) = 0;
  // The answer to WM_GETTEXT (at most max bytes): what a control such as an
  // edit box of another process holds even when its window text is empty.
  virtual std::string RequestText(WindowId id, size_t max) = 0;
};

// The fake desktop: windows are rows of a table; Close removes the rows of
// windows that accept closing. Every call is recorded for tests to read.
class FakeBackend : public Backend {
 public:
  struct Row {
    WindowInfo info;
    int showState = SW_SHOWNORMAL;
    int x = 0, y = 0, width = 0, height = 0;
    bool acceptsClose = true;
    WindowId parent = 0;       // 0 for a top-level window
    std::string requestText;   // what WM_GETTEXT answers ("" = the title)
  };
  struct Call {
    WindowId id = 0;
    std::string what;  // "show", "move", "close"
    int arg = 0;       // the show command for "show"
  };

  // Adds a window and returns its new id (ids start at 0x1000).
  WindowId Add(std::string_view title, std::string_view className = "", pid_t pid = 0,
               bool acceptsClose = true);
  // Adds a child window (it takes its parent's process); children never
  // appear in List(). Closing a window removes its children too.
  WindowId AddChild(WindowId parent, std::string_view text, std::string_view className = "",
                    std::string_view requestText = "");
  void Clear();
  std::optional<Row> Get(WindowId id) const;
  std::vector<Call> calls() const;

  std::vector<WindowInfo> List() override;
  bool Show(WindowId id, int command) override;
  bool Move(WindowId id, int x, int y, int width, int height) override;
  bool Close(WindowId id) override;
  std::vector<WindowId> Children(WindowId parent) override;
  std::optional<WindowInfo> Describe(WindowId id) override;
  std::string RequestText(WindowId id, size_t max) override;

 private:
  void RemoveWithChildren(WindowId id);

  mutable std::mutex mutex_;
  std::vector<Row> rows_;
  std::vector<Call> calls_;
  WindowId next_ = 0x1000;
};

// The process-wide fake table.
FakeBackend& Fake();
// Installs a backend for the whole process; nullptr restores the default
// (X11 when DISPLAY opens, else the fake table). Returns the previous one.
Backend* SetBackend(Backend* backend);
Backend& CurrentBackend();

// Shorthands through the current backend.
std::vector<WindowInfo> List();
// FindWindow: the first window whose class and title equal the given texts
// (a null text matches any); 0 when none.
WindowId FindWindow(const char* className, const char* title);
// The first window whose title contains the text (letter case significant).
WindowId FindWindowByTitlePart(std::string_view part);
bool Show(WindowId id, int command);
bool Move(WindowId id, int x, int y, int width, int height);
bool Close(WindowId id);
std::vector<WindowId> Children(WindowId parent);
std::optional<WindowInfo> Describe(WindowId id);
// GetWindowText: the title of a top-level window, the text of a child.
std::string Text(WindowId id);
std::string RequestText(WindowId id, size_t max);

}  // namespace platform::windows
