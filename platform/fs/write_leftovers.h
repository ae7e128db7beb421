// What writers leave in a folder when they are killed: an atomic rewrite
// (WriteFileAtomic, fs.h) its hidden ".<name>.vtmp-<pid>-<n>" (a long name
// cut short) beside the file, a packer the file it packed into.
#pragma once

#include <functional>
#include <string_view>

namespace platform::fs {

// Removes the entries of the folder holding path (a path text of a file in
// it) whose on-disk (UTF-8) names isLeftover accepts: regular files only,
// never a link, a folder or another kind of file, and the folder is reached
// as every write reaches it (never through a link below a drive). Keeps the
// last error as it was.
void RemoveLeftovers(std::string_view path, const std::function<bool(std::string_view name)>& isLeftover);

// Removes what atomic rewrites of path by writers that are gone left.
// WriteFileAtomic does it first; callers that only read the folder (a
// start-up clean-up) may ask for it.
void RemoveAtomicWriteLeftovers(std::string_view path);

}  // namespace platform::fs
