#include "graders/programs/ostrel/folder_usage.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_set>

#include "platform/process/process.h"

namespace ostrel {
namespace {

// Deeper folders are not walked (the walk holds one descriptor per level);
// the measure is then incomplete.
constexpr int kMaxDepth = 128;

uint64_t Charged(const struct stat& st) {
  return EntryCharge(S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0,
                     static_cast<uint64_t>(st.st_blocks) * 512);
}

struct InodeHash {
  size_t operator()(const std::pair<dev_t, ino_t>& i) const { return std::hash<uint64_t>()(i.first * 31 + i.second); }
};
using Inodes = std::unordered_set<std::pair<dev_t, ino_t>, InodeHash>;

// Adds the owner's rights to the entry behind an O_PATH descriptor, which
// fchmod does not take: through its /proc name, which leads to that very
// entry whatever its name now leads to.
bool AddRights(int pathFd, const struct stat& st, mode_t rights) {
  if ((st.st_mode & rights) == rights) return true;
  char path[48];
  snprintf(path, sizeof path, "/proc/self/fd/%d", pathFd);
  return chmod(path, (st.st_mode & 07777) | rights) == 0;
}

// Opens the folder name in parent for reading (never through a link, except
// for the folder walked itself, given as an absolute path), first adding the
// owner's rights when it lacks them. -1 when it cannot be read.
int OpenFolder(int parent, const char* name, mode_t rights) {
  const int flags = O_PATH | O_DIRECTORY | O_CLOEXEC | (parent == AT_FDCWD ? 0 : O_NOFOLLOW);
  const int pathFd = openat(parent, name, flags);
  if (pathFd < 0) return -1;
  int fd = -1;
  int error = 0;
  // Again when the program changed the rights back between the two steps
  // (as File.setExecutable does, from the rights it read before).
  for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
    struct stat st;
    if (fstat(pathFd, &st) == 0) AddRights(pathFd, st, rights);  // not the owner: maybe readable all the same
    fd = openat(pathFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    error = errno;
    if (fd < 0 && error != EACCES) break;
  }
  close(pathFd);
  errno = error;
  return fd;
}

// Calls visit(folder descriptor, name, status) for every entry below the open
// folder fd (which it takes over), a folder before what is in it, opening
// folders with the owner's rights added. False when some folder could not be
// read.
template <typename Visit>
bool WalkBelow(int fd, int depth, mode_t rights, Visit& visit) {
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return false;
  }
  bool complete = true;
  while (dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    struct stat st;
    if (fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      complete = complete && errno == ENOENT;  // removed meanwhile
      continue;
    }
    visit(dirfd(dir), name, st);
    if (!S_ISDIR(st.st_mode)) continue;
    if (depth >= kMaxDepth) {
      complete = false;
      continue;
    }
    const int child = OpenFolder(dirfd(dir), name, rights);
    if (child < 0) complete = complete && errno == ENOENT;
    else complete = WalkBelow(child, depth + 1, rights, visit) && complete;
  }
  closedir(dir);
  return complete;
}

template <typename Visit>
bool Walk(const std::filesystem::path& folder, mode_t rights, Visit visit) {
  const int fd = OpenFolder(AT_FDCWD, folder.c_str(), rights);
  return fd >= 0 && WalkBelow(fd, 0, rights, visit);
}

// The access mode of the open file from /proc/<pid>/fdinfo/<fd> ("flags:"
// in octal); false when it cannot be read.
bool OpenForWriting(pid_t pid, const char* fd) {
  const std::string text = platform::process::ProcFileText(pid, std::string("fdinfo/") + fd);
  const size_t flags = text.find("flags:");
  if (flags == std::string::npos) return false;
  const unsigned long mode = strtoul(text.c_str() + flags + 6, nullptr, 8) & O_ACCMODE;
  return mode == O_WRONLY || mode == O_RDWR;
}

// Adds the regular files that pid holds open for writing and that are not
// in seen yet.
void AddOpenFiles(pid_t pid, Inodes& seen, uint64_t& bytes) {
  const std::string dir = "/proc/" + std::to_string(pid);
  DIR* fds = opendir((dir + "/fd").c_str());
  if (!fds) return;  // ended meanwhile
  while (dirent* entry = readdir(fds)) {
    if (entry->d_name[0] == '.') continue;
    struct stat st;
    // stat follows the descriptor to its file, wherever it lies and
    // whatever rights the folders on its path have.
    if (stat((dir + "/fd/" + entry->d_name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (seen.count({st.st_dev, st.st_ino}) || !OpenForWriting(pid, entry->d_name)) continue;
    seen.insert({st.st_dev, st.st_ino});
    bytes += Charged(st);
  }
  closedir(fds);
}

}  // namespace

FolderUsage MeasureFolder(const std::filesystem::path& folder, const std::vector<pid_t>& writers) {
  FolderUsage usage;
  Inodes seen;
  // Read and search rights suffice to measure; a folder the program made
  // read-only stays so while it runs.
  usage.complete = Walk(folder, S_IRUSR | S_IXUSR, [&](int, const char*, const struct stat& st) {
    seen.insert({st.st_dev, st.st_ino});
    usage.bytes += Charged(st);
  });
  // The folder's own blocks grow with the entries made in it.
  struct stat self;
  if (stat(folder.c_str(), &self) == 0) usage.bytes += Charged(self);
  for (pid_t pid : writers) AddOpenFiles(pid, seen, usage.bytes);
  return usage;
}

bool RestoreRights(const std::filesystem::path& folder) {
  bool all = true;
  const bool complete = Walk(folder, S_IRWXU, [&](int parent, const char* name, const struct stat& st) {
    if (!S_ISREG(st.st_mode) || (st.st_mode & (S_IRUSR | S_IWUSR)) == (S_IRUSR | S_IWUSR)) return;
    const int pathFd = openat(parent, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat now;
    all = all && pathFd >= 0 && fstat(pathFd, &now) == 0 &&
          (!S_ISREG(now.st_mode) || AddRights(pathFd, now, S_IRUSR | S_IWUSR));
    if (pathFd >= 0) close(pathFd);
  });
  return complete && all;
}

}  // namespace ostrel
