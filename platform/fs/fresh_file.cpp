// New files that take a name: the temporary an atomic rewrite fills, the
// file of its own that replaces a name shared with another (a hard link)
// before anything is written or re-attributed, and a fresh output file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cerrno>
#include <cstdio>

#include "platform/fs/fs_internal.h"

namespace platform::fs::detail {

namespace {

// Copies the bytes [at, end) of from to the same place in to (end -1: to
// the end of from), the kernel's copy first; false with errno.
bool CopyRange(int from, int to, off_t at, off_t end) {
  while (end < 0 || at < end) {
    loff_t in = at, out = at;
    const size_t want = end < 0 ? size_t{1} << 30 : static_cast<size_t>(end - at);
    const ssize_t n = copy_file_range(from, &in, to, &out, want, 0);
    if (n > 0) {
      at += n;
      continue;
    }
    if (n == 0) return true;  // the end of from
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
    break;  // no copy_file_range between these files: copy by hand
  }
  char buf[65536];
  while (end < 0 || at < end) {
    const size_t want = end < 0 ? sizeof buf : std::min<size_t>(sizeof buf, static_cast<size_t>(end - at));
    const ssize_t n = pread(from, buf, want, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = pwrite(to, buf + done, static_cast<size_t>(n - done), at + done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
    at += n;
  }
  return true;
}

}  // namespace

bool CopyBytes(int from, int to) {
  // Only the parts that hold data are copied: a file that has a length but
  // no data (a hole) takes no room in the copy either.
  off_t at = 0;
  for (;;) {
    const off_t data = lseek(from, at, SEEK_DATA);
    if (data < 0 && errno == ENXIO) break;  // a hole to the end
    if (data < 0) return CopyRange(from, to, at, -1);  // no holes known here
    const off_t hole = lseek(from, data, SEEK_HOLE);
    if (hole < 0) return CopyRange(from, to, data, -1);
    if (!CopyRange(from, to, data, hole)) return false;
    at = hole;
  }
  const off_t length = lseek(from, 0, SEEK_END);
  return length >= 0 && ftruncate(to, length) == 0;
}

std::string TemporaryPrefix(const std::string& name) {
  // "." + name + ".vtmp-" + pid (at most 10 digits) + "-" + counter (at
  // most 10) within the longest name the system takes, the name cut at the
  // start of a UTF-8 character.
  constexpr size_t kNameRoom = NAME_MAX - 1 - 6 - 10 - 1 - 10;
  size_t keep = std::min(name.size(), kNameRoom);
  while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  return "." + name.substr(0, keep) + ".vtmp-";
}

int CreateTemporary(int dir, const std::string& name, int flags, std::string& temp) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, "%d-%u", static_cast<int>(getpid()), counter++);
    temp = TemporaryPrefix(name) + suffix;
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
