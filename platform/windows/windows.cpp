// The fake desktop table and the choice of backend.
#include "platform/windows/windows.h"

#include <cstdlib>

#include "platform/windows/x11_backend.h"

namespace platform::windows {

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

void FakeBackend::Clear() {
  std::lock_guard lock(mutex_);
  rows_.clear();
  calls_.clear();
}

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
  for (const Row& row : rows_) out.push_back(row.info);
  return out;
}

bool FakeBackend::Show(WindowId id, int command) {
  std::lock_guard lock(mutex_);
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
    if (!it->acceptsClose) return false;
    rows_.erase(it);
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
Backend* g_installed = nullptr;

Backend& DefaultBackend() {
  // Decided once: a desktop that is there at start-up stays the desktop.
  static Backend* chosen = [] () -> Backend* {
    const char* display = std::getenv("DISPLAY");
    if (display != nullptr && *display != '\0' && X11Available()) return &X11();
    return &Fake();
  }();
  return *chosen;
}

}  // namespace

Backend* SetBackend(Backend* backend) {
  std::lock_guard lock(g_mutex);
  Backend* previous = g_installed;
  g_installed = backend;
  return previous;
}

Backend& CurrentBackend() {
  {
    std::lock_guard lock(g_mutex);
    if (g_installed != nullptr) return *g_installed;
  }
  return DefaultBackend();
}

std::vector<WindowInfo> List() { return CurrentBackend().List(); }

WindowId FindWindow(const char* className, const char* title) {
  for (const WindowInfo& w : List()) {
    if (className != nullptr && w.className != className) continue;
    if (title != nullptr && w.title != title) continue;
    return w.id;
  }
  return 0;
}

WindowId FindWindowByTitlePart(std::string_view part) {
  for (const WindowInfo& w : List())
    if (w.title.find(part) != std::string::npos) return w.id;
  return 0;
}

bool Show(WindowId id, int command) { return id != 0 && CurrentBackend().Show(id, command); }
bool Move(WindowId id, int x, int y, int width, int height) {
  return id != 0 && CurrentBackend().Move(id, x, y, width, height);
}
bool Close(WindowId id) { return id != 0 && CurrentBackend().Close(id); }

}  // namespace platform::windows
