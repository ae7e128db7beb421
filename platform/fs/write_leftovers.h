// What an atomic rewrite (WriteFileAtomic, fs.h) leaves when its writer is
// killed: a hidden ".<name>.vtmp-<pid>-<n>" beside the file.
#pragma once

#include <string_view>

namespace platform::fs {

// Removes those of writers that are gone: regular files only, never a link
// or another name. WriteFileAtomic does it first; callers that only read
// the folder (a start-up clean-up) may ask for it.
void RemoveAtomicWriteLeftovers(std::string_view path);

}  // namespace platform::fs
