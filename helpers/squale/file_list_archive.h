// The file-list pack: one file or folder tree in one uncompressed file,
// written front to back and read from its end.
//
// Layout (integers int32 little-endian, names GBK without a zero):
//   block   = member data (files' bytes; a folder's data is a nested block),
//             then one record per member, then base (absolute offset of the
//             block's first byte) and count
//   record  = offset (from the block's base), size, flag (0x80 folder,
//             0x00 file), name (last path component), name length
//   pack    = top block (base 0), "This is a file list ." (21 bytes), 21
// A reader starts at the end and walks the records backwards, so a block's
// members come out last-written first.
//
// The reader checks every length against the file: a name length below 0 or
// of 260 and more, a count or base outside the block, member data outside
// its block's data area and any short read fail. Member names that could
// leave the destination (empty, "." or "..", or holding "\", "/" or ":") are
// refused. A member file is written in its folder, opened there: a link at
// its name, or a file with a second name, is replaced and never written
// through; a link at a folder member's name or at the destination (below a
// drive) fails the unpack. Failures are false; what was written before a
// failure stays.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::fs {
class File;
}

namespace squale {

inline constexpr uint8_t kFolderFlag = 0x80;
inline constexpr uint8_t kFileFlag = 0x00;
inline constexpr std::string_view kPackMarker = "This is a file list .";
inline constexpr int32_t kMaxNameLength = 260;  // a name length must stay below

// One member record in memory.
struct FileInfo {
  std::string name;     // packing: the full path; read: the name alone
  int32_t size = -1;    // length of the member's data in the pack
  int32_t offset = -1;  // packing: from the block's base; read: absolute
  uint8_t flag = 0;     // bit 7: folder

  bool IsFolder() const { return (flag & kFolderFlag) != 0; }
};

// What an unpack does with the top folder and with members it cannot write.
struct UnpackRules {
  bool checkTopName = true;      // the first top record, a folder, must bear the expected name
  bool mergeFirstFolder = false; // the first folder's contents land in the destination itself
  bool skipUncreatable = false;  // a member file that cannot be created is skipped, not a failure
};
// The rules of an unpack mode: 1, 100, 101, 102, 201; others as 201.
UnpackRules RulesForMode(int32_t mode);

class CFileListArchive {
 public:
  explicit CFileListArchive(std::string packPath) : packPath_(std::move(packPath)) {}

  // Packing: 1 removes every packed file and sub-folder from the source,
  // but only when DeletePackedSources() is called after the archive is safe.
  void SetDeleteSources(int32_t deleteSources) { deleteSources_ = deleteSources; }
  // Unpacking: mode (RulesForMode), destination folder, expected top name.
  void SetUnpack(int32_t mode, std::string destination, std::string expectedTopName);
  void SetUnpack(const UnpackRules& rules, std::string destination, std::string expectedTopName);

  // Writes a whole pack holding each listed file or folder as a top member.
  bool PackList(const std::vector<std::string>& sources, std::string_view packPath);
  // Writes the folder's contents as one block at the stream's position.
  bool PackFolder(std::string_view folder, platform::fs::File& pack);
  // Appends the bytes of the file the caller names (a regular file only).
  bool CopyMember(std::string_view path, platform::fs::File& pack);
  // Appends the records, the block's base and the count.
  bool WriteBlockTable(const std::vector<FileInfo>& records, platform::fs::File& pack, int32_t base);
  // After a successful pack with delete sources 1: deletes the packed files
  // and sub-folders in the order they were packed.
  void DeletePackedSources();

  // Reads the top block's records (offsets made absolute).
  bool ReadTable(std::vector<FileInfo>& records);
  // Reads the block that ends at blockEnd and lies no lower than floor:
  // count, base and records, backwards; offsets stay relative to base.
  bool ReadBlock(platform::fs::File& pack, int64_t floor, int64_t blockEnd, std::vector<FileInfo>& records,
                 int32_t& base);
  // Unpacks every member of the top block into the destination.
  bool ExtractAll(const std::vector<FileInfo>& records, std::string_view destination);

  const std::string& packPath() const { return packPath_; }

 private:
  bool ExtractRecords(const std::vector<FileInfo>& records, std::string_view destination, platform::fs::File& pack);
  // Writes a member file into the open folder, never through a link or
  // into a file with a second name.
  bool ExtractFile(const FileInfo& record, int folder, platform::fs::File& pack);
  // The contents of the open folder dir, named folder in the records.
  bool PackFolderAt(int dir, std::string_view folder, platform::fs::File& pack);
  // Appends an open regular file's bytes and makes it a normal file.
  bool CopyOpenMember(int fd, std::string_view path, platform::fs::File& pack);
  bool SameFileAsPack(int fd, const platform::fs::File& pack) const;

  std::string packPath_;
  int32_t deleteSources_ = 0;
  UnpackRules rules_ = RulesForMode(0);
  std::string destination_;
  bool firstFolderPending_ = true;
  std::string expectedTopName_;
  // Packed sources in the order they were packed (folders after their contents).
  std::vector<std::pair<std::string, bool>> packed_;
};

// True when a member name read from a pack may be joined to a folder.
bool IsSafeMemberName(std::string_view name);

}  // namespace squale
