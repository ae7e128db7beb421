// The pieces of a question reset: the applications of each question kind,
// and the folder walks that empty a folder and copy one over another.
// Paths are GBK texts; a folder argument may or may not end in "\".
// The walks report nothing: an entry that cannot be deleted or copied is
// passed over and the walk goes on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace folkirk {

// Program image names ended before a question of the kind is reset, in
// order; empty for kinds without an application.
std::vector<std::string_view> ApplicationsOfKind(int32_t kind);

// Ends every process of this user whose executable is the image name (any
// case); processes of other users are left running.
void EndProcessesByName(std::string_view imageName);

// Deletes everything in the folder; the folder itself stays. A link to a
// folder is removed as a link, never walked.
void EmptyFolder(std::string_view folder);
// EmptyFolder, then the folder itself; true when it was removed.
bool DeleteFolder(std::string_view folder);
// Copies the source folder's contents over the target's (created when
// missing), clearing the read-only attribute of every source entry first.
void CopyFolder(std::string_view source, std::string_view target);

// True for a work folder name that stays inside its paper folder: not
// empty, relative, no drive, no "." or ".." component.
bool IsContainedFolderName(std::string_view name);

}  // namespace folkirk
