// What a program has put in its folder, measured whatever rights it took off
// what it made there, and the folder made readable again afterwards.
//
// Every entry below the folder counts with its size in whole blocks, at least
// one block; links are not followed, a file with several names counts once.
// A folder that cannot be read is opened by giving its owner read and search
// rights again (the owner may change the rights of a folder it cannot read);
// regular files that the given processes hold open for writing count too
// when the walk did not reach them (in a folder that still cannot be read,
// deleted while open, or outside the folder). Native paths.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace ostrel {

inline constexpr uint64_t kFolderBlock = 4096;

struct FolderUsage {
  uint64_t bytes = 0;
  bool complete = true;  // every folder below could be read, none too deep
};

FolderUsage MeasureFolder(const std::filesystem::path& folder, const std::vector<pid_t>& writers);

// Gives the owner read, write and search rights on the folder and every
// folder below it, and read and write rights on every file, so that it can
// be read, packed and cleared whatever a program did to the rights; links
// are not followed. False when some entry could not be reached or changed.
bool RestoreRights(const std::filesystem::path& folder);

}  // namespace ostrel
