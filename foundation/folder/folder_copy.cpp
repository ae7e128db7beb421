#include "foundation/folder/folder_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

#include "foundation/text/path_text.h"
#include "platform/fs/entries_at.h"
#include "platform/fs/folder_walk.h"
#include "platform/fs/fs.h"
#include "platform/process/process.h"
#include "platform/registry/registry.h"
#include "platform/time/clock.h"
#include "platform/ui/ui.h"

namespace foundation {

namespace fs = platform::fs;
namespace reg = platform::registry;

namespace {

constexpr char kDriverKey[] = "SYSTEM\\ControlSet001\\Services\\UnlockerDriver5";
constexpr char kNtPrefix[] = "\\??\\";
constexpr uint32_t kUnlockerWaitMs = 20000;
constexpr int kOpenAttempts = 6;
constexpr uint32_t kOpenPauseMs = 50;

// The text of a REG_SZ value's data (up to its NUL).
std::string ValueText(const std::string& data) { return data.substr(0, data.find('\0')); }

bool QueryImagePath(reg::HKEY key, uint32_t* type, std::string* text) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string data;
    if (reg::QueryValue(key, "ImagePath", type, &data) == reg::kOk) {
      *text = ValueText(data);
      return true;
    }
  }
  return false;
}

// Points the tool's driver entry at the driver of our plugins folder.
// False when the entry exists and cannot be read or set.
bool PrepareDriverEntry(const std::string& driver) {
  reg::HKEY key = 0;
  if (reg::OpenKey(reg::HKEY_LOCAL_MACHINE, kDriverKey, reg::KEY_ALL_ACCESS, &key) != reg::kOk) return true;
  uint32_t type = reg::REG_SZ;
  std::string current;
  bool ok = QueryImagePath(key, &type, &current);
  if (ok) {
    size_t prefix = current.find(kNtPrefix);
    if (prefix != std::string::npos) current = current.substr(prefix + 4);
    if (current != driver) {
      std::string wanted = kNtPrefix + driver;
      uint32_t writeType = type == reg::REG_EXPAND_SZ ? reg::REG_EXPAND_SZ : reg::REG_SZ;
      std::string readBack;
      ok = reg::SetString(key, "ImagePath", wanted, writeType) == reg::kOk && QueryImagePath(key, &type, &readBack) &&
           readBack == wanted;
    }
  }
  reg::CloseKey(key);
  return ok;
}

// An application may be closing the file just now: a few tries.
bool OpenWithRetries(fs::File& file, int folder, const char* name) {
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    if (file.OpenAt(folder, name, fs::kAccessRead, fs::kShareRead | fs::kShareWrite, fs::kOpenExisting)) return true;
    platform::time::Sleep(kOpenPauseMs);
  }
  return false;
}

// The file name of both folders: same length and same bytes.
bool SameContents(int folderA, int folderB, const char* name) {
  fs::File fa, fb;
  if (!OpenWithRetries(fa, folderA, name) || !OpenWithRetries(fb, folderB, name)) return false;
  if (fa.Size() < 0 || fa.Size() != fb.Size()) return false;
  std::vector<char> bufA(1 << 16), bufB(1 << 16);
  for (;;) {
    int64_t na = fa.Read(bufA.data(), bufA.size());
    int64_t nb = fb.Read(bufB.data(), bufB.size());
    if (na < 0 || na != nb) return false;
    if (na == 0) return true;
    if (!std::equal(bufA.begin(), bufA.begin() + na, bufB.begin())) return false;
  }
}

// What is done to one regular file of a tree: its folder, the folder of the
// same place in the other tree (-1 when there is none) and its name.
using FileAction = std::function<bool(int folder, int other, const char* name)>;

// Walks the tree of the open folder source depth first, by descriptors with
// a stack of its own, so that neither its depth nor the length of its paths
// matters, and calls file for each regular file. Links, FIFOs, sockets and
// devices are left out: nothing is read through a link or waited on. With
// another tree (an open folder, else -1) the folders on the way to each
// file are entered there too (made first when make; empty folders never
// are), never through a link. False when a folder cannot be listed or
// entered, or at the first false from file.
bool WalkFiles(int source, int other, bool make, const FileAction& file) {
  fs::FolderWalk from(source);
  std::optional<fs::FolderWalk> to;
  if (other >= 0) to.emplace(other);
  if (!from.ok() || (to && !to->ok())) return false;
  // The names of each folder entered and not yet walked, and the next one.
  struct Level {
    std::vector<std::string> names;
    size_t next = 0;
  };
  std::vector<Level> levels(1);
  if (!fs::EntryNames(from.fd(), levels.back().names)) return false;
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next == level.names.size()) {
      levels.pop_back();
      if (levels.empty()) break;
      if (to && to->depth() == from.depth() && !to->Leave()) return false;
      if (!from.Leave()) return false;
      continue;
    }
    const std::string& name = level.names[level.next++];
    struct stat st;
    if (fstatat(from.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;  // gone meanwhile
      return false;
    }
    if (S_ISDIR(st.st_mode)) {
      if (!from.Enter(name.c_str())) return false;
      Level inner;
      if (!fs::EntryNames(from.fd(), inner.names)) return false;
      levels.push_back(std::move(inner));
      continue;
    }
    if (!S_ISREG(st.st_mode)) continue;
    // The folder entered at each level is the one before that level's next.
    while (to && to->depth() < from.depth()) {
      const Level& above = levels[to->depth()];
      const char* folder = above.names[above.next - 1].c_str();
      if (make && mkdirat(to->fd(), folder, 0777) != 0 && errno != EEXIST) return false;
      if (!to->Enter(folder)) return false;
    }
    if (!file(from.fd(), to ? to->fd() : -1, name.c_str())) return false;
  }
  return true;
}

