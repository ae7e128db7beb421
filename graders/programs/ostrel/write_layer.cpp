#include "graders/programs/ostrel/write_layer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/fs/entries_at.h"
#include "platform/fs/fs.h"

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

// What a merge has left: bytes of file lengths it may still put, and time.
struct Allowance {
  uint64_t bytes;
  std::chrono::steady_clock::time_point deadline;
};

bool PutFile(int upper, int real, const char* name, const struct stat& st, Allowance& left) {
  const uint64_t length = static_cast<uint64_t>(st.st_size);
  if (length > left.bytes) return false;
  left.bytes -= length;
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

bool Merge(int upper, int real, int depth, Allowance& left);

bool PutFolder(int upper, int real, const char* name, const struct stat& st, int depth, Allowance& left) {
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
  if (put) put = Merge(from, to, depth + 1, left) && fchmod(to, mode) == 0;
  close(from);
  if (to >= 0) close(to);
  return put;
}

bool Merge(int upper, int real, int depth, Allowance& left) {
  std::vector<std::string> names;
  bool all = Names(upper, names);
  for (const std::string& name : names) {
    if (std::chrono::steady_clock::now() >= left.deadline) return false;
    const char* n = name.c_str();
    struct stat st;
    if (fstatat(upper, n, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      all = false;
      continue;
    }
    if (IsWhiteout(st)) all = fs::RemoveEntryAt(real, n) && all;
    else if (S_ISREG(st.st_mode)) all = PutFile(upper, real, n, st, left) && all;
    else if (S_ISDIR(st.st_mode)) all = PutFolder(upper, real, n, st, depth, left) && all;
  }
  return all;
}

// The layer's size in bytes.
uint64_t Size(const struct statfs& st) { return static_cast<uint64_t>(st.f_blocks) * static_cast<uint64_t>(st.f_bsize); }

// Adds the lengths of the regular files below the open folder to total,
// as far as they can be read without changing anything; false as soon as
// it passes limit.
bool Lengths(int folder, uint64_t limit, int depth, uint64_t& total) {
  std::vector<std::string> names;
  if (depth >= kMaxDepth || !Names(folder, names)) return true;
  for (const std::string& name : names) {
    struct stat st;
    if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode)) {
      total += static_cast<uint64_t>(st.st_size);
      if (total > limit) return false;
    } else if (S_ISDIR(st.st_mode)) {
      const int sub = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub < 0) continue;
      const bool within = Lengths(sub, limit, depth + 1, total);
      close(sub);
      if (!within) return false;
    }
  }
  return true;
}

}  // namespace

bool LayerFull(int layer, uint64_t taken) {
  struct statfs st;
  if (fstatfs(layer, &st) != 0) return false;
  if (st.f_bfree == 0 || st.f_ffree == 0 || taken > Size(st)) return true;
  uint64_t lengths = 0;
  return !Lengths(layer, Size(st) - taken, 0, lengths);
}

LayerWatch::LayerWatch(int layer, const std::filesystem::path& folder, const platform::process::StartOptions& options)
    : m_Layer(layer) {
  for (const std::string* path : {&options.stdoutPath, &options.stderrPath}) {
    if (path->empty() || *path == "NUL") continue;
    const std::optional<std::filesystem::path> native = platform::fs::ToNative(*path);
    std::error_code error;
    if (native && std::filesystem::equivalent(native->parent_path(), folder, error)) m_Outputs.push_back(*native);
  }
}

uint64_t LayerWatch::Taken() const {
  uint64_t taken = 0;
  for (const std::filesystem::path& output : m_Outputs) {
    struct stat st;
    if (lstat(output.c_str(), &st) == 0 && S_ISREG(st.st_mode)) taken += static_cast<uint64_t>(st.st_size);
  }
  return taken;
}

bool LayerWatch::Full() {
  struct statfs st;
  if (fstatfs(m_Layer, &st) != 0) return false;
  if (st.f_bfree == 0 || st.f_ffree == 0) return true;
  const auto start = std::chrono::steady_clock::now();
  if (start < m_NextWalk) return false;
  const bool full = LayerFull(m_Layer, Taken());
  m_NextWalk = start + 10 * (std::chrono::steady_clock::now() - start);
  return full;
}

bool LayerWatch::Merge(const std::filesystem::path& folder, std::chrono::steady_clock::time_point deadline) const {
  return MergeLayer(m_Layer, folder, deadline, Taken());
}

bool MergeLayer(int layer, const std::filesystem::path& folder, std::chrono::steady_clock::time_point deadline,
                uint64_t taken) {
  struct statfs size;
  struct stat top;
  if (fstatfs(layer, &size) != 0 || fstat(layer, &top) != 0) return false;
  const int real = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (real < 0) return false;
  // The folder's own rights as the program left them (the layer's upper
  // folder starts with the folder's), taken back in the layer to read it.
  const mode_t mode = top.st_mode & 0777;
  bool merged = (mode & S_IRWXU) == S_IRWXU || fchmod(layer, mode | S_IRWXU) == 0;
  Allowance left{Size(size) > taken ? Size(size) - taken : 0, deadline};
  merged = merged && Merge(layer, real, 0, left);
  struct stat there;
  if (fstat(real, &there) != 0 || ((there.st_mode & 0777) != mode && fchmod(real, (there.st_mode & 07000) | mode) != 0))
    merged = false;
  // Once for all it put: a flush per entry would make a program of many
  // small files hold the grader for minutes.
  syncfs(real);
  close(real);
  return merged;
}

}  // namespace ostrel
