// The fake desktop table and the choice of backend.
#include "platform/windows/windows.h"

#include <algorithm>
#include <cstdlib>

#include "platform/windows/x11_backend.h"

namespace platform::windows {

// Appends a top-level row; its parent stays 0, which is what List selects on. The id is taken
// under the lock, so two threads adding at once get different ids.
WindowId FakeBackend::Add(std::string_view title, std::string_view className, pid_t pid,
                          bool acceptsClose) {
  std::lock_guard lock(mutex_);
  Row row;
  row.info.id = next_++;
  row.info.title = title;
  row.info.className = className;
  row.info.pid = pid;
  row.acceptsClose = acceptsClose;
  rows_.push_back(row);
  return row.info.id;
}

// An empty request text makes RequestText fall back to the window text.
WindowId FakeBackend::AddChild(WindowId parent, std::string_view text, std::string_view className,
                               std::string_view requestText) {
  std::lock_guard lock(mutex_);
  Row row;
  row.info.id = next_++;
  row.info.title = text;
  row.info.className = className;
  row.parent = parent;
  row.requestText = requestText;
  // The pid is copied at this moment and is not linked to the parent's row afterwards. If no row
  // has the parent's id the child is still added, with pid 0.
  for (const Row& r : rows_)
    if (r.info.id == parent) row.info.pid = r.info.pid;
  rows_.push_back(row);
  return row.info.id;
}

// The id counter is left as it is, so an id handed out before a Clear cannot match a window added
// later.
void FakeBackend::Clear() {
  std::lock_guard lock(mutex_);
  rows_.clear();
  calls_.clear();
}

// Returns a copy of the row, which stays valid after the lock is released and does not follow
// later changes.
std::optional<FakeBackend::Row> FakeBackend::Get(WindowId id) const {
  std::lock_guard lock(mutex_);
  for (const Row& row : rows_)
    if (row.info.id == id) return row;
  return std::nullopt;
}

std::vector<FakeBackend::Call> FakeBackend::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<WindowInfo> FakeBackend::List() {
  std::lock_guard lock(mutex_);
  std::vector<WindowInfo> out;
  out.reserve(rows_.size());
  for (const Row& row : rows_)
    if (row.parent == 0) out.push_back(row.info);
  return out;
}

std::vector<WindowId> FakeBackend::Children(WindowId parent) {
  std::lock_guard lock(mutex_);
  std::vector<WindowId> out;
  // Top-level rows store parent 0, so without the test for 0 a query for "no window" would list
  // all of them.
  for (const Row& row : rows_)
    if (parent != 0 && row.parent == parent) out.push_back(row.info.id);
  return out;
}

std::optional<WindowInfo> FakeBackend::Describe(WindowId id) {
  std::lock_guard lock(mutex_);
  for (const Row& row : rows_)
    if (row.info.id == id) return row.info;
  return std::nullopt;
}

std::string FakeBackend::RequestText(WindowId id, size_t max) {
  std::lock_guard lock(mutex_);
  for (const Row& row : rows_) {
    if (row.info.id != id) continue;
    // The max limit counts bytes, and substr clamps it to the text's length: "D:\KS\0001" with max
    // 2 gives "D:", with 260 the whole text.
    const std::string& text = row.requestText.empty() ? row.info.title : row.requestText;
    return text.substr(0, max);
  }
  return {};
}

// The caller must hold mutex_, which is not recursive. The list grows while it is walked, hence
// the index instead of an iterator: for a top with children label and edit and a button in edit,
// it goes from {top} to {top, label, edit} and then gains the button.
void FakeBackend::RemoveWithChildren(WindowId id) {
  std::vector<WindowId> doomed{id};
  for (size_t i = 0; i < doomed.size(); ++i)
    for (const Row& row : rows_)
      if (row.parent == doomed[i]) doomed.push_back(row.info.id);
  // Rows are erased only after the walk is complete, because the walk reads the parent links
  // stored in them.
  std::erase_if(rows_, [&](const Row& row) {
    return std::find(doomed.begin(), doomed.end(), row.info.id) != doomed.end();
  });
}

bool FakeBackend::Show(WindowId id, int command) {
  std::lock_guard lock(mutex_);
  // Recorded before the lookup, so a call on an unknown window shows up in calls() as well.
  calls_.push_back({id, "show", command});
  for (Row& row : rows_) {
    if (row.info.id != id) continue;
    row.showState = command;
    row.info.visible = command != SW_HIDE;
    return true;
  }
  return false;
}

bool FakeBackend::Move(WindowId id, int x, int y, int width, int height) {
  std::lock_guard lock(mutex_);
  calls_.push_back({id, "move", 0});
  for (Row& row : rows_) {
    if (row.info.id != id) continue;
    row.x = x, row.y = y, row.width = width, row.height = height;
    return true;
  }
  return false;
}

bool FakeBackend::Close(WindowId id) {
  std::lock_guard lock(mutex_);
  calls_.push_back({id, "close", 0});
  for (auto it = rows_.begin(); it != rows_.end(); ++it) {
    if (it->info.id != id) continue;
    // A refusal leaves the row and its children in place; the caller sees the same false as for an
    // unknown window, but Get still finds this one.
    if (!it->acceptsClose) return false;
    // This erases from rows_ and invalidates the iterator, so the method must return without
    // touching it again.
    RemoveWithChildren(id);
    return true;
  }
  return false;
}

FakeBackend& Fake() {
  static FakeBackend fake;
  return fake;
}

namespace {

std::mutex g_mutex;
// Null means that nothing is installed and the default applies. The pointer is not owned: whoever
// installs a backend keeps it alive while it is in use.
Backend* g_installed = nullptr;

Backend& DefaultBackend() {
  // Decided once: a desktop that is there at start-up stays the desktop.
  static Backend* chosen = [] () -> Backend* {
    const char* display = std::getenv("DISPLAY");
    // An empty DISPLAY counts as unset. The probe comes last because it opens a connection to the
    // server.
    if (display != nullptr && *display != '\0' && X11Available()) return &X11();
    return &Fake();
  }();
  return *chosen;
}

}  // namespace

// The previous pointer, possibly null, can be passed back in later to undo the installation.
Backend* SetBackend(Backend* backend) {
  std::lock_guard lock(g_mutex);
  Backend* previous = g_installed;
  g_installed = backend;
  return previous;
}

Backend& CurrentBackend() {
  {
    // The inner block ends the lock before DefaultBackend runs, so a first call that probes the
    // display does not hold up SetBackend. The reference is used after the lock is gone, so
    // replacing a backend does not wait for calls still running in it.
    std::lock_guard lock(g_mutex);
    if (g_installed != nullptr) return *g_installed;
  }
  return DefaultBackend();
}

std::vector<WindowInfo> List() { return CurrentBackend().List(); }

WindowId FindWindow(const char* className, const char* title) {
  for (const WindowInfo& w : List()) {
    // Both tests must pass on the same window. With both arguments null the first listed window is
    // returned.
    if (className != nullptr && w.className != className) continue;
    if (title != nullptr && w.title != title) continue;
    return w.id;
  }
  return 0;
}

WindowId FindWindowByTitlePart(std::string_view part) {
  // The comparison is on bytes; an empty part matches the first window.
  for (const WindowInfo& w : List())
    if (w.title.find(part) != std::string::npos) return w.id;
  return 0;
}

// An id of 0 stops here, before the backend, so the fake table records no call for it.
bool Show(WindowId id, int command) { return id != 0 && CurrentBackend().Show(id, command); }
bool Move(WindowId id, int x, int y, int width, int height) {
  return id != 0 && CurrentBackend().Move(id, x, y, width, height);
}
bool Close(WindowId id) { return id != 0 && CurrentBackend().Close(id); }

std::vector<WindowId> Children(WindowId parent) {
  if (parent == 0) return {};
  return CurrentBackend().Children(parent);
}

std::optional<WindowInfo> Describe(WindowId id) {
  if (id == 0) return std::nullopt;
  return CurrentBackend().Describe(id);
}

// An unknown window and one with an empty title both give ""; Describe tells them apart.
std::string Text(WindowId id) {
  auto info = Describe(id);
  return info ? info->title : std::string();
}

std::string RequestText(WindowId id, size_t max) {
  return id != 0 ? CurrentBackend().RequestText(id, max) : std::string();
}

}  // namespace platform::windows
