// Whole files and folders: existence, creation, removal, copies, moves and
// whole-file reads and atomic writes.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "platform/fs/entries_at.h"
#include "platform/fs/folder_walk.h"
#include "platform/fs/fs_internal.h"
#include "platform/fs/write_leftovers.h"
#include "platform/text/text.h"

namespace platform::fs {

namespace fsys = std::filesystem;

namespace {

// Resolves path and stats it (following links); false with the last error
// when it does not exist.
bool StatPath(std::string_view path, fsys::path& native, struct stat& st) {
  auto n = ToNative(path);
  if (!n) return false;
  native = *n;
  if (stat(native.c_str(), &st) != 0) return detail::Fail(detail::ErrorFromErrno(errno, native));
  return true;
}

bool Succeed() {
  SetLastError(kErrorSuccess);
  return true;
}

bool WriteAll(int fd, std::string_view data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;  // no progress: give up rather than spin
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Flushes a folder, so that a rename in it reaches the disk.
void SyncFolder(int folder) {
  int dir = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
}

// Has write fill fd, the open temporary file temp beside target in the
// folder dir, flushes it to disk (unless the caller flushes many at once),
// closes it and renames it over target; on failure temp is removed. 0, or
// the errno of the call that failed.
enum class Flush { kNow, kByCaller };
int CommitTemporary(int fd, int dir, const char* temp, const char* target, const std::function<bool(int)>& write,
                    Flush flush = Flush::kNow) {
  errno = 0;
  bool ok = write(fd) && (flush == Flush::kByCaller || fsync(fd) == 0);
  int err = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && renameat(dir, temp, dir, target) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    unlinkat(dir, temp, 0);
    return err != 0 ? err : EIO;
  }
  if (flush == Flush::kNow) SyncFolder(dir);
  return 0;
}

// Windows empties a read-only folder at once, where a folder without its
// owner's rights here keeps its entries: the folder name of parent (st its
// lstat) gets them back before it is emptied. Reached by a descriptor, never
// through a link; a folder of another owner stays as it is (the removal then
// fails as it would).
void GiveOwnerRightsAt(int parent, const char* name, const struct stat& st) {
  if (!S_ISDIR(st.st_mode) || (st.st_mode & S_IRWXU) == S_IRWXU) return;
  const int fd = openat(parent, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  struct stat now;
  if (fstat(fd, &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino)
    (void)!chmod(detail::FdPath(fd).c_str(), (now.st_mode | S_IRWXU) & 07777);
  close(fd);
}

// Removes everything in the open folder, each entry reached through its
// folder's descriptor: a link goes itself, never what it leads to. The walk
// keeps its own stack, so a tree of any depth goes. False with errno at the
// first entry that cannot go.
bool RemoveContents(int folder) {
  FolderWalk walk(folder);
  if (!walk.ok()) return false;
  // The names of each folder entered and not yet emptied, and the next one.
  struct Level {
    std::vector<std::string> names;
    size_t next = 0;
  };
  std::vector<Level> levels(1);
  if (!EntryNames(walk.fd(), levels.back().names)) return false;
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next == level.names.size()) {
      levels.pop_back();
      if (levels.empty()) break;
      // The folder just emptied goes from the one above it.
      if (!walk.Leave()) return false;
      const std::string& emptied = levels.back().names[levels.back().next - 1];
      if (unlinkat(walk.fd(), emptied.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) return false;
      continue;
    }
    const std::string& name = level.names[level.next++];
    struct stat st;
    if (fstatat(walk.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;
      return false;
    }
    if (!S_ISDIR(st.st_mode)) {
      if (unlinkat(walk.fd(), name.c_str(), 0) != 0 && errno != ENOENT) return false;
      continue;
    }
    GiveOwnerRightsAt(walk.fd(), name.c_str(), st);
    if (!walk.Enter(name.c_str())) return false;
    Level inner;
    if (!EntryNames(walk.fd(), inner.names)) return false;
    levels.push_back(std::move(inner));
  }
  return true;
}

}  // namespace

bool Exists(std::string_view path) {
  fsys::path native;
  struct stat st;
  return StatPath(path, native, st) && Succeed();
}

bool IsDirectory(std::string_view path) {
  fsys::path native;
  struct stat st;
  if (!StatPath(path, native, st)) return false;
  if (!S_ISDIR(st.st_mode)) return detail::Fail(kErrorDirectory);
  return Succeed();
}

bool CreateDirectory(std::string_view path) {
  auto native = ToNative(path);
  if (!native) return false;
  detail::Parent parent;
  if (!detail::OpenParent(*native, parent) || mkdirat(parent.fd, parent.name.c_str(), 0777) != 0) {
    int err = errno;
    if (err == EEXIST) return detail::Fail(kErrorAlreadyExists);
    if (err == ENOENT) return detail::Fail(kErrorPathNotFound);
    return detail::Fail(detail::ErrorFromErrno(err, *native));
  }
  return Succeed();
}

bool CreateDirectories(std::string_view path) {
  auto name = detail::Resolve(path);
  if (!name) return false;
  // Most calls make one folder in one that is there: one walk does, where
  // a walk for every level would cost the square of the depth.
  if (auto native = ToNative(detail::Format(*name)); native && !name->parts.empty()) {
    detail::Parent parent;
    if (detail::OpenParent(*native, parent)) {
      struct stat st {};
      const bool made = mkdirat(parent.fd, parent.name.c_str(), 0777) == 0 ||
                        (errno == EEXIST && fstatat(parent.fd, parent.name.c_str(), &st, parent.NoFollowAt()) == 0 &&
                         S_ISDIR(st.st_mode));
      if (made) return name->drive && !detail::DriveFolder(name->drive) ? false : Succeed();
    }
  }
  detail::FullName level{name->drive, {}};
  for (const std::string& part : name->parts) {
    level.parts.push_back(part);
    auto native = ToNative(detail::Format(level));
    if (!native) return false;
    detail::Parent parent;
    if (detail::OpenParent(*native, parent) && mkdirat(parent.fd, parent.name.c_str(), 0777) == 0) continue;
    int err = errno;
    struct stat st {};
    const bool seen = err == EEXIST && fstatat(parent.fd, parent.name.c_str(), &st, parent.NoFollowAt()) == 0;
    if (seen && S_ISDIR(st.st_mode)) continue;
    if (seen && S_ISLNK(st.st_mode)) err = ELOOP;
    return detail::Fail(err == EEXIST ? kErrorAlreadyExists : detail::ErrorFromErrno(err, *native));
  }
  if (name->drive && !detail::DriveFolder(name->drive)) return false;
  return Succeed();
}

bool RemoveDirectory(std::string_view path) {
  auto native = ToNative(path);
  if (!native) return false;
  if (detail::IsRoot(*native)) return detail::Fail(kErrorAccessDenied);
  detail::Parent parent;
  if (!detail::OpenParent(*native, parent) || unlinkat(parent.fd, parent.name.c_str(), AT_REMOVEDIR) != 0) {
    int err = errno;
    if (err == ENOTDIR && parent.fd >= 0) return detail::Fail(kErrorDirectory);
    if (err == EEXIST) err = ENOTEMPTY;
    return detail::Fail(detail::ErrorFromErrno(err, *native));
  }
  return Succeed();
}

bool RemoveTree(std::string_view path) {
  auto native = ToNative(path);
  if (!native) return false;
  // A drive (or the file system's root) is never removed as a whole.
  if (detail::IsRoot(*native)) return detail::Fail(kErrorAccessDenied);
  detail::Parent parent;
  struct stat st;
  if (!detail::OpenParent(*native, parent) || fstatat(parent.fd, parent.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return detail::Fail(detail::ErrorFromErrno(errno, *native));
  // A link standing for a folder goes itself.
  if (S_ISLNK(st.st_mode)) {
    if (unlinkat(parent.fd, parent.name.c_str(), 0) != 0) return detail::Fail(detail::ErrorFromErrno(errno, *native));
    return Succeed();
  }
  if (!S_ISDIR(st.st_mode)) return detail::Fail(kErrorDirectory);
  GiveOwnerRightsAt(parent.fd, parent.name.c_str(), st);
  const int folder = openat(parent.fd, parent.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return detail::Fail(detail::ErrorFromErrno(errno, *native));
  const bool emptied = RemoveContents(folder);
  const int err = errno;
  close(folder);
  if (!emptied) return detail::Fail(detail::ErrorFromErrno(err, *native));
  if (unlinkat(parent.fd, parent.name.c_str(), AT_REMOVEDIR) != 0)
    return detail::Fail(detail::ErrorFromErrno(errno, *native));
  return Succeed();
}

bool DeleteFile(std::string_view path) {
  auto native = ToNative(path);
  if (!native) return false;
  detail::Parent parent;
  struct stat st;
  if (!detail::OpenParent(*native, parent) || fstatat(parent.fd, parent.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return detail::Fail(detail::ErrorFromErrno(errno, *native));
  if (S_ISDIR(st.st_mode)) return detail::Fail(kErrorAccessDenied);
  if (S_ISREG(st.st_mode)) {
    if (detail::IsReadOnlyMode(st)) return detail::Fail(kErrorAccessDenied);
    if (detail::ShareRefused(parent, kShareDelete)) return detail::Fail(kErrorSharingViolation);
  }
  if (unlinkat(parent.fd, parent.name.c_str(), 0) != 0) return detail::Fail(detail::ErrorFromErrno(errno, *native));
  return Succeed();
}

namespace {

// Copies the open source into the open, empty target; on failure remove
// takes the half copy away. The last error is set either way.
bool CopyOpenFile(File& source, File& target, const fsys::path& native, const std::function<void()>& remove) {
  // Only the parts that hold data are written: a sparse file's copy stays
  // as small on disk as the file.
  struct stat st;
  if (fstat(source.fd(), &st) != 0 || !detail::CopyBytes(source.fd(), target.fd())) {
    // A half copy is worth nothing and would pass for the file.
    const int err = errno;
    target.Close();
    remove();
    return detail::Fail(detail::ErrorFromErrno(err, native));
  }
  // The copy keeps the source's attributes and last write time.
  detail::CopyDosAttributes(source.fd(), target.fd());
  timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
  futimens(target.fd(), times);
  fchmod(target.fd(), st.st_mode & 07777);
  return Succeed();
}

}  // namespace

bool CopyFile(std::string_view from, std::string_view to, bool failIfExists) {
  File source;
  if (!source.Open(from, kAccessRead, kShareRead, kOpenExisting)) return false;
  auto fromNative = ToNative(from);
  auto toNative = ToNative(to);
  if (!fromNative || !toNative) return false;
  File target;
  if (!target.Open(to, kAccessWrite, kShareNone, failIfExists ? kCreateNew : kCreateAlways)) return false;
  return CopyOpenFile(source, target, *toNative, [&] {
    detail::Parent parent;
    if (detail::OpenParent(*toNative, parent)) unlinkat(parent.fd, parent.name.c_str(), 0);
  });
}

bool CopyFileAt(int fromFolder, const char* name, int toFolder) {
  File source, target;
  if (!source.OpenAt(fromFolder, name, kAccessRead, kShareRead, kOpenExisting) ||
      !target.OpenAt(toFolder, name, kAccessWrite, kShareNone, kCreateAlways))
    return false;
  return CopyOpenFile(source, target, {}, [&] { unlinkat(toFolder, name, 0); });
}

int OpenFolder(std::string_view path) {
  auto native = ToNative(path);
  if (!native) return -1;
  detail::Parent parent;
  const int fd = detail::OpenParent(*native, parent)
                     ? openat(parent.fd, parent.name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | parent.NoFollow())
                     : -1;
  if (fd < 0) {
    detail::Fail(errno == ENOENT || errno == ENOTDIR ? kErrorPathNotFound : detail::ErrorFromErrno(errno, *native));
    return -1;
  }
  Succeed();
  return fd;
}

bool MoveFile(std::string_view from, std::string_view to) {
  auto source = ToNative(from);
  if (!source) return false;
  detail::Parent src;
  struct stat st;
  if (!detail::OpenParent(*source, src) || fstatat(src.fd, src.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return detail::Fail(detail::ErrorFromErrno(errno, *source));
  auto toName = detail::Resolve(to);
  auto target = ToNative(to);
  if (!toName || !target) return false;
  if (toName->parts.empty() || detail::IsRoot(*source)) return detail::Fail(kErrorAccessDenied);
  detail::Parent dst;
  if (!detail::OpenParent(*target, dst))
    return detail::Fail(errno == ENOENT ? kErrorPathNotFound : detail::ErrorFromErrno(errno, *target));

  struct stat tst;
  if (fstatat(dst.fd, dst.name.c_str(), &tst, AT_SYMLINK_NOFOLLOW) == 0) {
    // The same entry under another case: rename to the spelling given.
    auto last = text::GbkToUtf8(toName->parts.back());
    if (!last) return detail::Fail(kErrorInvalidName);
    struct stat srcFolder, dstFolder;
    bool sameEntry = tst.st_dev == st.st_dev && tst.st_ino == st.st_ino && fstat(src.fd, &srcFolder) == 0 &&
                     fstat(dst.fd, &dstFolder) == 0 && srcFolder.st_dev == dstFolder.st_dev &&
                     srcFolder.st_ino == dstFolder.st_ino && detail::EqualsAsciiNoCase(src.name, *last);
    if (!sameEntry) return detail::Fail(kErrorAlreadyExists);
    if (*last == src.name) return Succeed();
    if (renameat(src.fd, src.name.c_str(), dst.fd, last->c_str()) != 0)
      return detail::Fail(detail::ErrorFromErrno(errno, *target));
    return Succeed();
  }
  if (S_ISREG(st.st_mode) && detail::ShareRefused(src, kShareDelete)) return detail::Fail(kErrorSharingViolation);

  if (renameat2(src.fd, src.name.c_str(), dst.fd, dst.name.c_str(), RENAME_NOREPLACE) == 0) return Succeed();
  int err = errno;
  if (err == EINVAL || err == ENOSYS) {
    // A file system without RENAME_NOREPLACE: the check above must do.
    if (renameat(src.fd, src.name.c_str(), dst.fd, dst.name.c_str()) == 0) return Succeed();
    err = errno;
  }
  if (err == EEXIST) return detail::Fail(kErrorAlreadyExists);
  if (err == EXDEV && S_ISREG(st.st_mode)) {
    // Another file system: a file moves as copy and delete, a folder cannot.
    if (!CopyFile(from, to, true)) return false;
    if (unlinkat(src.fd, src.name.c_str(), 0) != 0) return detail::Fail(detail::ErrorFromErrno(errno, *source));
    return Succeed();
  }
  if (err == ENOENT) return detail::Fail(kErrorPathNotFound);  // the target's folder
  return detail::Fail(detail::ErrorFromErrno(err, *target));
}

std::optional<uint64_t> FileSize(std::string_view path) {
  fsys::path native;
  struct stat st;
  if (!StatPath(path, native, st)) return std::nullopt;
  if (S_ISDIR(st.st_mode)) return detail::Fail(kErrorAccessDenied), std::nullopt;
  SetLastError(kErrorSuccess);
  return static_cast<uint64_t>(st.st_size);
}

bool ReadWholeFile(std::string_view path, std::string& data, uint64_t limit) {
  File file;
  if (!file.Open(path, kAccessRead, kShareRead | kShareWrite, kOpenExisting)) return false;
  if (!file.ReadToEnd(data, limit)) return false;
  return Succeed();
}

bool WriteFileAtomic(std::string_view path, std::string_view data) {
  return WriteFileAtomic(path, [&](File& file) { return WriteAll(file.fd(), data); });
}

bool WriteFileAtomic(std::string_view path, const std::function<bool(File&)>& fill) {
  auto native = ToNative(path);
  if (!native) return false;
  RemoveAtomicWriteLeftovers(path);
  detail::Parent parent;
  if (!detail::OpenParent(*native, parent))
    return detail::Fail(errno == ENOENT || errno == ENOTDIR ? kErrorPathNotFound : detail::ErrorFromErrno(errno, *native));
  const std::string& name = parent.name;
  // Below a drive the rename replaces a link itself, and nothing is taken
  // from its target.
  struct stat st;
  bool existed = fstatat(parent.fd, name.c_str(), &st, parent.NoFollowAt()) == 0 && !S_ISLNK(st.st_mode);
  if (existed && !S_ISREG(st.st_mode)) return detail::Fail(kErrorAccessDenied);
  if (existed && detail::IsReadOnlyMode(st)) return detail::Fail(kErrorAccessDenied);
  if (existed && detail::ShareRefused(parent, kShareWrite)) return detail::Fail(kErrorSharingViolation);

  std::string temp;
  const int fd = detail::CreateTemporary(parent.fd, name, O_WRONLY, temp);
  if (fd < 0) {
    if (errno == ENOENT) return detail::Fail(kErrorPathNotFound);
    return detail::Fail(detail::ErrorFromErrno(errno, *native));
  }
  if (existed) {
    // The new content keeps the old file's mode and attributes.
    fchmod(fd, st.st_mode & 07777);
    int old = openat(parent.fd, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | parent.NoFollow());
    if (old >= 0) {
      detail::CopyDosAttributes(old, fd);
      close(old);
    }
  }
  const auto write = [&](int descriptor) {
    File file;
    file.Adopt(descriptor, kAccessWrite);
    const bool filled = fill(file);
    file.Detach();
    return filled;
  };
  if (int err = CommitTemporary(fd, parent.fd, temp.c_str(), name.c_str(), write))
    return detail::Fail(detail::ErrorFromErrno(err, *native));
  return Succeed();
}

bool RemoveEntryAt(int folder, const char* name) {
  struct stat st;
  if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (S_ISDIR(st.st_mode)) {
    GiveOwnerRightsAt(folder, name, st);
    const int sub = openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0) return false;
    const bool emptied = RemoveContents(sub);
    const int err = errno;
    close(sub);
    if (!emptied) return errno = err, false;
  }
  return unlinkat(folder, name, S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) == 0 || errno == ENOENT;
}

bool ReplaceFileAt(int folder, const char* name, int from) {
  struct stat source, there;
  if (fstat(from, &source) != 0) return false;
  if (!S_ISREG(source.st_mode)) return errno = EINVAL, false;
  if (fstatat(folder, name, &there, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(there.st_mode)) return errno = EISDIR, false;
  std::string temp;
  const int fd = detail::CreateTemporary(folder, name, O_WRONLY, temp);
  if (fd < 0) return false;
  const auto write = [&](int descriptor) {
    if (lseek(from, 0, SEEK_SET) != 0 || !detail::CopyBytes(from, descriptor)) return false;
    detail::CopyDosAttributes(from, descriptor);
    const timespec times[2] = {{0, UTIME_OMIT}, source.st_mtim};
    // The open descriptor writes on whatever the mode becomes.
    return futimens(descriptor, times) == 0 && fchmod(descriptor, source.st_mode & 07777) == 0;
  };
  const int err = CommitTemporary(fd, folder, temp.c_str(), name, write, Flush::kByCaller);
  return err == 0 || (errno = err, false);
}

bool ReplaceNativeFile(const fsys::path& target, const fsys::path& temp, std::string_view data) {
  detail::Parent parent;
  if (!detail::OpenParent(target, parent)) return detail::Fail(detail::ErrorFromErrno(errno, target));
  const std::string tempName = temp.filename().string();
  constexpr int kFlags = O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC;
  int fd = openat(parent.fd, tempName.c_str(), kFlags, 0644);
  // A link under the fixed name is removed, never written through.
  if (fd < 0 && errno == ELOOP && unlinkat(parent.fd, tempName.c_str(), 0) == 0)
    fd = openat(parent.fd, tempName.c_str(), kFlags, 0644);
  if (fd < 0) return detail::Fail(detail::ErrorFromErrno(errno, temp));
  if (int err = CommitTemporary(fd, parent.fd, tempName.c_str(), parent.name.c_str(),
                                [&](int descriptor) { return WriteAll(descriptor, data); }))
    return detail::Fail(detail::ErrorFromErrno(err, target));
  return Succeed();
}

}  // namespace platform::fs
