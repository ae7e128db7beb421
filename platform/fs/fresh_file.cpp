// New files that take a name: the temporary an atomic rewrite fills, the
// file of its own that replaces a name shared with another (a hard link)
// before anything is written or re-attributed, and a fresh output file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "platform/fs/fs_internal.h"

namespace platform::fs::detail {

bool CopyBytes(int from, int to) {
  for (;;) {
    const ssize_t n = copy_file_range(from, nullptr, to, nullptr, size_t{1} << 30, 0);
    if (n == 0) return true;
    if (n > 0) continue;
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
    break;  // no copy_file_range between these files: copy by hand
  }
  char buf[65536];
  for (;;) {
    const ssize_t n = read(from, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(to, buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
  }
}

int CreateTemporary(int dir, const std::string& name, int flags, std::string& temp) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".vtmp-%d-%u", static_cast<int>(getpid()), counter++);
    temp = "." + name + suffix;
    const int fd = openat(dir, temp.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

int ReplaceShared(const Parent& parent, bool keepBytes) {
  const char* name = parent.name.c_str();
  const int old = openat(parent.fd, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (old < 0) return -1;
  struct stat st;
  if (fstat(old, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(old);
    errno = EACCES;
    return -1;
  }
  std::string temp;
  const int fd = CreateTemporary(parent.fd, parent.name, O_RDWR, temp);
  bool ok = fd >= 0 && (!keepBytes || CopyBytes(old, fd));
  if (ok) {
    CopyDosAttributes(old, fd);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    if (keepBytes) futimens(fd, times);
    // The open descriptor writes on whatever the mode becomes.
    ok = fchmod(fd, st.st_mode & 07777) == 0 && renameat(parent.fd, temp.c_str(), parent.fd, name) == 0;
  }
  const int err = errno;
  close(old);
  if (ok) return fd;
  if (fd >= 0) {
    close(fd);
    unlinkat(parent.fd, temp.c_str(), 0);
  }
  errno = err;
  return -1;
}

}  // namespace platform::fs::detail

namespace platform::fs {

int CreateFreshFile(std::string_view path) {
  const auto native = ToNative(path);
  if (!native) return -1;
  detail::Parent parent;
  if (!detail::OpenParent(*native, parent)) return detail::Fail(detail::ErrorFromErrno(errno, *native)), -1;
  const char* name = parent.name.c_str();
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (unlinkat(parent.fd, name, 0) != 0 && errno != ENOENT) break;
    const int fd = openat(parent.fd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
      SetLastError(kErrorSuccess);
      return fd;
    }
    if (errno != EEXIST) break;
  }
  return detail::Fail(detail::ErrorFromErrno(errno, *native)), -1;
}

}  // namespace platform::fs
