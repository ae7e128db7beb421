#include "helpers/squale/file_list_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "helpers/squale/path_text.h"
#include "platform/fs/entries_at.h"
#include "platform/fs/folder_walk.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"

namespace squale {

namespace fs = platform::fs;

namespace {

constexpr size_t kPiece = 1024;  // copy buffer, on the stack
constexpr int64_t kRecordFixed = 4 + 4 + 1 + 4;
constexpr int64_t kMaxInt32 = std::numeric_limits<int32_t>::max();

void PutInt32(std::string& out, int32_t v) {
  auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out += static_cast<char>((u >> (8 * i)) & 0xFF);
}

int32_t GetInt32(const unsigned char* p) {
  return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
}

bool ReadAt(fs::File& file, int64_t pos, void* buffer, size_t count) {
  if (pos < 0 || file.Seek(pos, 0) != pos) return false;
  return file.Read(buffer, count) == static_cast<int64_t>(count);
}

bool ReadInt32At(fs::File& file, int64_t pos, int32_t& value) {
  unsigned char b[4];
  if (!ReadAt(file, pos, b, 4)) return false;
  value = GetInt32(b);
  return true;
}

bool WriteAll(fs::File& file, const void* data, size_t count) {
  return file.Write(data, count) == static_cast<int64_t>(count);
}

// Names that the file system's narrow code page cannot show come back with
// "?"; these and the other characters no Windows name may hold are left out.
bool HasForbiddenCharacter(std::string_view name) {
  bool bad = false;
  helpers::ForEachSeparator(name, [&](size_t) { bad = true; });
  for (char c : name)
    if (c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>') bad = true;
  return bad;
}

// The path through which a listing reads an open folder itself.
std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Opens a file or folder the caller named, as the caller named it.
int OpenNamed(std::string_view path, int flags) {
  auto native = fs::ToNative(path);
  return native ? ::open(native->c_str(), O_RDONLY | O_CLOEXEC | flags) : -1;
}

// An entry of an open folder, opened without following a link.
struct Member {
  enum Kind { kSkip, kFailed, kFile, kFolder } kind = kSkip;
  int fd = -1;
};

// Links, FIFOs, sockets and devices are skipped (a FIFO is never opened, so
// never waited on); so is an entry replaced between the look and the open.
// An entry that is there but cannot be opened fails, as a folder that
// cannot be listed does.
Member OpenMember(int dir, const std::string& name) {
  struct stat st;
  if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
  const bool folder = S_ISDIR(st.st_mode);
  if (!folder && !S_ISREG(st.st_mode)) return {};
  int fd = openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | (folder ? O_DIRECTORY : O_NONBLOCK));
  if (fd < 0) {
    const bool replaced = errno == ELOOP || errno == ENOENT || errno == ENOTDIR || errno == ENXIO;
    return {replaced ? Member::kSkip : Member::kFailed};
  }
  struct stat now;
  if (fstat(fd, &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
    ::close(fd);
    return {};
  }
  return {folder ? Member::kFolder : Member::kFile, fd};
}

}  // namespace

UnpackRules RulesForMode(int32_t mode) {
  switch (mode) {
    case 1:
      return {true, true, false};
    case 100:
      return {true, false, true};
    case 101:
    case 102:
      return {false, true, true};
    default:
      return {true, false, false};
  }
}

bool IsSafeMemberName(std::string_view name) {
  if (name.empty()) return false;
  bool separator = false;
  helpers::ForEachSeparator(name, [&](size_t) { separator = true; });
  if (separator) return false;
  if (name.find_first_of(std::string_view(":/\0", 3)) != std::string_view::npos) return false;
  // ".", ".." and their Windows spellings with trailing dots and blanks.
  return name.find_first_not_of(". ") != std::string_view::npos;
}

void CFileListArchive::SetUnpack(int32_t mode, std::string destination, std::string expectedTopName) {
  SetUnpack(RulesForMode(mode), std::move(destination), std::move(expectedTopName));
}

void CFileListArchive::SetUnpack(const UnpackRules& rules, std::string destination, std::string expectedTopName) {
  rules_ = rules;
  destination_ = std::move(destination);
  expectedTopName_ = std::move(expectedTopName);
  firstFolderPending_ = true;
}

// --- Packing -----------------------------------------------------------------

bool CFileListArchive::PackList(const std::vector<std::string>& sources, std::string_view packPath) {
  packPath_ = packPath;
  packed_.clear();
  fs::File pack;
  if (!pack.Open(packPath_, fs::kAccessRead | fs::kAccessWrite, fs::kShareNone, fs::kCreateAlways)) return false;
  int64_t base = pack.Seek(0, 2);
  if (base < 0 || base > kMaxInt32) return false;
  std::vector<FileInfo> records;
  int64_t total = 0;
  for (const auto& source : sources) {
    int64_t start = pack.Seek(0, 1);
    FileInfo info;
    info.name = source;
    bool ok;
    if (fs::IsDirectory(source)) {
      ok = PackFolder(source, pack);
      info.flag = kFolderFlag;
    } else {
      ok = CopyMember(source, pack);
      info.flag = kFileFlag;
    }
    int64_t end = pack.Seek(0, 1);
    if (!ok || start < 0 || end < start || end > kMaxInt32) return false;
    info.size = static_cast<int32_t>(end - start);
    info.offset = static_cast<int32_t>(total);
    total += info.size;
    records.push_back(std::move(info));
  }
  if (!WriteBlockTable(records, pack, static_cast<int32_t>(base))) return false;
  std::string trailer(kPackMarker);
  PutInt32(trailer, static_cast<int32_t>(kPackMarker.size()));
  if (!WriteAll(pack, trailer.data(), trailer.size())) return false;
  pack.Close();
  return true;
}

bool CFileListArchive::SameFileAsPack(int fd, const fs::File& pack) const {
  struct stat a, b;
  return fstat(fd, &a) == 0 && fstat(pack.fd(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool CFileListArchive::PackFolder(std::string_view folder, fs::File& pack) {
  // Everything below the folder is reached through descriptors only.
  int dir = OpenNamed(folder, O_DIRECTORY);
  if (dir < 0) return false;
  bool ok = PackFolderAt(dir, folder, pack);
  ::close(dir);
  return ok;
}

bool CFileListArchive::PackFolderAt(int dir, std::string_view folder, fs::File& pack) {
  // The tree is walked with a stack of its own, so that its depth is never
  // bounded by this program's stack, nor its paths' length by the system's.
  fs::FolderWalk walk(dir);
  if (!walk.ok()) return false;
  // A folder entered and not yet packed whole: where its data began in the
  // folder above (its block's base), its name there, its entries and the
  // next one, its members' records so far, and the length of path before it.
  struct Level {
    int64_t base = 0;
    std::string name;
    std::vector<fs::FindData> entries;
    size_t next = 0;
    std::vector<FileInfo> records;
    int64_t total = 0;
    size_t pathLength = 0;
  };
  std::vector<Level> levels;
  // The current folder's path as the caller names it, with a separator.
  std::string path = helpers::WithSeparator(folder);
  const auto begin = [&](Level level) {
    level.base = pack.Seek(0, 1);
    if (level.base < 0 || level.base > kMaxInt32) return false;
    // The open folder's own listing (the names, in the order NTFS gives them).
    level.entries = fs::FindFiles(DescriptorPath(walk.fd()) + "/*.*");
    // A folder that cannot be listed must not pass as an empty one.
    if (level.entries.empty() && fs::LastError() != fs::kErrorFileNotFound) return false;
    levels.push_back(std::move(level));
    return true;
  };
  // The record of a member whose data began at start and ends here.
  const auto add = [&](Level& level, std::string name, uint8_t flag, int64_t start) {
    const int64_t end = pack.Seek(0, 1);
    if (start < 0 || end < start || end > kMaxInt32) return false;
    FileInfo info;
    info.name = std::move(name);
    info.flag = flag;
    info.size = static_cast<int32_t>(end - start);
    info.offset = static_cast<int32_t>(level.total);
    level.total += info.size;
    level.records.push_back(std::move(info));
    return true;
  };
  if (!begin({})) return false;
  for (;;) {
    Level& level = levels.back();
    if (level.next == level.entries.size()) {
      if (!WriteBlockTable(level.records, pack, static_cast<int32_t>(level.base))) return false;
      if (levels.size() == 1) return true;
      // Packed whole: the folder becomes a member of the one above.
      fs::SetOpenFileAttributes(walk.fd(), fs::kAttrNormal);
      if (deleteSources_ == 1) packed_.emplace_back(path.substr(0, path.size() - 1), true);
      Level done = std::move(level);
      levels.pop_back();
      path.resize(done.pathLength);
      if (!walk.Leave() || !add(levels.back(), std::move(done.name), kFolderFlag, done.base)) return false;
      continue;
    }
    const std::string name = level.entries[level.next++].name;
    // Dot names are never packed (".", ".." and hidden entries alike).
    if (name.empty() || name[0] == '.') continue;
    if (HasForbiddenCharacter(name)) continue;
    auto onDisk = platform::text::GbkToUtf8(name);
    if (!onDisk) continue;
    const int64_t start = pack.Seek(0, 1);
    Member member = OpenMember(walk.fd(), *onDisk);
    if (member.kind == Member::kSkip) continue;
    if (member.kind == Member::kFailed) return false;
    if (member.kind == Member::kFolder) {
      Level inner;
      inner.name = name;
      inner.pathLength = path.size();
      path += name;
      path += '\\';
      if (!walk.Enter(member.fd) || !begin(std::move(inner))) return false;
      continue;
    }
    if (SameFileAsPack(member.fd, pack)) {
      ::close(member.fd);
      continue;
    }
    const bool ok = CopyOpenMember(member.fd, path + name, pack);
    ::close(member.fd);
    if (!ok || !add(level, name, kFileFlag, start)) return false;
  }
}

bool CFileListArchive::CopyMember(std::string_view path, fs::File& pack) {
  if (!fs::Exists(path) || fs::IsDirectory(path)) return false;
  // A FIFO never waits for a writer: it is then refused as no regular file.
  int fd = OpenNamed(path, O_NONBLOCK);
  if (fd < 0) return false;
  bool ok = CopyOpenMember(fd, path, pack);
  ::close(fd);
  return ok;
}

bool CFileListArchive::CopyOpenMember(int fd, std::string_view path, fs::File& pack) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // Opened again through the descriptor (the same file, never a path
  // lookup), so that other opens' share modes hold as for any open.
  fs::File source;
  if (!source.Open(DescriptorPath(fd), fs::kAccessRead, fs::kShareRead | fs::kShareWrite, fs::kOpenExisting))
    return false;
  int64_t length = source.Size();
  if (length < 0) return false;
  char buffer[kPiece];
  for (int64_t copied = 0; copied < length;) {
    int64_t n = source.Read(buffer, static_cast<uint64_t>(std::min<int64_t>(kPiece, length - copied)));
    if (n < 0) return false;
    if (n == 0) break;
    if (!WriteAll(pack, buffer, static_cast<size_t>(n))) return false;
    copied += n;
  }
  source.Close();
  // Refused for a file with a second name: its bytes are packed, and the
  // shared file keeps its mode and attributes.
  fs::SetOpenFileAttributes(fd, fs::kAttrNormal);
  if (deleteSources_ == 1) packed_.emplace_back(std::string(path), false);
  return true;
}

bool CFileListArchive::WriteBlockTable(const std::vector<FileInfo>& records, fs::File& pack, int32_t base) {
  std::string table;
  for (const auto& record : records) {
    std::string_view name = helpers::LastComponent(record.name);
    if (name.size() >= static_cast<size_t>(kMaxNameLength)) return false;  // no reader would take it
    PutInt32(table, record.offset);
    PutInt32(table, record.size);
    table += static_cast<char>(record.flag);
    table.append(name);
    PutInt32(table, static_cast<int32_t>(name.size()));
  }
  PutInt32(table, base);
  PutInt32(table, static_cast<int32_t>(records.size()));
  int64_t pos = pack.Seek(0, 1);
  if (pos < 0 || pos + static_cast<int64_t>(table.size()) > kMaxInt32) return false;
  return WriteAll(pack, table.data(), table.size());
}

void CFileListArchive::DeletePackedSources() {
  for (const auto& [path, folder] : packed_) {
    if (folder)
      fs::RemoveDirectory(path);
    else
      fs::DeleteFile(path);
  }
  packed_.clear();
}

// --- Reading -----------------------------------------------------------------

bool CFileListArchive::ReadTable(std::vector<FileInfo>& records) {
  fs::File pack;
  if (!pack.Open(packPath_, fs::kAccessRead, fs::kShareRead, fs::kOpenExisting)) return false;
  int64_t end = pack.Seek(0, 2);
  int32_t markerLength = 0;
  if (end < 4 || !ReadInt32At(pack, end - 4, markerLength)) return false;
  if (markerLength != static_cast<int32_t>(kPackMarker.size())) return false;
  int64_t markerStart = end - 4 - markerLength;
  char marker[32];
  if (!ReadAt(pack, markerStart, marker, kPackMarker.size())) return false;
  if (std::string_view(marker, kPackMarker.size()) != kPackMarker) return false;
  std::vector<FileInfo> top;
  int32_t base = 0;
  if (!ReadBlock(pack, 0, markerStart, top, base)) return false;
  for (auto& record : top) record.offset += base;
  records.insert(records.end(), top.begin(), top.end());
  return true;
}

bool CFileListArchive::ReadBlock(fs::File& pack, int64_t floor, int64_t blockEnd, std::vector<FileInfo>& records,
                                 int32_t& base) {
  int32_t count = 0;
  if (blockEnd - 8 < floor || !ReadInt32At(pack, blockEnd - 4, count) || !ReadInt32At(pack, blockEnd - 8, base))
    return false;
  int64_t pos = blockEnd - 8;
  if (count < 0 || base < floor || base > pos) return false;
  if (count > (pos - base) / kRecordFixed) return false;
  std::vector<FileInfo> block;
  block.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    int32_t nameLength = 0;
    pos -= 4;
    if (pos < base || !ReadInt32At(pack, pos, nameLength)) return false;
    if (nameLength < 0 || nameLength >= kMaxNameLength) return false;
    pos -= nameLength + 9;
    if (pos < base) return false;
    unsigned char fixed[9];
    char name[kMaxNameLength];
    if (!ReadAt(pack, pos, fixed, 9) || !ReadAt(pack, pos + 9, name, static_cast<size_t>(nameLength))) return false;
    FileInfo info;
    info.offset = GetInt32(fixed);
    info.size = GetInt32(fixed + 4);
    info.flag = fixed[8];
    info.name.assign(name, static_cast<size_t>(nameLength));
    if (!IsSafeMemberName(info.name)) return false;
    block.push_back(std::move(info));
  }
  // Every member's data lies in the block, before its records.
  for (const auto& info : block) {
    int64_t end = base + static_cast<int64_t>(info.offset) + info.size;
    if (info.offset < 0 || info.size < 0 || end > pos || end > kMaxInt32) return false;
  }
  records.insert(records.end(), block.begin(), block.end());
  return true;
}

// --- Unpacking -----------------------------------------------------------------

bool CFileListArchive::ExtractAll(const std::vector<FileInfo>& records, std::string_view destination) {
  if (packPath_.empty() || !fs::Exists(packPath_)) return false;
  destination_ = destination;
  fs::CreateDirectories(destination);
  if (!fs::IsDirectory(destination)) return false;
  fs::File pack;
  if (!pack.Open(packPath_, fs::kAccessRead, fs::kShareRead, fs::kOpenExisting)) return false;
  if (!records.empty() && records.front().IsFolder() && rules_.checkTopName &&
      platform::text::UpperAscii(records.front().name) != platform::text::UpperAscii(expectedTopName_))
    return false;
  return ExtractRecords(records, destination, pack);
}

bool CFileListArchive::ExtractRecords(const std::vector<FileInfo>& records, std::string_view destination,
                                      fs::File& pack) {
  // Folders are made and entered by descriptors with a stack of their own,
  // so that neither the nesting of the pack's blocks nor the length of the
  // paths bounds what is unpacked. Each block's data lies within its
  // folder's record in the block above, so a pack nests no deeper than its
  // length allows.
  // Below a drive the destination is reached as every open reaches it,
  // never through a link a candidate made.
  const int top = fs::OpenFolder(destination);
  if (top < 0) return false;
  fs::FolderWalk walk(top);
  ::close(top);
  if (!walk.ok()) return false;
  // A block's records still to unpack, and whether its folder was entered
  // (the first folder's contents may land in the folder above).
  struct Level {
    std::vector<FileInfo> records;
    size_t next = 0;
    bool entered = false;
  };
  std::vector<Level> levels;
  levels.push_back({records, 0, false});
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next == level.records.size()) {
      const bool entered = level.entered;
      levels.pop_back();
      if (entered && !walk.Leave()) return false;
      continue;
    }
    const FileInfo record = level.records[level.next++];
    // The current folder under a name of its own, however deep it lies.
    const std::string here = DescriptorPath(walk.fd());
    if (!record.IsFolder()) {
      if (!ExtractFile(record, walk.fd(), pack)) return false;
      continue;
    }
    if (!IsSafeMemberName(record.name)) return false;
    Level inner;
    int32_t base = 0;
    if (!ReadBlock(pack, record.offset, static_cast<int64_t>(record.offset) + record.size, inner.records, base))
      return false;
    for (auto& info : inner.records) info.offset += base;
    if (rules_.mergeFirstFolder && firstFolderPending_) {
      firstFolderPending_ = false;
    } else {
      const std::string target = helpers::WithSeparator(here) + record.name;
      fs::CreateDirectory(target);
      // The name on disk: an existing folder is matched as Windows would.
      const auto native = fs::ToNative(target);
      if (!native || !fs::IsDirectory(target) || !walk.Enter(native->filename().c_str())) return false;
      inner.entered = true;
    }
    levels.push_back(std::move(inner));
  }
  return true;
}

bool CFileListArchive::ExtractFile(const FileInfo& record, int folder, fs::File& pack) {
  if (folder < 0 || record.IsFolder() || !IsSafeMemberName(record.name)) return false;
  // The name on disk: an existing file is matched as Windows would.
  const auto native = fs::ToNative(helpers::WithSeparator(DescriptorPath(folder)) + record.name);
  if (!native) return rules_.skipUncreatable;
  // Opened in the open folder itself: a link at the member's name is
  // replaced by the member, and a file with a second name gets a file of
  // its own, so that nothing outside the folder is ever written.
  fs::File out;
  if (!out.OpenAt(folder, native->filename().c_str(), fs::kAccessWrite, fs::kShareNone, fs::kCreateAlways))
    return rules_.skipUncreatable;
  if (record.offset < 0 || pack.Seek(record.offset, 0) != record.offset) return false;
  char buffer[kPiece];
  for (int64_t left = record.size; left > 0;) {
    int64_t n = pack.Read(buffer, static_cast<uint64_t>(std::min<int64_t>(kPiece, left)));
    if (n <= 0) return false;
    if (!WriteAll(out, buffer, static_cast<size_t>(n))) return false;
    left -= n;
  }
  return true;
}

}  // namespace squale
