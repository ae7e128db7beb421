// Reaching native paths without going through links a candidate may have
// made. Below a drive's folder (the simulated disks, which hold the exam and
// answer folders) no component is ever a link: each folder is opened
// relative to the one before it without following, so that a link cannot be
// slipped in between a check and the open. Elsewhere (the program folder,
// the native paths of tests and tools) paths are taken as they are.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fs/fs_internal.h"

namespace platform::fs::detail {

namespace fsys = std::filesystem;

namespace {

// The drive folder holding native and the components below it; false when
// native lies under no drive.
bool SplitBelowDrive(const fsys::path& native, fsys::path& drive, std::vector<std::string>& parts) {
  const fsys::path n = native.lexically_normal();
  const fsys::path rel = n.lexically_relative(SystemRoot());
  auto it = rel.begin();
  if (rel.empty() || it == rel.end()) return false;
  const std::string first = it->string();
  if (first.size() != 7 || first.rfind("drive_", 0) != 0) return false;
  auto folder = DrivePath(first[6]);
  if (!folder) return false;
  drive = *folder;
  for (++it; it != rel.end(); ++it)
    if (!it->empty() && *it != ".") parts.push_back(it->string());
  return true;
}

// Opens the folder name inside dir without following a link (ELOOP for one).
int OpenFolderAt(int dir, const std::string& name) {
  int fd = openat(dir, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == ENOTDIR) {
    struct stat st;
    if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) errno = ELOOP;
    else errno = ENOTDIR;
  }
  return fd;
}

}  // namespace

Parent::~Parent() {
  if (fd >= 0) close(fd);
}

bool OpenParent(const fsys::path& native, Parent& parent) {
  fsys::path drive;
  std::vector<std::string> parts;
  if (SplitBelowDrive(native, drive, parts)) {
    parent.belowDrive = true;
    // The drive folder itself is the installation's and may be a link.
    int dir = open(drive.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
      int next = OpenFolderAt(dir, parts[i]);
      const int err = errno;
      close(dir);
      if (next < 0) return errno = err, false;
      dir = next;
    }
    parent.fd = dir;
    parent.name = parts.empty() ? "." : parts.back();
    return true;
  }
  parent.belowDrive = false;
  const fsys::path folder = native.has_parent_path() ? native.parent_path() : fsys::path(".");
  parent.fd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  parent.name = native.has_filename() ? native.filename().string() : ".";
  return parent.fd >= 0;
}

int OpenEntryToChange(const fsys::path& native) {
  Parent parent;
  if (!OpenParent(native, parent)) return -1;
  const int fd = openat(parent.fd, parent.name.c_str(), O_PATH | O_CLOEXEC | parent.NoFollow());
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISLNK(st.st_mode)) {
    close(fd);
    errno = ELOOP;
    return -1;
  }
  if (!IsShared(parent, st)) return fd;
  close(fd);
  return ReplaceShared(parent, true);
}

std::string FdPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace platform::fs::detail
