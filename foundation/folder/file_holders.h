// Which files other processes hold open, read from /proc/<pid>/fd.
//
// Linux has no share modes that stop a second opener, so a file that an
// application still holds is found by looking at every process's open
// files (those of other users cannot be read and are passed over). Nothing
// is changed in any process.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <set>
#include <utility>

namespace foundation {

// Device and inode of a file.
using FileIdentity = std::pair<dev_t, ino_t>;

// The files held open by processes other than this one.
std::set<FileIdentity> FilesHeldByOtherProcesses();

// The identity of a native path; false when it cannot be examined.
bool IdentityOf(const std::filesystem::path& native, FileIdentity* identity);

}  // namespace foundation
