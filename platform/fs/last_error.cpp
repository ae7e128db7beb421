// The thread's last error, and the mapping of errno values to Win32 codes.
#include <cerrno>
#include <system_error>

#include "platform/fs/fs_internal.h"

namespace platform::fs {

namespace {
thread_local uint32_t t_lastError = kErrorSuccess;
}

uint32_t LastError() { return t_lastError; }
void SetLastError(uint32_t code) { t_lastError = code; }

namespace detail {

bool Fail(uint32_t code) {
  SetLastError(code);
  return false;
}

uint32_t MissingError(const std::filesystem::path& native) {
  std::error_code ec;
  return std::filesystem::is_directory(native.parent_path(), ec) ? kErrorFileNotFound : kErrorPathNotFound;
}

uint32_t ErrorFromErrno(int err, const std::filesystem::path& native) {
  switch (err) {
    case 0: return kErrorSuccess;
    case ENOENT: return MissingError(native);
    case ENOTDIR: return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EBUSY:
    case ELOOP:  // a link where the layer follows none
    case ENXIO:  // a socket, or a pipe or device with nobody at the other end
      return kErrorAccessDenied;
    case EEXIST: return kErrorFileExists;
    case ENOTEMPTY: return kErrorDirNotEmpty;
    case EROFS: return kErrorWriteProtect;
    case ENOMEM: return kErrorNotEnoughMemory;
    case ENAMETOOLONG:
    case EILSEQ: return kErrorInvalidName;
    case EBADF: return kErrorInvalidHandle;
    case EINVAL: return kErrorInvalidParameter;
    case ENOSPC:
    case EDQUOT: return kErrorDiskFull;
    case EXDEV: return kErrorNotSameDevice;
    case EAGAIN: return kErrorLockViolation;
    default: return kErrorGenFailure;
  }
}

}  // namespace detail
}  // namespace platform::fs
