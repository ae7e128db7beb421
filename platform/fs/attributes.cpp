// File attributes: read-only is the owner's write bit; hidden, system and
// archive live in the extended attribute user.DOSATTRIB as the hex text
// "0x%x" (Samba's form), where the file system keeps extended attributes.
// A regular file with no stored value reads as archive: Windows marks every
// file it creates or changes so, and a file a program made here (or a copy
// of one) never had its attributes set; a file whose archive mark is taken
// off keeps "0x0" so that it reads without it.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/fs/fs_internal.h"

namespace platform::fs {

namespace fsys = std::filesystem;

namespace {

constexpr const char* kDosAttrib = "user.DOSATTRIB";
// Bits kept in the extended attribute; a folder keeps its read-only flag
// there too, since a folder without write permission would refuse new files
// (one without it, as permissions dialogs make it, reads read-only as well).
constexpr uint32_t kStoredBits = kAttrHidden | kAttrSystem | kAttrArchive;

// The stored bits, or kNoneStored where the file has no value (or the file
// system keeps no extended attributes).
constexpr uint32_t kNoneStored = 0xFFFFFFFF;

uint32_t ParseDosAttrib(const char* buf, ssize_t n) {
  if (n < 0) return kNoneStored;
  if (n == 0) return 0;
  std::string s(buf, static_cast<size_t>(n));
  s = s.substr(0, s.find('\0'));
  if (s.rfind("0x", 0) != 0 && s.rfind("0X", 0) != 0) return 0;
  char* end = nullptr;
  unsigned long v = std::strtoul(s.c_str() + 2, &end, 16);
  return static_cast<uint32_t>(v);
}

uint32_t ReadDosAttrib(const fsys::path& native) {
  char buf[64];
  ssize_t n = getxattr(native.c_str(), kDosAttrib, buf, sizeof buf);
  return ParseDosAttrib(buf, n);
}

// Writes the stored bits; a file system without extended attributes just
// does not keep them. A folder with none has its value removed; a regular
// file keeps "0x0" (see the top of this file).
bool WriteDosAttrib(const fsys::path& native, uint32_t bits, bool dir) {
  int r;
  if (bits == 0 && dir) {
    r = removexattr(native.c_str(), kDosAttrib);
    if (r != 0 && errno == ENODATA) r = 0;
  } else {
    char buf[16];
    int n = std::snprintf(buf, sizeof buf, "0x%x", bits);
    r = setxattr(native.c_str(), kDosAttrib, buf, static_cast<size_t>(n) + 1, 0);  // with the NUL, as Samba
  }
  if (r == 0 || errno == ENOTSUP || errno == EOPNOTSUPP) return true;
  return detail::Fail(detail::ErrorFromErrno(errno, native));
}

// WriteDosAttrib on an open descriptor.
bool WriteDosAttribAt(int fd, uint32_t bits, bool dir) {
  int r;
  if (bits == 0 && dir) {
    r = fremovexattr(fd, kDosAttrib);
    if (r != 0 && errno == ENODATA) r = 0;
  } else {
    char buf[16];
    int n = std::snprintf(buf, sizeof buf, "0x%x", bits);
    r = fsetxattr(fd, kDosAttrib, buf, static_cast<size_t>(n) + 1, 0);
  }
  if (r == 0 || errno == ENOTSUP || errno == EOPNOTSUPP) return true;
  return detail::Fail(detail::ErrorFromErrno(errno, {}));
}

constexpr uint64_t kEpochDifference = 116444736000000000ull;  // 1601 to 1970 in 100 ns

bool SetEntryAttributes(int fd, uint32_t attributes, const fsys::path& native) {
  struct stat st;
  if (fstat(fd, &st) != 0) return detail::Fail(detail::ErrorFromErrno(errno, native));
  const std::string entry = detail::FdPath(fd);
  bool dir = S_ISDIR(st.st_mode);
  uint32_t stored = attributes & kStoredBits;
  if (dir) {
    stored |= attributes & kAttrReadOnly;
    // A folder made read-only through its permissions is cleared by giving
    // the owner's write bit back.
    if (!(attributes & kAttrReadOnly) && !(st.st_mode & S_IWUSR) &&
        chmod(entry.c_str(), (st.st_mode | S_IWUSR) & 07777) != 0)
      return detail::Fail(detail::ErrorFromErrno(errno, native));
    return WriteDosAttrib(entry, stored, true) && (SetLastError(kErrorSuccess), true);
  }

  // The extended attribute needs write permission: lift a read-only mark
  // first, then set the final mode.
  mode_t writable = st.st_mode | S_IWUSR;
  if (!(st.st_mode & S_IWUSR) && chmod(entry.c_str(), writable & 07777) != 0)
    return detail::Fail(detail::ErrorFromErrno(errno, native));
  bool ok = WriteDosAttrib(entry, stored, false);
  uint32_t error = LastError();
  mode_t mode = (attributes & kAttrReadOnly) ? (st.st_mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) : writable;
  if (chmod(entry.c_str(), mode & 07777) != 0) return detail::Fail(detail::ErrorFromErrno(errno, native));
  if (!ok) return detail::Fail(error);
  SetLastError(kErrorSuccess);
  return true;
}

}  // namespace

namespace detail {

uint32_t AttributesOf(const fsys::path& native, const struct stat& st) {
  uint32_t stored = ReadDosAttrib(native);
  if (stored == kNoneStored) stored = S_ISREG(st.st_mode) ? uint32_t{kAttrArchive} : 0;
  uint32_t a = stored & kStoredBits;
  if (S_ISDIR(st.st_mode)) {
    // Read-only either as stored or as a file manager's permissions dialog
    // sets it, without the owner's write bit.
    a |= kAttrDirectory | (stored & kAttrReadOnly) | ((st.st_mode & S_IWUSR) ? 0 : uint32_t{kAttrReadOnly});
  } else if (IsReadOnlyMode(st)) {
    a |= kAttrReadOnly;
  }
  return a ? a : kAttrNormal;
}

FileTimes TimesOf(const fsys::path& native, const struct stat& st) {
  FileTimes t;
  t.lastAccess = UnixToFileTime(st.st_atim.tv_sec, st.st_atim.tv_nsec);
  t.lastWrite = UnixToFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  struct statx sx;
  if (statx(AT_FDCWD, native.c_str(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
    t.creation = UnixToFileTime(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
  } else {
    // No birth time recorded: the earliest time known, as Samba reports it.
    t.creation = std::min({t.lastAccess, t.lastWrite, UnixToFileTime(st.st_ctim.tv_sec, st.st_ctim.tv_nsec)});
  }
  return t;
}

void CopyDosAttributes(int fromFd, int toFd) {
  char buf[64];
  ssize_t n = fgetxattr(fromFd, kDosAttrib, buf, sizeof buf);
  if (n > 0) fsetxattr(toFd, kDosAttrib, buf, static_cast<size_t>(n), 0);
}

}  // namespace detail

uint32_t GetAttributes(std::string_view path) {
  auto native = ToNative(path);
  if (!native) return kInvalidAttributes;
  struct stat st;
  if (stat(native->c_str(), &st) != 0) {
    SetLastError(detail::ErrorFromErrno(errno, *native));
    return kInvalidAttributes;
  }
  SetLastError(kErrorSuccess);
  return detail::AttributesOf(*native, st);
}

bool SetAttributes(std::string_view path, uint32_t attributes) {
  auto native = ToNative(path);
  if (!native) return false;
  // The changes reach the entry itself through its descriptor: below a
  // drive never a link's target, nor a file shared with another name.
  const int fd = detail::OpenEntryToChange(*native);
  if (fd < 0) return detail::Fail(detail::ErrorFromErrno(errno, *native));
  const bool ok = SetEntryAttributes(fd, attributes, *native);
  close(fd);
  return ok;
}

bool SetOpenFileAttributes(int fd, uint32_t attributes) {
  struct stat st;
  if (fstat(fd, &st) != 0) return detail::Fail(detail::ErrorFromErrno(errno, {}));
  // A descriptor has no name to give a file of its own.
  if (S_ISREG(st.st_mode) && st.st_nlink > 1) return detail::Fail(kErrorAccessDenied);
  uint32_t stored = attributes & kStoredBits;
  if (S_ISDIR(st.st_mode)) {
    stored |= attributes & kAttrReadOnly;
    if (!(attributes & kAttrReadOnly) && !(st.st_mode & S_IWUSR) && fchmod(fd, (st.st_mode | S_IWUSR) & 07777) != 0)
      return detail::Fail(detail::ErrorFromErrno(errno, {}));
    return WriteDosAttribAt(fd, stored, true) && (SetLastError(kErrorSuccess), true);
  }
  // As SetAttributes: writable while the extended attribute is written.
  mode_t writable = st.st_mode | S_IWUSR;
  if (!(st.st_mode & S_IWUSR) && fchmod(fd, writable & 07777) != 0)
    return detail::Fail(detail::ErrorFromErrno(errno, {}));
  bool ok = WriteDosAttribAt(fd, stored, false);
  uint32_t error = LastError();
  mode_t mode = (attributes & kAttrReadOnly) ? (st.st_mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) : writable;
  if (fchmod(fd, mode & 07777) != 0) return detail::Fail(detail::ErrorFromErrno(errno, {}));
  if (!ok) return detail::Fail(error);
  SetLastError(kErrorSuccess);
  return true;
}

uint64_t UnixToFileTime(int64_t seconds, int64_t nanoseconds) {
  // Before 1601 or beyond FILETIME's range there is no FILETIME: clamp.
  __int128 t = static_cast<__int128>(seconds) * 10000000 + nanoseconds / 100 + kEpochDifference;
  if (t < 0) return 0;
  if (t > static_cast<__int128>(UINT64_MAX)) return UINT64_MAX;
  return static_cast<uint64_t>(t);
}

void FileTimeToUnix(uint64_t fileTime, int64_t& seconds, int64_t& nanoseconds) {
  __int128 t = static_cast<__int128>(fileTime) - kEpochDifference;
  __int128 s = t / 10000000;
  __int128 r = t % 10000000;
  if (r < 0) {
    r += 10000000;
    --s;
  }
  seconds = static_cast<int64_t>(s);
  nanoseconds = static_cast<int64_t>(r) * 100;
}

bool GetFileTimes(std::string_view path, FileTimes& times) {
  auto native = ToNative(path);
  if (!native) return false;
  struct stat st;
  if (stat(native->c_str(), &st) != 0) return detail::Fail(detail::ErrorFromErrno(errno, *native));
  times = detail::TimesOf(*native, st);
  SetLastError(kErrorSuccess);
  return true;
}

bool SetFileTimes(std::string_view path, const FileTimes& times) {
  auto native = ToNative(path);
  if (!native) return false;
  timespec ts[2];
  auto fill = [](timespec& t, uint64_t ft) {
    if (ft == 0) {
      t.tv_sec = 0;
      t.tv_nsec = UTIME_OMIT;
      return;
    }
    int64_t s, ns;
    FileTimeToUnix(ft, s, ns);
    t.tv_sec = static_cast<time_t>(s);
    t.tv_nsec = static_cast<long>(ns);
  };
  fill(ts[0], times.lastAccess);
  fill(ts[1], times.lastWrite);
  // Linux has no call to set a birth time; the creation field is dropped.
  const int fd = detail::OpenEntryToChange(*native);
  if (fd < 0) return detail::Fail(detail::ErrorFromErrno(errno, *native));
  const int set = utimensat(AT_FDCWD, detail::FdPath(fd).c_str(), ts, 0);
  const int err = errno;
  close(fd);
  if (set != 0) return detail::Fail(detail::ErrorFromErrno(err, *native));
  SetLastError(kErrorSuccess);
  return true;
}

}  // namespace platform::fs
