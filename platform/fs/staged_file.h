// A file that arrives in pieces (a network transfer) and takes its place
// only when whole: the pieces go to a hidden temporary file beside it and a
// rename puts it there. The folder is reached as every write reaches it (no
// link on the way below a drive's folder, fs.h) and held open from the
// temporary's creation to the rename, so the file lands in the folder that
// was checked, whatever links appear on its path meanwhile.
// Failures are values with the thread's last error (fs.h).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform::fs {

class StagedFile {
 public:
  StagedFile() = default;
  ~StagedFile();  // an uncommitted temporary is removed
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Opens the folder of path (a path text) and a new temporary in it. False
  // for a text naming a folder (a final separator, or an existing folder or
  // link to one), a folder that cannot be reached without a link, or a
  // temporary that cannot be made.
  bool Open(std::string_view path);
  bool IsOpen() const { return fd_ >= 0; }
  bool Write(const void* data, size_t size);
  // The folder the file goes to is `folder` (a native path, links in it
  // followed) or lies below it: decided by the folders themselves, never by
  // the texts that name them.
  bool IsWithin(const std::filesystem::path& folder) const;
  // Flushes the temporary and renames it to the file's name in the folder
  // held open. With replace false an existing entry of that name is never
  // replaced (kErrorAlreadyExists); with replace true a read-only file is
  // not either (kErrorAccessDenied), and a folder never is. On failure the
  // temporary is gone and the place is as it was.
  bool Commit(bool replace);
  // Removes the temporary; the place is as it was.
  void Discard();

 private:
  int dir_ = -1;
  int fd_ = -1;
  std::string name_, temp_;
};

}  // namespace platform::fs
