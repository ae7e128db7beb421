// For tests: a sparse file (a length with little data on disk) and what a
// file takes on disk.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace velmora::test {

// Makes path `length` bytes long with `data` at offset `at` and holes
// elsewhere. False when a step failed.
inline bool MakeSparseFile(const std::filesystem::path& path, off_t length, off_t at, std::string_view data) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool ok = pwrite(fd, data.data(), data.size(), at) == static_cast<ssize_t>(data.size()) &&
                  ftruncate(fd, length) == 0;
  return close(fd) == 0 && ok;
}

// Bytes of the disk's blocks the file takes (st_blocks); -1 when it is
// not there.
inline int64_t DiskBytes(const std::filesystem::path& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_blocks) * 512 : -1;
}

}  // namespace velmora::test
