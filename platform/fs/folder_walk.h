// A folder tree walked by descriptors, without recursion: each folder is
// entered by openat relative to the folder above it and never through a
// link, so neither the tree's depth nor the length of its paths matters.
// Only the innermost folders stay open; a folder left behind is opened
// again through ".." of the one below it and must be the very folder
// entered (device and inode), else the walk fails with ESTALE: a tree moved
// while it is walked is never followed out of its top.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace platform::fs {

class FolderWalk {
 public:
  // Starts at the open folder top (the walk holds a copy of the descriptor).
  explicit FolderWalk(int top);
  FolderWalk(const FolderWalk&) = delete;
  FolderWalk& operator=(const FolderWalk&) = delete;
  ~FolderWalk();

  // False (errno set) when the walk could not start.
  bool ok() const { return !levels_.empty(); }
  // The current folder's descriptor, open for reading.
  int fd() const { return levels_.back().fd; }
  // Folders entered and not yet left.
  size_t depth() const { return levels_.size() - 1; }
  // Makes the folder name of the current folder current. False with errno
  // (ENOTDIR for a link, which is never entered, or another entry).
  bool Enter(const char* name);
  // The same for a folder of the current one the caller has opened itself
  // (never through a link); the walk takes the descriptor over.
  bool Enter(int folder);
  // Makes the folder above the current one current again. False with errno
  // (EINVAL at the top).
  bool Leave();

 private:
  struct Level {
    int fd = -1;  // -1 once closed to keep few descriptors open
    dev_t dev = 0;
    ino_t ino = 0;
  };
  std::vector<Level> levels_;
};

// The names in an open folder, "." and ".." left out. False with errno
// when it cannot be listed.
bool EntryNames(int folder, std::vector<std::string>& names);
// Puts names on disk (UTF-8) in the order FindFiles lists them, so that a
// walk by descriptors finds a folder's entries as one by paths does.
void SortAsFound(std::vector<std::string>& names);

}  // namespace platform::fs