// The regular files of the tree of the open folder (nullopt when it cannot
// be walked whole).
std::optional<size_t> CountFiles(int folder) {
  size_t count = 0;
  if (!WalkFiles(folder, -1, false, [&](int, int, const char*) { return ++count, true; })) return std::nullopt;
  return count;
}

// An open folder, closed with this.
struct OpenFolder {
  explicit OpenFolder(const std::string& path) : fd(fs::OpenFolder(path)) {}
  ~OpenFolder() {
    if (fd >= 0) close(fd);
  }
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;
  // Not there at all, which holds no files.
  bool missing() const { return fd < 0 && fs::LastError() == fs::kErrorPathNotFound; }
  int fd;
};

bool CanOpenForAppending(const std::string& path) {
  std::FILE* f = fs::OpenStdio(path, "ab", fs::kShareRead | fs::kShareWrite);
  if (!f) return false;
  fs::CloseStdio(f);
  return true;
}

}  // namespace

CFolderCopy::CFolderCopy(const std::string& source, const std::string& destination)
    : m_Source(source), m_Destination(destination) {}

bool CFolderCopy::IsWow64() const { return false; }

unsigned int CFolderCopy::RunUnlocker() {
  std::string program = fs::FromNative(fs::ProgramFolder());
  AppendBackslash(program);
  const bool wide = IsWow64();
  std::string plugins = program + (wide ? "plugins\\UNLCK64\\" : "plugins\\UNLCK32\\");
  std::string tool = plugins + (wide ? "UNLCK64.exe" : "UNLCK32.exe");
  std::string driver = plugins + "UnlockerDriver5.sys";

  if (!PrepareDriverEntry(driver)) return 0;
  if (!fs::Exists(tool)) return platform::process::kWaitFailed;
  std::optional<platform::process::Process> started = platform::process::Start({tool, m_Source, "/s"});
  if (!started) return platform::process::kWaitFailed;
  return started->Wait(kUnlockerWaitMs);
}

bool CFolderCopy::CheckFilesNotLocked() {
  std::list<std::string> files;
  ListFiles(m_Source, files);
  const std::vector<std::string> paths(files.begin(), files.end());
  const std::vector<std::vector<platform::process::ProcessInfo>> holders = platform::process::HoldersOfEach(paths);
  for (size_t i = 0; i < paths.size(); ++i) {
    const std::string& path = paths[i];
    if (!CanOpenForAppending(path) || !holders[i].empty()) {
      const std::string text = "检测到有文件被占用！文件名为\n" + path;
      if (notice_) notice_(text);
      else platform::ui::MessageBox(text, "", platform::ui::MB_OK);
      return false;
    }
  }
  return true;
}

bool CFolderCopy::CopyAndVerify() {
  // Without a destination the relative names would land in a drive's root.
  if (m_Destination.empty()) return false;
  // Both trees are walked by descriptors: a candidate's folders may nest
  // deeper than any path can name, and no file may be left out unseen.
  const OpenFolder source(m_Source);
  if (source.fd < 0 && !source.missing()) return false;
  const std::optional<size_t> files = source.fd >= 0 ? CountFiles(source.fd) : 0;
  if (!files) return false;
  if (*files > 0 && !fs::IsDirectory(m_Destination) && !fs::CreateDirectories(m_Destination)) return false;
  const OpenFolder destination(m_Destination);
  if (destination.fd < 0 && (*files > 0 || !destination.missing())) return false;
  size_t checked = 0;
  if (*files > 0) {
    const auto copy = [](int from, int to, const char* name) { return fs::CopyFileAt(from, name, to); };
    const auto check = [&](int from, int to, const char* name) {
      if (!SameContents(from, to, name)) return false;
      ++checked;
      return true;
    };
    if (!WalkFiles(source.fd, destination.fd, true, copy) || !WalkFiles(source.fd, destination.fd, false, check))
      return false;
  }
  // Every file checked has its copy; the copy holds no others.
  const std::optional<size_t> copied = destination.fd >= 0 ? CountFiles(destination.fd) : 0;
  return copied && checked == *files && *copied == checked;
}

void CFolderCopy::ListFiles(const std::string& folder, std::list<std::string>& files) {
  // Depth first in finding order, with a stack of its own: a candidate's
  // folders may nest deeper than any stack would allow. Links are never
  // followed, so no walk loops.
  struct Level {
    std::string folder;
    std::vector<fs::FindData> entries;
    size_t next = 0;
  };
  std::vector<Level> levels;
  levels.push_back({folder, fs::FindFiles(folder + "\\*")});
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next == level.entries.size()) {
      levels.pop_back();
      continue;
    }
    const fs::FindData& entry = level.entries[level.next++];
    // Links, FIFOs and sockets are left out as the answer pack leaves them
    // out: a copy never reads through a link or waits on a FIFO.
    if (entry.name == "." || entry.name == ".." || entry.special) continue;
    std::string path = level.folder + "\\" + entry.name;
    if (entry.attributes & fs::kAttrDirectory) {
      std::vector<fs::FindData> inner = fs::FindFiles(path + "\\*");
      levels.push_back({std::move(path), std::move(inner)});
    } else {
      files.push_front(std::move(path));
    }
  }
}

}  // namespace foundation
