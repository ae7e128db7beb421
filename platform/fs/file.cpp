// CreateFile-style opens with share modes.
//
// Share modes are open file description locks on single bytes far beyond
// any data, one byte per fact: "has read access", "has write access",
// "denies read", "denies write", "denies delete". An open takes a shared
// lock on each fact true for it, then checks that no other open holds a
// conflicting fact. Taking before checking means two racing opens may both
// fail but never both succeed; a short retry settles such races.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <thread>

#include "platform/fs/fs_internal.h"

namespace platform::fs {

namespace fsys = std::filesystem;

namespace {

constexpr off_t kLockBase = 0x7FFFFFFFFFFFFF00;
enum Fact : off_t { kHasRead = 0, kHasWrite = 1, kDeniesRead = 3, kDeniesWrite = 4, kDeniesDelete = 5, kFacts = 8 };

struct flock FactLock(short type, off_t start, off_t length = 1) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = kLockBase + start;
  fl.l_len = length;
  return fl;
}

bool LockFact(int fd, Fact fact) {
  struct flock fl = FactLock(F_RDLCK, fact);
  return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

void UnlockFacts(int fd) {
  struct flock fl = FactLock(F_UNLCK, 0, kFacts);
  fcntl(fd, F_OFD_SETLK, &fl);
}

// True when another open file description holds the fact.
bool OthersHold(int fd, Fact fact) {
  struct flock fl = FactLock(F_WRLCK, fact);
  if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

bool TryShareLocks(int fd, uint32_t access, uint32_t share) {
  bool read = access & kAccessRead, write = access & kAccessWrite;
  bool denyRead = !(share & kShareRead), denyWrite = !(share & kShareWrite), denyDelete = !(share & kShareDelete);
  if ((read && !LockFact(fd, kHasRead)) || (write && !LockFact(fd, kHasWrite)) ||
      (denyRead && !LockFact(fd, kDeniesRead)) || (denyWrite && !LockFact(fd, kDeniesWrite)) ||
      (denyDelete && !LockFact(fd, kDeniesDelete)))
    return false;
  if ((read && OthersHold(fd, kDeniesRead)) || (write && OthersHold(fd, kDeniesWrite)) ||
      (denyRead && OthersHold(fd, kHasRead)) || (denyWrite && OthersHold(fd, kHasWrite)))
    return false;
  return true;
}

int OpenFlags(uint32_t access, Disposition disposition) {
  // Locks need a readable descriptor, so a write open reads too. Opened
  // without blocking: a named pipe with no writer (or a device) must not
  // hold the caller up before the descriptor is seen not to be a file.
  int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY | ((access & kAccessWrite) ? O_RDWR : O_RDONLY);
  if (disposition == kCreateNew) flags |= O_CREAT | O_EXCL;
  return flags;
}

}  // namespace

namespace detail {

bool AcquireShareLocks(int fd, uint32_t access, uint32_t share) {
  if (access == 0) return true;  // an open for attributes only shares everything
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (TryShareLocks(fd, access, share)) return true;
    UnlockFacts(fd);
    std::this_thread::sleep_for(std::chrono::microseconds(500 * (attempt + 1)));
  }
  return false;
}

bool ShareRefused(const Parent& parent, uint32_t what) {
  int fd = openat(parent.fd, parent.name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | parent.NoFollow());
  if (fd < 0) return false;
  bool refused = ((what & kShareWrite) && OthersHold(fd, kDeniesWrite)) ||
                 ((what & kShareDelete) && OthersHold(fd, kDeniesDelete));
  close(fd);
  return refused;
}

}  // namespace detail

File::~File() { Close(); }

File::File(File&& other) noexcept : fd_(other.fd_), access_(other.access_) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    access_ = other.access_;
    other.fd_ = -1;
  }
  return *this;
}

void File::Close() {
  if (fd_ >= 0) close(fd_);  // releases the share locks with the description
  fd_ = -1;
  access_ = 0;
}

void File::Adopt(int fd, uint32_t access) {
  Close();
  fd_ = fd;
  access_ = access;
}

int File::Detach() {
  int fd = fd_;
  fd_ = -1;
  access_ = 0;
  return fd;
}

namespace {

bool ValidOpen(uint32_t access, Disposition disposition) {
  return disposition >= kCreateNew && disposition <= kTruncateExisting && !(access & ~(kAccessRead | kAccessWrite)) &&
         (disposition != kTruncateExisting || (access & kAccessWrite));
}

}  // namespace

