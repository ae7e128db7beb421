#include "graders/programs/ostrel/write_layer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/fs/entries_at.h"

namespace ostrel {
namespace {

namespace fs = platform::fs;

// Each level of the merge holds two folders open.
constexpr int kMaxDepth = 128;

// A deletion: a character device 0/0.
bool IsWhiteout(const struct stat& st) { return S_ISCHR(st.st_mode) && st.st_rdev == 0; }

// A folder made anew over one of the same name: the overlay's mark, in the
// user namespace's xattrs or, mounted without one, in the trusted ones.
bool IsOpaque(int folder) {
  for (const char* name : {"user.overlay.opaque", "trusted.overlay.opaque"}) {
    char value[2];
    if (fgetxattr(folder, name, value, sizeof value) == 1 && value[0] == 'y') return true;
  }
  return false;
}

// The names in the open folder, "." and ".." left out; false when it cannot
// be read.
bool Names(int folder, std::vector<std::string>& names) {
  const int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = listing < 0 ? nullptr : fdopendir(listing);
  if (!dir) {
    if (listing >= 0) close(listing);
    return false;
  }
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  closedir(dir);
  return true;
}

// Opens the folder name in parent (never through a link) after giving its
// owner every right on it; its mode as the program left it in *mode.
int OpenOwned(int parent, const char* name, const struct stat& st, mode_t* mode) {
  *mode = st.st_mode & 07777;
  if ((st.st_mode & S_IRWXU) != S_IRWXU && fchmodat(parent, name, *mode | S_IRWXU, 0) != 0) return -1;
  return openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool PutFile(int upper, int real, const char* name, const struct stat& st) {
  if (!(st.st_mode & S_IRUSR) && fchmodat(upper, name, st.st_mode | S_IRUSR, 0) != 0) return false;
  const int from = openat(upper, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (from < 0) return false;
  // The copy takes the mode the program left.
  bool put = fchmod(from, st.st_mode & 07777) == 0;
  struct stat there;
  if (put && fstatat(real, name, &there, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(there.st_mode))
    put = fs::RemoveEntryAt(real, name);
  put = put && fs::ReplaceFileAt(real, name, from);
  close(from);
  return put;
}

bool Merge(int upper, int real, int depth);

bool PutFolder(int upper, int real, const char* name, const struct stat& st, int depth) {
  if (depth >= kMaxDepth) return false;
  mode_t mode = 0;
  const int from = OpenOwned(upper, name, st, &mode);
  if (from < 0) return false;
  struct stat there;
  bool existed = fstatat(real, name, &there, AT_SYMLINK_NOFOLLOW) == 0;
  bool put = true;
  if (existed && !S_ISDIR(there.st_mode)) {
    put = fs::RemoveEntryAt(real, name);
    existed = false;
  }
  if (put && !existed) put = mkdirat(real, name, 0700) == 0;
  const int to = put ? openat(real, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
  put = to >= 0;
  if (put && existed && IsOpaque(from)) {
    // What was there before the program made the folder anew.
    std::vector<std::string> names;
    put = Names(to, names);
    for (const std::string& n : names) {
      struct stat held;
      if (fstatat(from, n.c_str(), &held, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
        put = fs::RemoveEntryAt(to, n.c_str()) && put;
    }
  }
  // The mode last: a folder the program made read-only is filled first.
  if (put) put = Merge(from, to, depth + 1) && fchmod(to, mode) == 0;
  close(from);
  if (to >= 0) close(to);
  return put;
}

bool Merge(int upper, int real, int depth) {
  std::vector<std::string> names;
  bool all = Names(upper, names);
  for (const std::string& name : names) {
    const char* n = name.c_str();
    struct stat st;
    if (fstatat(upper, n, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      all = false;
      continue;
    }
    if (IsWhiteout(st)) all = fs::RemoveEntryAt(real, n) && all;
    else if (S_ISREG(st.st_mode)) all = PutFile(upper, real, n, st) && all;
    else if (S_ISDIR(st.st_mode)) all = PutFolder(upper, real, n, st, depth) && all;
  }
  return all;
}

}  // namespace

bool LayerFull(int layer) {
  struct statfs st;
  return fstatfs(layer, &st) == 0 && (st.f_bfree == 0 || st.f_ffree == 0);
}

bool MergeLayer(int layer, const std::filesystem::path& folder) {
  const int real = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (real < 0) return false;
  const bool merged = Merge(layer, real, 0);
  close(real);
  return merged;
}

}  // namespace ostrel
