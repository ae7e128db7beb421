/*
 * Writes new content to a temporary file in the target's folder and gives it the target's name
 * only on Commit, so readers see the old file or the complete new one. The calls run Open, any
 * number of Write, then Commit; Discard or the destructor removes a temporary that was not
 * committed. The folder is held open in dir_ and later steps name their files relative to it, so
 * they stay in that folder even if its path changes.
 */
#include "platform/fs/staged_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fs/fs_internal.h"
#include "platform/fs/write_leftovers.h"

namespace platform::fs {

namespace {

// Inode numbers are unique only within one device, so both must agree.
bool SameEntry(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

StagedFile::~StagedFile() {
  // Must come before dir_ is closed, because the temporary is removed through it.
  Discard();
  if (dir_ >= 0) close(dir_);
}

bool StagedFile::Open(std::string_view path) {
  Discard();
  if (dir_ >= 0) close(dir_), dir_ = -1;
  if (EndsWithSeparator(path)) return detail::Fail(kErrorAccessDenied);
  const auto native = ToNative(path);
  if (!native) return false;
  // Temporaries of a writer that was killed would stay for ever.
  RemoveAtomicWriteLeftovers(path);
  detail::Parent parent;
  if (!detail::OpenParent(*native, parent))
    return detail::Fail(errno == ENOENT || errno == ENOTDIR ? kErrorPathNotFound : detail::ErrorFromErrno(errno, *native));
  if (parent.name == "." || parent.name == "..") return detail::Fail(kErrorAccessDenied);
  struct stat st;
  // A target that doesn't exist yet makes fstatat fail, which is fine here; only an existing
  // folder is refused.
  if (fstatat(parent.fd, parent.name.c_str(), &st, parent.NoFollowAt()) == 0 && S_ISDIR(st.st_mode))
    return detail::Fail(kErrorAccessDenied);
  fd_ = detail::CreateTemporary(parent.fd, parent.name, O_WRONLY, temp_);
  if (fd_ < 0) return detail::Fail(detail::ErrorFromErrno(errno, *native));
  dir_ = parent.fd;
  // dir_ owns the descriptor from here on, so parent must give it up.
  parent.fd = -1;
  name_ = parent.name;
  SetLastError(kErrorSuccess);
  return true;
}

bool StagedFile::Write(const void* data, size_t size) {
  if (fd_ < 0) return detail::Fail(kErrorInvalidHandle);
  const char* p = static_cast<const char*>(data);
  // write may take only part of the data: if 4 of 10 bytes go out, the next round sends the other
  // 6.
  while (size > 0) {
    const ssize_t n = write(fd_, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return detail::Fail(n == 0 ? kErrorDiskFull : detail::ErrorFromErrno(errno, {}));
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Compares folders by identity, not by text, so links and other spellings of the path don't
// matter. Any failure on the way counts as not within.
bool StagedFile::IsWithin(const std::filesystem::path& folder) const {
  struct stat want, here, up;
  if (dir_ < 0 || stat(folder.c_str(), &want) != 0) return false;
  int cur = openat(dir_, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  // Up through the real parents (".." of a folder is never a link) to "/".
  for (int depth = 0; cur >= 0 && depth < 4096; ++depth) {
    if (fstat(cur, &here) != 0) break;
    if (SameEntry(here, want)) {
      close(cur);
      return true;
    }
    const int parent = openat(cur, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
    close(cur);
    cur = parent;
    // The parent of "/" is "/" itself, so reaching the same entry twice ends the climb.
    if (cur < 0 || fstat(cur, &up) != 0 || SameEntry(up, here)) break;
  }
  if (cur >= 0) close(cur);
  return false;
}

bool StagedFile::Commit(bool replace) {
  if (fd_ < 0) return detail::Fail(kErrorInvalidHandle);
  // The data goes to disk before the rename, or a crash could leave the new name on incomplete
  // content. The first error is the one kept.
  int err = fsync(fd_) == 0 ? 0 : errno;
  if (close(fd_) != 0 && err == 0) err = errno;
  fd_ = -1;
  struct stat st;
  // Looks at the entry itself, so a link is judged and replaced as a link and its target stays
  // untouched.
  const bool exists = fstatat(dir_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  uint32_t refused = kErrorSuccess;
  if (exists && !replace) refused = kErrorAlreadyExists;
  else if (exists && S_ISDIR(st.st_mode)) refused = kErrorAccessDenied;
  else if (exists && detail::IsReadOnlyMode(st) && S_ISREG(st.st_mode)) refused = kErrorAccessDenied;
  if (err == 0 && refused == kErrorSuccess) {
    if (replace) {
      if (renameat(dir_, temp_.c_str(), dir_, name_.c_str()) != 0) err = errno;
    } else if (renameat2(dir_, temp_.c_str(), dir_, name_.c_str(), RENAME_NOREPLACE) != 0) {
      // RENAME_NOREPLACE also refuses a name that appeared after the check above.
      err = errno;
      // A file system without the flag: a hard link never replaces either.
      if ((err == EINVAL || err == ENOSYS) && linkat(dir_, temp_.c_str(), dir_, name_.c_str(), 0) == 0) {
        unlinkat(dir_, temp_.c_str(), 0);
        err = 0;
      }
    }
  }
  if (err != 0 || refused != kErrorSuccess) {
    unlinkat(dir_, temp_.c_str(), 0);
    temp_.clear();
    return detail::Fail(refused != kErrorSuccess ? refused : detail::ErrorFromErrno(err, {}));
  }
  temp_.clear();
  // The rename reaches the disk with its folder (the held descriptor is a
  // path only and cannot be flushed itself).
  const int flush = openat(dir_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (flush >= 0) fsync(flush), close(flush);
  SetLastError(kErrorSuccess);
  return true;
}

void StagedFile::Discard() {
  if (fd_ >= 0) close(fd_), fd_ = -1;
  // After a successful Commit temp_ is empty, so the finished file is not touched.
  if (!temp_.empty() && dir_ >= 0) unlinkat(dir_, temp_.c_str(), 0);
  temp_.clear();
}

}  // namespace platform::fs
