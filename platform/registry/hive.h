// One root key of the store and its file under registry/ of the system root.
//
// The tree is re-read whenever the file changed on disk (device, inode,
// size, modification and change times), so a value written by another
// process is seen by the next call. A change is made under the store's lock
// file (run/registry.lock): the file is re-read, the change applied and the
// whole root written to "<file>.tmp", flushed to disk and renamed over the
// file, so a crash leaves the old file or the new one, never a mix. A file
// that cannot be read as a ".reg" text puts the root in the kErrorBadDb
// state: every call fails and the file is never rewritten until it is
// repaired by hand. Volatile keys stay in memory and are carried over each
// re-read.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/registry/key_tree.h"

namespace platform::registry {

struct FileStamp {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  int64_t modifiedNs = 0, changedNs = 0;
  bool operator==(const FileStamp&) const = default;
};

class Hive {
 public:
  explicit Hive(std::string rootName) : rootName_(std::move(rootName)) { tree_.name = rootName_; }

  const std::string& rootName() const { return rootName_; }
  // Brings the tree up to date with the file; kOk, kErrorBadDb or
  // kErrorAccessDenied. The tree is valid to read after kOk.
  int32_t Refresh();
  RegKey& tree() { return tree_; }

  // A change: returns a result code and sets *persistent when it touched
  // something that belongs in the file.
  using Change = std::function<int32_t(RegKey& tree, bool* persistent)>;
  // Runs the change on a fresh tree under the lock and writes the file when
  // the change succeeded and was persistent. kErrorRegistryIoFailed when the
  // file could not be written (the change is then dropped).
  int32_t Commit(const Change& change);

  // Forgets the tree, volatile keys included.
  void Reset();

 private:
  void Load(const std::filesystem::path& file);
  bool Write(const std::filesystem::path& file);

  std::string rootName_;
  RegKey tree_;
  std::filesystem::path file_;
  FileStamp stamp_;
  bool loaded_ = false;
  int32_t state_ = 0;
};

}  // namespace platform::registry
