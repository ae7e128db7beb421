// Removing what killed writers left beside the files they wrote.
#include "platform/fs/write_leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/fs/fs_internal.h"

namespace platform::fs {

// Deletes regular files that a predicate picks out of the folder holding a path, and builds on
// that to clear the temporaries of writers that have died. The folder is reached through
// OpenParent, so below a drive a linked folder ends the work before anything is listed. Failures
// are silent, and the last error from before the path was resolved is put back.
void RemoveLeftovers(std::string_view path, const std::function<bool(std::string_view name)>& isLeftover) {
  const uint32_t saved = LastError();
  const auto native = ToNative(path);
  detail::Parent parent;
  const bool opened = native && detail::OpenParent(*native, parent);
  SetLastError(saved);
  if (!opened) return;
  // The parent's descriptor is O_PATH and cannot be read, so "." is opened again for listing.
  const int listing = openat(parent.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = listing < 0 ? nullptr : fdopendir(listing);
  if (!dir) {
    // Only a successful fdopendir takes over the descriptor.
    if (listing >= 0) close(listing);
    return;
  }
  while (const dirent* entry = readdir(dir)) {
    struct stat st;
    if (isLeftover(entry->d_name) && fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(st.st_mode))
      unlinkat(dirfd(dir), entry->d_name, 0);
  }
  closedir(dir);
}

void RemoveAtomicWriteLeftovers(std::string_view path) {
  const uint32_t saved = LastError();
  const auto native = ToNative(path);
  SetLastError(saved);
  if (!native) return;
  const std::string prefix = detail::TemporaryPrefix(native->filename().string());
  RemoveLeftovers(path, [&](std::string_view name) {
    if (name.substr(0, prefix.size()) != prefix) return false;
    // The writer's pid, "-", its counter: a live writer's file is its own.
    const std::string_view tail = name.substr(prefix.size());
    // A tail such as "123-4" passes; "-4", "123-" and "1-2-3" do not.
    const size_t dash = tail.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash + 1 == tail.size() ||
        tail.find_first_not_of("0123456789-") != std::string_view::npos || tail.find('-', dash + 1) != std::string_view::npos)
      return false;
    const long pid = std::strtol(std::string(tail.substr(0, dash)).c_str(), nullptr, 10);
    // Signal 0 only probes. ESRCH alone means the process is gone; EPERM means it lives under
    // another user.
    return pid > 0 && pid != getpid() && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
  });
}

}  // namespace platform::fs
