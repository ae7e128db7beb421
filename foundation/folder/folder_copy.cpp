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
#include "platform/text/text.h"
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

// One folder of a walk: the names in it, in finding order, and the next
// one to look at. The folder entered from a level is the name before next.
struct Level {
  std::vector<std::string> names;
  size_t next = 0;
};

// The path text of name in the folder the walk is in, below the folder
// text top: built only when a caller needs it (a message, a list), since a
// deep tree's paths are long.
std::string TextOf(const std::string& top, const std::vector<Level>& levels, std::string_view name) {
  std::string text = top;
  for (size_t i = 0; i + 1 < levels.size(); ++i)
    text += "\\" + platform::text::Utf8ToGbkLossy(levels[i].names[levels[i].next - 1]);
  return text + "\\" + platform::text::Utf8ToGbkLossy(name);
}

// What is done to one regular file of a tree: its folder, the folder of the
// same place in the other tree (-1 when there is none), its name, what it
// is, and the folders on the way to it (for TextOf).
using FileAction =
    std::function<bool(int folder, int other, const char* name, const struct stat& st, const std::vector<Level>& levels)>;

bool EnterNames(int folder, Level& level) {
  if (!fs::EntryNames(folder, level.names)) return false;
  fs::SortAsFound(level.names);
  return true;
}

// Walks the tree of the open folder source depth first, by descriptors with
// a stack of its own, so that neither its depth nor the length of its paths
// matters, and calls file for each regular file; folder, when set, is
// called for each folder entered. Links, FIFOs, sockets and devices are
// left out: nothing is read through a link or waited on. With another tree
// (an open folder, else -1) each folder entered is entered there too (made
// first when make, empty ones too), never through a link. False when a
// folder cannot be listed or entered, or at the first false from file.
bool WalkFiles(int source, int other, bool make, const FileAction& file,
               const std::function<void()>& folder = {}) {
  fs::FolderWalk from(source);
  std::optional<fs::FolderWalk> to;
  if (other >= 0) to.emplace(other);
  if (!from.ok() || (to && !to->ok())) return false;
  std::vector<Level> levels(1);
  if (!EnterNames(from.fd(), levels.back())) return false;
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next == level.names.size()) {
      levels.pop_back();
      if (levels.empty()) break;
      if ((to && !to->Leave()) || !from.Leave()) return false;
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
      if (to) {
        if (make && mkdirat(to->fd(), name.c_str(), 0777) != 0 && errno != EEXIST) return false;
        if (!to->Enter(name.c_str())) return false;
      }
      if (folder) folder();
      Level inner;
      if (!EnterNames(from.fd(), inner)) return false;
      levels.push_back(std::move(inner));
      continue;
    }
    if (!S_ISREG(st.st_mode)) continue;
    if (!file(from.fd(), to ? to->fd() : -1, name.c_str(), st, levels)) return false;
  }
  return true;
}

// The regular files and folders of the tree of the open folder (nullopt
// when it cannot be walked whole).
std::optional<size_t> CountEntries(int folder) {
  size_t count = 0;
  const auto one = [&] { ++count; };
  if (!WalkFiles(folder, -1, false, [&](int, int, const char*, const struct stat&, const std::vector<Level>&) {
        return one(), true;
      }, one))
    return std::nullopt;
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

// The file name of the open folder opens for appending (no other open's
// share mode forbids it, it is not read-only), or is gone meanwhile.
bool CanOpenForAppending(int folder, const char* name) {
  fs::File file;
  return file.OpenAt(folder, name, fs::kAccessWrite, fs::kShareRead | fs::kShareWrite, fs::kOpenExisting) ||
         fs::LastError() == fs::kErrorFileNotFound;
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
  // By descriptors, as the copy goes: a tree left in the folder may nest
  // deeper than any path can name, and a walk by paths would take time
  // growing with the square of its depth on the window's thread. Paths are
  // made only for the file named in the box.
  const OpenFolder source(m_Source);
  if (source.fd < 0) return true;  // no files to hold
  std::vector<std::optional<platform::process::FileIdentity>> files;
  std::vector<bool> openable;
  const bool walked = WalkFiles(source.fd, -1, false, [&](int folder, int, const char* name, const struct stat& st,
                                                           const std::vector<Level>&) {
    files.emplace_back(platform::process::FileIdentity{st.st_dev, st.st_ino});
    openable.push_back(CanOpenForAppending(folder, name));
    return true;
  });
  const std::vector<std::vector<platform::process::ProcessInfo>> holders = platform::process::HoldersOfFiles(files);
  // The box names the first held file of the list, which holds the files
  // in the reverse of their finding order: the last the walk found.
  size_t failed = files.size();
  while (failed > 0 && openable[failed - 1] && holders[failed - 1].empty()) --failed;
  std::string path;
  if (failed > 0) {
    // The walk again, to the file that failed: its path for the box.
    size_t index = 0;
    WalkFiles(source.fd, -1, false, [&](int, int, const char* name, const struct stat&, const std::vector<Level>& levels) {
      if (++index < failed) return true;
      path = TextOf(m_Source, levels, name);
      return false;
    });
  } else if (!walked) {
    // A folder that cannot be listed is no folder whose files are free.
    path = m_Source;
  } else {
    return true;
  }
  const std::string text = "检测到有文件被占用！文件名为\n" + path;
  if (notice_) notice_(text);
  else platform::ui::MessageBox(text, "", platform::ui::MB_OK);
  return false;
}

bool CFolderCopy::CopyAndVerify() {
  // Without a destination the relative names would land in a drive's root.
  if (m_Destination.empty()) return false;
  // Both trees are walked by descriptors: a candidate's folders may nest
  // deeper than any path can name, and no file may be left out unseen.
  const OpenFolder source(m_Source);
  if (source.fd < 0) {
    // Nothing to copy: the copy holds nothing either.
    if (!source.missing()) return false;
    const OpenFolder destination(m_Destination);
    const std::optional<size_t> copied = destination.fd >= 0 ? CountEntries(destination.fd) : std::nullopt;
    return destination.fd < 0 ? destination.missing() : copied == size_t{0};
  }
  const std::optional<size_t> entries = CountEntries(source.fd);
  if (!entries) return false;
  if (!fs::IsDirectory(m_Destination) && !fs::CreateDirectories(m_Destination)) return false;
  const OpenFolder destination(m_Destination);
  if (destination.fd < 0) return false;
  // An empty folder is an answer too (a folder the candidate was to make):
  // every folder is made and checked, not only those that hold files.
  size_t checked = 0;
  const auto copy = [](int from, int to, const char* name, const struct stat&, const std::vector<Level>&) {
    return fs::CopyFileAt(from, name, to);
  };
  const auto check = [&](int from, int to, const char* name, const struct stat&, const std::vector<Level>&) {
    if (!SameContents(from, to, name)) return false;
    ++checked;
    return true;
  };
  if (!WalkFiles(source.fd, destination.fd, true, copy) ||
      !WalkFiles(source.fd, destination.fd, false, check, [&] { ++checked; }))
    return false;
  // Every file and folder checked has its copy; the copy holds no others.
  const std::optional<size_t> copied = CountEntries(destination.fd);
  return copied && checked == *entries && *copied == checked;
}

void CFolderCopy::ListFiles(const std::string& folder, std::list<std::string>& files) {
  const OpenFolder top(folder);
  if (top.fd < 0) return;
  WalkFiles(top.fd, -1, false, [&](int, int, const char* name, const struct stat&, const std::vector<Level>& levels) {
    files.push_front(TextOf(folder, levels, name));
    return true;
  });
}

}  // namespace foundation
