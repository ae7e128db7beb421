// fopen with share modes, for code written around FILE*.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "platform/fs/fs_internal.h"

namespace platform::fs {

// The mode's first letter picks the access and the disposition, the file is opened through File so
// that the share mode applies, and only then is a stream put on its descriptor.
std::FILE* OpenStdio(std::string_view path, const char* mode, uint32_t share) {
  if (!mode || !*mode) return detail::Fail(kErrorInvalidParameter), nullptr;
  bool plus = std::strchr(mode + 1, '+') != nullptr;
  // These letters are accepted but not passed on: fmode is chosen afresh below, so "rb+" reaches
  // fdopen as "r+". Another letter fails here, before a file is opened or created.
  for (const char* m = mode + 1; *m; ++m)
    if (!std::strchr("+btNDRSTc", *m)) return detail::Fail(kErrorInvalidParameter), nullptr;
  uint32_t access = 0;
  Disposition disposition;
  const char* fmode;
  switch (mode[0]) {
    case 'r':
      access = plus ? kAccessRead | kAccessWrite : kAccessRead;
      disposition = kOpenExisting;
      fmode = plus ? "r+" : "r";
      break;
    case 'w':
      access = plus ? kAccessRead | kAccessWrite : kAccessWrite;
      disposition = kCreateAlways;
      fmode = plus ? "w+" : "w";
      break;
    case 'a':
      access = plus ? kAccessRead | kAccessWrite : kAccessWrite;
      disposition = kOpenAlways;
      fmode = plus ? "a+" : "a";
      break;
    default:
      return detail::Fail(kErrorInvalidParameter), nullptr;
  }
  File file;
  if (!file.Open(path, access, share, disposition)) return nullptr;
  if (mode[0] == 'a') {
    // F_SETFL sets the status flags as a whole, so the present ones are read first and kept.
    // O_APPEND puts each write at the end of the file as it is then.
    int flags = fcntl(file.fd(), F_GETFL);
    if (flags < 0 || fcntl(file.fd(), F_SETFL, flags | O_APPEND) != 0)
      return detail::Fail(detail::ErrorFromErrno(errno, {})), nullptr;
  }
  // fdopen never truncates: Open already did for "w".
  std::FILE* f = fdopen(file.fd(), fmode);
  if (!f) return detail::Fail(detail::ErrorFromErrno(errno, {})), nullptr;
  // The stream owns the descriptor from here and fclose closes it, so file must let go. Doing this
  // only after fdopen succeeded leaves the descriptor with file on the early returns.
  file.Detach();
  SetLastError(kErrorSuccess);
  return f;
}

int CloseStdio(std::FILE* file) {
  if (!file) return detail::Fail(kErrorInvalidHandle), EOF;
  // Closing the descriptor releases its share locks.
  return std::fclose(file);
}

}  // namespace platform::fs