bool File::Open(std::string_view path, uint32_t access, uint32_t share, Disposition disposition) {
  Close();
  if (!ValidOpen(access, disposition)) return detail::Fail(kErrorInvalidParameter);
  auto native = ToNative(path);
  if (!native) return false;
  detail::Parent parent;
  if (!detail::OpenParent(*native, parent)) return detail::Fail(detail::ErrorFromErrno(errno, *native));
  return OpenIn(parent, *native, access, share, disposition);
}

bool File::OpenAt(int folder, const char* name, uint32_t access, uint32_t share, Disposition disposition) {
  Close();
  if (!ValidOpen(access, disposition)) return detail::Fail(kErrorInvalidParameter);
  detail::Parent parent;
  parent.fd = fcntl(folder, F_DUPFD_CLOEXEC, 0);
  if (parent.fd < 0) return detail::Fail(detail::ErrorFromErrno(errno, {}));
  parent.name = name;
  parent.belowDrive = true;  // never through a link
  return OpenIn(parent, {}, access, share, disposition);
}

bool File::OpenIn(const detail::Parent& parent, const fsys::path& native, uint32_t access, uint32_t share,
                  Disposition disposition) {
  // Below a drive a link is never opened through: a creating open replaces
  // it with a new file, any other open fails. A file with a second name is
  // read as it is, but written only once the name has a file of its own.
  const bool creates = disposition == kCreateAlways || disposition == kOpenAlways;
  const bool truncates = disposition == kCreateAlways || disposition == kTruncateExisting;
  const int noFollow = parent.NoFollow();
  const char* name = parent.name.c_str();

  struct stat st;
  bool existed = fstatat(parent.fd, name, &st, parent.NoFollowAt()) == 0;
  if (existed && S_ISLNK(st.st_mode)) {
    if (!creates) return detail::Fail(disposition == kCreateNew ? kErrorFileExists : kErrorAccessDenied);
    existed = false;
  }
  if (existed && S_ISDIR(st.st_mode)) return detail::Fail(disposition == kCreateNew ? kErrorFileExists : kErrorAccessDenied);
  if (existed && disposition == kCreateNew) return detail::Fail(kErrorFileExists);
  // Read-only holds for every user, as the attribute does on Windows.
  if (existed && (access & kAccessWrite) && detail::IsReadOnlyMode(st)) return detail::Fail(kErrorAccessDenied);
  if (existed && disposition == kCreateAlways && detail::IsReadOnlyMode(st)) return detail::Fail(kErrorAccessDenied);

  int flags = OpenFlags(access, disposition) | noFollow;
  int fd = -1;
  bool created = false, replaced = false;
  if (existed && detail::IsShared(parent, st) && ((access & kAccessWrite) || truncates)) {
    // The opens of the shared file decide as they would for it.
    const int old = openat(parent.fd, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    const bool shares = old < 0 || detail::AcquireShareLocks(old, access, share);
    if (old >= 0) close(old);
    if (!shares) return detail::Fail(kErrorSharingViolation);
    fd = detail::ReplaceShared(parent, !truncates);
    replaced = true;
  } else if (creates) {
    // Try to create first so that we know whether the file was there.
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
      fd = openat(parent.fd, name, flags | O_CREAT | O_EXCL, 0666);
      if (fd >= 0) {
        created = true;
        break;
      }
      if (errno != EEXIST) break;
      fd = openat(parent.fd, name, flags);
      if (fd < 0 && errno == ELOOP) {
        struct stat link;
        if (fstatat(parent.fd, name, &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode) &&
            unlinkat(parent.fd, name, 0) != 0 && errno != ENOENT)
          break;
        errno = ENOENT;
      }
      if (fd < 0 && errno != ENOENT) break;
    }
  } else {
    fd = openat(parent.fd, name, flags, 0666);
    created = fd >= 0 && disposition == kCreateNew;
  }
  if (fd < 0) return detail::Fail(detail::ErrorFromErrno(errno, native));

  // Only regular files: pipes, sockets and devices cannot be opened.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    close(fd);
    return detail::Fail(kErrorAccessDenied);
  }
  if (!detail::AcquireShareLocks(fd, access, share)) {
    close(fd);
    return detail::Fail(kErrorSharingViolation);
  }
  // Truncate only once the share modes allow this open.
  if (!created && !replaced && truncates && ftruncate(fd, 0) != 0) {
    int err = errno;
    close(fd);
    return detail::Fail(detail::ErrorFromErrno(err, native));
  }
  fd_ = fd;
  access_ = access;
  SetLastError(!created && (disposition == kCreateAlways || disposition == kOpenAlways) ? kErrorAlreadyExists
                                                                                          : kErrorSuccess);
  return true;
}

