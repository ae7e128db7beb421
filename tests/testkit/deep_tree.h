// For tests: a chain of folders nested deeper than a path can name
// (PATH_MAX), made and read by descriptors: top/d/d/…/d with a file
// "bottom.txt" in the deepest folder.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace velmora::test {

// Makes the chain of `levels` folders below top (top itself made when
// missing); each(folder, level) may add entries to each folder on the way
// (level 1 is the first "d"). False when a step failed.
inline bool MakeDeepChain(const std::filesystem::path& top, int levels, std::string_view bottom,
                          const std::function<void(int, int)>& each = {}) {
  std::error_code ec;
  std::filesystem::create_directories(top, ec);
  int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  bool ok = fd >= 0;
  for (int level = 1; ok && level <= levels; ++level) {
    ok = mkdirat(fd, "d", 0755) == 0;
    const int inner = ok ? openat(fd, "d", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
    close(fd);
    fd = inner;
    ok = fd >= 0;
    if (ok && each) each(fd, level);
  }
  if (ok) {
    const int file = openat(fd, "bottom.txt", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ok = file >= 0 && write(file, bottom.data(), bottom.size()) == static_cast<ssize_t>(bottom.size());
    if (file >= 0) close(file);
  }
  if (fd >= 0) close(fd);
  return ok;
}

// The deepest folder of the chain of "d" folders below top, opened (-1
// when top cannot be), and the levels below top it lies.
inline int OpenDeepest(const std::filesystem::path& top, int& levels) {
  int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  levels = 0;
  for (int inner; fd >= 0 && (inner = openat(fd, "d", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) >= 0;) {
    close(fd);
    fd = inner;
    ++levels;
  }
  return fd;
}

// Follows the chain below top to its end: the levels found and the deepest
// folder's "bottom.txt" ("" when it has none).
inline std::pair<int, std::string> ReadDeepChain(const std::filesystem::path& top) {
  int levels = 0;
  const int fd = OpenDeepest(top, levels);
  std::string text;
  const int file = fd >= 0 ? openat(fd, "bottom.txt", O_RDONLY | O_NOFOLLOW | O_CLOEXEC) : -1;
  char buffer[4096];
  for (ssize_t n; file >= 0 && (n = read(file, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  if (file >= 0) close(file);
  if (fd >= 0) close(fd);
  return {levels, text};
}

// Removes such a chain (and whatever files and links its folders hold) and
// top with it, by descriptors: a removal by paths would rebuild each long
// path at every level.
inline void RemoveDeepChain(const std::filesystem::path& top) {
  int depth = 0;
  int fd = OpenDeepest(top, depth);
  for (; fd >= 0; --depth) {
    const int listing = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (DIR* dir = listing >= 0 ? fdopendir(listing) : nullptr) {
      while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != ".." && name != "d") unlinkat(fd, entry->d_name, 0);
      }
      closedir(dir);
    }
    if (depth == 0) break;
    const int up = openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    fd = up;
    if (fd >= 0) unlinkat(fd, "d", AT_REMOVEDIR);
  }
  if (fd >= 0) close(fd);
  std::error_code ec;
  std::filesystem::remove_all(top, ec);
}

}  // namespace velmora::test
