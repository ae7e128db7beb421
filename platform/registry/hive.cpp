#include "platform/registry/hive.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/fs/fs.h"
#include "platform/registry/reg_text.h"
#include "platform/registry/registry.h"

namespace platform::registry {

namespace fsys = std::filesystem;

namespace {

FileStamp StampOf(const struct stat& st) {
  FileStamp s;
  s.exists = true;
  s.device = st.st_dev;
  s.inode = st.st_ino;
  s.size = st.st_size;
  s.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  s.changedNs = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return s;
}

// The store's lock file, held from the re-read before a change until the
// renamed file is in place. The kernel drops it when a process dies.
class StoreLock {
 public:
  ~StoreLock() {
    if (fd_ >= 0) close(fd_);
  }
  bool Acquire(const fsys::path& file) {
    std::error_code ec;
    fsys::create_directories(file.parent_path(), ec);
    fd_ = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) return false;
    while (flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) return false;
    }
    return true;
  }

 private:
  int fd_ = -1;
};

// Top-most volatile keys with the path of their parent.
void CollectVolatile(const RegKey& key, std::vector<std::string>& path,
                     std::vector<std::pair<std::vector<std::string>, RegKey>>& out) {
  for (const auto& sub : key.subkeys) {
    if (sub.isVolatile) {
      out.emplace_back(path, sub);
      continue;
    }
    path.push_back(sub.name);
    CollectVolatile(sub, path, out);
    path.pop_back();
  }
}

// Puts this process's volatile keys back into a tree read from the file. A
// volatile key whose parent is gone goes with it; a key of the same name
// that another process stored wins.
void GraftVolatile(const RegKey& from, RegKey& to) {
  std::vector<std::pair<std::vector<std::string>, RegKey>> keys;
  std::vector<std::string> path;
  CollectVolatile(from, path, keys);
  for (auto& [parentPath, key] : keys) {
    RegKey* parent = FindPath(to, parentPath);
    if (!parent || parent->FindSub(key.name)) continue;
    std::string name = key.name;
    parent->AddSub(name) = std::move(key);
  }
}

bool ReadAll(int fd, std::string& data) {
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    data.append(buf, static_cast<size_t>(n));
  }
}

}  // namespace

int32_t Hive::Refresh() {
  fsys::path file = fs::SystemRoot() / "registry" / (rootName_ + ".reg");
  if (file != file_) {
    Reset();
    file_ = file;
  }
  struct stat st;
  FileStamp now;
  if (stat(file_.c_str(), &st) == 0) {
    now = StampOf(st);
  } else if (errno != ENOENT) {
    return kErrorAccessDenied;
  }
  if (loaded_ && now == stamp_) return state_;
  Load(file_);
  return state_;
}

void Hive::Load(const fsys::path& file) {
  loaded_ = true;
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) {
      RegKey fresh;
      fresh.name = rootName_;
      GraftVolatile(tree_, fresh);
      tree_ = std::move(fresh);
      stamp_ = FileStamp{};
      state_ = kOk;
    } else {
      loaded_ = false;
      state_ = kErrorAccessDenied;
    }
    return;
  }
  struct stat st;
  std::string data;
  bool ok = fstat(fd, &st) == 0 && ReadAll(fd, data);
  close(fd);
  if (!ok) {
    loaded_ = false;
    state_ = kErrorAccessDenied;
    return;
  }
  stamp_ = StampOf(st);
  std::string error;
  std::optional<RegKey> parsed = ParseRegText(data, rootName_, &error);
  if (!parsed) {
    // Keep what this process has (its volatile keys) and touch nothing on
    // disk: the file may still hold data someone can recover.
    if (state_ != kErrorBadDb)
      std::fprintf(stderr, "registry: %s is damaged (%s); it is left as it is\n", file.c_str(), error.c_str());
    state_ = kErrorBadDb;
    return;
  }
  parsed->name = rootName_;
  GraftVolatile(tree_, *parsed);
  tree_ = std::move(*parsed);
  state_ = kOk;
}

int32_t Hive::Commit(const Change& change) {
  StoreLock lock;
  if (!lock.Acquire(fs::SystemRoot() / "run" / "registry.lock")) return kErrorRegistryIoFailed;
  int32_t result = Refresh();
  if (result != kOk) return result;
  bool persistent = false;
  result = change(tree_, &persistent);
  if (result != kOk || !persistent) return result;
  if (!Write(file_)) {
    // Read the file again on the next call: the change that could not be
    // stored must not linger in memory.
    loaded_ = false;
    return kErrorRegistryIoFailed;
  }
  return kOk;
}

bool Hive::Write(const fsys::path& file) {
  std::error_code ec;
  fsys::create_directories(file.parent_path(), ec);
  fsys::path temp = file;
  temp += ".tmp";
  if (!fs::ReplaceNativeFile(file, temp, FormatRegText(tree_, rootName_, false))) return false;
  struct stat st;
  if (stat(file.c_str(), &st) != 0) return false;
  stamp_ = StampOf(st);
  state_ = kOk;
  return true;
}

void Hive::Reset() {
  tree_ = RegKey{};
  tree_.name = rootName_;
  file_.clear();
  stamp_ = FileStamp{};
  loaded_ = false;
  state_ = kOk;
}

}  // namespace platform::registry
