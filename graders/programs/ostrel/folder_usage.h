// What a program has put in its folder, measured whatever rights it took off
// what it made there, and the folder made readable again afterwards.
//
// Every entry below the folder counts with what it takes, length or disk,
// whichever is more (EntryCharge), folders and their own blocks too; links
// are not followed, and a file counts once for every name it has there (a
// copy of the folder holds it once per name).
// A folder that cannot be read is opened by giving its owner read and search
// rights again (the owner may change the rights of a folder it cannot read);
// regular files that the given processes hold open for writing count too
// when the walk did not reach them (in a folder that still cannot be read,
// deleted while open, or outside the folder). Native paths.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace ostrel {

inline constexpr uint64_t kFolderBlock = 4096;

// What an entry of this length (for a regular file; 0 for others) and these
// bytes on disk (st_blocks * 512) counts: the length in whole blocks or the
// bytes on disk, whichever is more, at least one block.
inline uint64_t EntryCharge(uint64_t length, uint64_t disk) {
  const uint64_t blocks = (length + kFolderBlock - 1) / kFolderBlock * kFolderBlock;
  return std::max({kFolderBlock, blocks, disk});
}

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