int64_t File::Read(void* buffer, uint64_t count) {
  if (fd_ < 0) return detail::Fail(kErrorInvalidHandle), -1;
  if (!(access_ & kAccessRead)) return detail::Fail(kErrorAccessDenied), -1;
  if (count > static_cast<uint64_t>(SSIZE_MAX)) count = SSIZE_MAX;
  auto* p = static_cast<char*>(buffer);
  uint64_t done = 0;
  while (done < count) {
    ssize_t n = read(fd_, p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return detail::Fail(detail::ErrorFromErrno(errno, {})), -1;
    }
    if (n == 0) break;
    done += static_cast<uint64_t>(n);
  }
  SetLastError(kErrorSuccess);
  return static_cast<int64_t>(done);
}

bool File::ReadPieces(const std::function<bool(std::string_view)>& piece, uint64_t limit) {
  const int64_t size = Size(), at = Seek(0, 1);
  if (size > 0 && at >= 0 && size > at && static_cast<uint64_t>(size - at) > limit)
    return detail::Fail(kErrorFileTooLarge);
  char buf[65536];
  uint64_t total = 0;
  for (;;) {
    const int64_t n = Read(buf, sizeof buf);
    if (n < 0) return false;
    if (n == 0) return true;
    // A file that grows while it is read is held to the same limit.
    if (static_cast<uint64_t>(n) > limit - total) return detail::Fail(kErrorFileTooLarge);
    total += static_cast<uint64_t>(n);
    if (!piece(std::string_view(buf, static_cast<size_t>(n)))) return false;
  }
}

bool File::ReadToEnd(std::string& data, uint64_t limit) {
  std::string out;
  // Room for what the file holds now: a large file read by appending would
  // be copied as the text grows, costing up to twice its size at once.
  const int64_t size = Size(), at = Seek(0, 1);
  if (size > 0 && at >= 0 && size > at && static_cast<uint64_t>(size - at) <= limit)
    out.reserve(static_cast<size_t>(size - at));
  if (!ReadPieces([&](std::string_view bytes) { return out.append(bytes), true; }, limit)) return false;
  data = std::move(out);
  return true;
}

int64_t File::Write(const void* buffer, uint64_t count) {
  if (fd_ < 0) return detail::Fail(kErrorInvalidHandle), -1;
  if (!(access_ & kAccessWrite)) return detail::Fail(kErrorAccessDenied), -1;
  if (count > static_cast<uint64_t>(SSIZE_MAX)) count = SSIZE_MAX;
  const auto* p = static_cast<const char*>(buffer);
  uint64_t done = 0;
  while (done < count) {
    ssize_t n = write(fd_, p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return detail::Fail(detail::ErrorFromErrno(errno, {})), -1;
    }
    done += static_cast<uint64_t>(n);
  }
  SetLastError(kErrorSuccess);
  return static_cast<int64_t>(done);
}

int64_t File::Seek(int64_t offset, int whence) {
  if (fd_ < 0) return detail::Fail(kErrorInvalidHandle), -1;
  static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (whence < 0 || whence > 2) return detail::Fail(kErrorInvalidParameter), -1;
  off_t r = lseek(fd_, static_cast<off_t>(offset), kWhence[whence]);
  if (r < 0) return detail::Fail(kErrorInvalidParameter), -1;  // before the start
  SetLastError(kErrorSuccess);
  return r;
}

int64_t File::Size() const {
  if (fd_ < 0) return detail::Fail(kErrorInvalidHandle), -1;
  struct stat st;
  if (fstat(fd_, &st) != 0) return detail::Fail(detail::ErrorFromErrno(errno, {})), -1;
  return st.st_size;
}

bool File::SetEndOfFile() {
  if (fd_ < 0) return detail::Fail(kErrorInvalidHandle);
  if (!(access_ & kAccessWrite)) return detail::Fail(kErrorAccessDenied);
  off_t pos = lseek(fd_, 0, SEEK_CUR);
  if (pos < 0 || ftruncate(fd_, pos) != 0) return detail::Fail(detail::ErrorFromErrno(errno, {}));
  SetLastError(kErrorSuccess);
  return true;
}

bool File::Flush() {
  if (fd_ < 0) return detail::Fail(kErrorInvalidHandle);
  if (fsync(fd_) != 0 && errno != EINVAL) return detail::Fail(detail::ErrorFromErrno(errno, {}));
  SetLastError(kErrorSuccess);
  return true;
}

}  // namespace platform::fs
