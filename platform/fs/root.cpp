// The system root, its drive folders and the known folders.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "platform/fs/fs_internal.h"

namespace platform::fs {

namespace fsys = std::filesystem;

namespace {

// Guards both folders below. It is not recursive, so code that runs under it must not call
// SystemRoot or ProgramFolder.
std::mutex g_mutex;
std::optional<fsys::path> g_root;
std::optional<fsys::path> g_programFolder;

// Takes the first source that gives a text: VELMORA_ROOT, HOME, the user's passwd entry, then
// /tmp. A variable that is set but empty counts as unset. HOME=/home/u gives
// /home/u/.local/share/velmora.
fsys::path DefaultRoot() {
  if (const char* r = std::getenv("VELMORA_ROOT"); r && *r) return fsys::path(r);
  const char* home = std::getenv("HOME");
  std::string h = home && *home ? home : "";
  if (h.empty()) {
    if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) h = pw->pw_dir;
  }
  if (h.empty()) h = "/tmp";
  return fsys::path(h) / ".local" / "share" / "velmora";
}

// Can be repeated at will, since create_directories accepts folders that already exist. It stops
// at the first failure and leaves the folders made so far.
bool CreateLayout(const fsys::path& root) {
  static const char* const kFolders[] = {"drive_c", "drive_d", "drive_c/WINDOWS", "drive_c/WINDOWS/system32",
                                         "drive_c/Program Files", "registry", "run"};
  std::error_code ec;
  for (const char* f : kFolders) {
    fsys::create_directories(root / f, ec);
    if (ec) return detail::Fail(detail::ErrorFromErrno(ec.value(), root / f));
  }
  SetLastError(kErrorSuccess);
  return true;
}

}  // namespace

fsys::path SystemRoot() {
  std::lock_guard lock(g_mutex);
  if (!g_root) {
    g_root = DefaultRoot().lexically_normal();
    // A first start on a fresh machine finds its drives ready.
    uint32_t saved = LastError();
    // The result is ignored and the last error put back, so asking for the root doesn't disturb
    // the error a caller is about to read.
    CreateLayout(*g_root);
    SetLastError(saved);
  }
  return *g_root;
}

void SetSystemRoot(const fsys::path& root) {
  {
    // The lock ends with this block, before ResetCurrentDirectory takes g_cwdMutex. Cwd takes the
    // two in the opposite order, so holding both here could deadlock.
    std::lock_guard lock(g_mutex);
    std::error_code ec;
    fsys::path absolute = fsys::absolute(root, ec);
    // Made absolute so that a later change of the working directory doesn't move the root, and
    // normal because FromNativeName and IsRoot compare it as text.
    g_root = (ec ? root : absolute).lexically_normal();
    CreateLayout(*g_root);
  }
  // A new root means a fresh start: the old current directory may not exist.
  detail::ResetCurrentDirectory();
}

bool EnsureSystemLayout() { return CreateLayout(SystemRoot()); }

fsys::path ProgramFolder() {
  std::lock_guard lock(g_mutex);
  if (!g_programFolder) {
    std::error_code ec;
    // This link names the running program; when it can't be read, the working directory stands in.
    fsys::path exe = fsys::read_symlink("/proc/self/exe", ec);
    g_programFolder = ec ? fsys::current_path(ec) : exe.parent_path();
  }
  return *g_programFolder;
}

void SetProgramFolder(const fsys::path& folder) {
  std::lock_guard lock(g_mutex);
  g_programFolder = folder;
}

std::string WindowsFolder() { return "C:\\WINDOWS"; }
std::string SystemFolder() { return "C:\\WINDOWS\\system32"; }
std::string ProgramFilesFolder() { return "C:\\Program Files"; }

namespace detail {

// Only builds the path, 'D' giving drive_d, and sets no error; DriveFolder adds the check that the
// folder exists.
std::optional<fsys::path> DrivePath(char letter) {
  unsigned char c = static_cast<unsigned char>(letter);
  if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return std::nullopt;
  std::string name = "drive_";
  name += static_cast<char>(c | 0x20);
  return SystemRoot() / name;
}

std::optional<fsys::path> DriveFolder(char letter) {
  std::optional<fsys::path> path = DrivePath(letter);
  if (!path) {
    Fail(kErrorInvalidName);
    return std::nullopt;
  }
  const fsys::path& folder = *path;
  std::error_code ec;
  if (!fsys::is_directory(folder, ec)) {
    Fail(kErrorPathNotFound);
    return std::nullopt;
  }
  return folder;
}

bool IsRoot(const fsys::path& native) {
  fsys::path n = native.lexically_normal();
  if (!n.has_filename() && n != n.root_path()) n = n.parent_path();  // "drive_c/"
  if (n == n.root_path()) return true;
  fsys::path root = SystemRoot();
  if (n.has_filename() && n.parent_path() == root) {
    std::string f = n.filename().string();
    // Holds for root/drive_c but not for root/registry; root/drive_c/x was already ruled out by
    // its parent.
    return f.size() == 7 && f.rfind("drive_", 0) == 0;
  }
  return false;
}

}  // namespace detail
}  // namespace platform::fs
