/*
 * Holds the way from the starting folder down to the current one as a stack of levels. Entering
 * pushes a level and may close a descriptor further up; leaving pops one, after reopening the
 * folder above if needed. The stack is empty when the constructor fails, so ok() must be checked
 * before entering by name.
 */
#include "platform/fs/folder_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace platform::fs {

namespace {

// Folders kept open below the current one; deeper walks reopen the rest.
constexpr size_t kOpenLevels = 64;
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

}  // namespace

FolderWalk::FolderWalk(int top) {
  const int fd = fcntl(top, F_DUPFD_CLOEXEC, 0);
  if (fd >= 0) Enter(fd);
}

FolderWalk::~FolderWalk() {
  for (const Level& level : levels_)
    if (level.fd >= 0) close(level.fd);
}

bool FolderWalk::Enter(const char* name) {
  const int fd = openat(levels_.back().fd, name, kFolderFlags);
  return fd >= 0 && Enter(fd);
}

// Owns the descriptor from the call on: it is closed on failure too, with errno saved first
// because close may change it.
bool FolderWalk::Enter(int folder) {
  struct stat st;
  int err = 0;
  if (fstat(folder, &st) != 0) err = errno;
  else if (!S_ISDIR(st.st_mode)) err = ENOTDIR;
  if (err != 0) {
    close(folder);
    return errno = err, false;
  }
  levels_.push_back({folder, st.st_dev, st.st_ino});
  if (levels_.size() > kOpenLevels) {
    // With 65 levels this is index 0, with 66 index 1, so the innermost 64 stay open. It may
    // already be closed when a depth is entered again.
    Level& behind = levels_[levels_.size() - 1 - kOpenLevels];
    if (behind.fd >= 0) close(behind.fd);
    behind.fd = -1;
  }
  return true;
}

bool FolderWalk::Leave() {
  if (levels_.size() < 2) return errno = EINVAL, false;
  Level& up = levels_[levels_.size() - 2];
  if (up.fd < 0) {
    // ".." is never a link; it must still be the folder entered from.
    const int fd = openat(levels_.back().fd, "..", kFolderFlags);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_dev != up.dev || st.st_ino != up.ino) {
      close(fd);
      return errno = ESTALE, false;
    }
    up.fd = fd;
  }
  // Closed only now, since ".." was opened through it; a failed Leave thus keeps the current
  // folder.
  close(levels_.back().fd);
  levels_.pop_back();
  return true;
}

bool EntryNames(int folder, std::vector<std::string>& names) {
  // A fresh open has its own read position, and closedir then leaves the caller's descriptor
  // alone.
  const int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = listing < 0 ? nullptr : fdopendir(listing);
  if (!dir) {
    const int err = errno;
    if (listing >= 0) close(listing);
    return errno = err, false;
  }
  errno = 0;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
    // readdir returns null both at the end and on failure; only errno tells them apart, so it is
    // cleared before each call.
    errno = 0;
  }
  const int err = errno;
  closedir(dir);
  return errno = err, err == 0;
}

}  // namespace platform::fs
