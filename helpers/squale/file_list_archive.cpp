#include "helpers/squale/file_list_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "helpers/squale/path_text.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"

namespace squale {

namespace fs = platform::fs;

namespace {

constexpr size_t kPiece = 1024;  // copy buffer, on the stack
constexpr int64_t kRecordFixed = 4 + 4 + 1 + 4;
// Deeper trees than this are refused: a crafted pack could otherwise nest
// blocks until the stack runs out, and a folder link loop never ends.
constexpr int kMaxDepth = 256;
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

class DepthGuard {
 public:
  explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
  ~DepthGuard() { --depth_; }
  bool tooDeep() const { return depth_ > kMaxDepth; }

 private:
  int& depth_;
};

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
  DepthGuard guard(depth_);
  if (guard.tooDeep()) return false;
  int64_t base = pack.Seek(0, 1);
  if (base < 0 || base > kMaxInt32) return false;
  std::string prefix = helpers::WithSeparator(folder);
  std::vector<FileInfo> records;
  int64_t total = 0;
  // The open folder's own listing (the names, in the order NTFS gives them).
  auto entries = fs::FindFiles(DescriptorPath(dir) + "/*.*");
  // A folder that cannot be listed must not pass as an empty one.
  if (entries.empty() && fs::LastError() != fs::kErrorFileNotFound) return false;
  for (const auto& entry : entries) {
    // Dot names are never packed (".", ".." and hidden entries alike).
    if (entry.name.empty() || entry.name[0] == '.') continue;
    if (HasForbiddenCharacter(entry.name)) continue;
    auto onDisk = platform::text::GbkToUtf8(entry.name);
    if (!onDisk) continue;
    std::string full = prefix + entry.name;
    int64_t start = pack.Seek(0, 1);
    FileInfo info;
    info.name = full;
    Member member = OpenMember(dir, *onDisk);
    if (member.kind == Member::kSkip) continue;
    if (member.kind == Member::kFailed) return false;
    bool ok;
    if (member.kind == Member::kFolder) {
      ok = PackFolderAt(member.fd, full, pack);
      if (ok) fs::SetOpenFileAttributes(member.fd, fs::kAttrNormal);
      if (ok && deleteSources_ == 1) packed_.emplace_back(full, true);
      info.flag = kFolderFlag;
    } else if (SameFileAsPack(member.fd, pack)) {
      ::close(member.fd);
      continue;
    } else {
      ok = CopyOpenMember(member.fd, full, pack);
      info.flag = kFileFlag;
    }
    ::close(member.fd);
    if (!ok) return false;
    int64_t end = pack.Seek(0, 1);
    if (start < 0 || end < start || end > kMaxInt32) return false;
    info.size = static_cast<int32_t>(end - start);
    info.offset = static_cast<int32_t>(total);
    total += info.size;
    records.push_back(std::move(info));
  }
  return WriteBlockTable(records, pack, static_cast<int32_t>(base));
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
  for (const auto& record : records) {
    bool ok = record.IsFolder() ? ExtractFolder(record, destination, pack) : ExtractFile(record, destination, pack);
    if (!ok) return false;
  }
  return true;
}

bool CFileListArchive::ExtractFolder(const FileInfo& record, std::string_view destination, fs::File& pack) {
  DepthGuard guard(depth_);
  if (guard.tooDeep() || !record.IsFolder() || !IsSafeMemberName(record.name)) return false;
  std::string target;
  if (rules_.mergeFirstFolder && firstFolderPending_) {
    target = destination;
    firstFolderPending_ = false;
  } else {
    target = helpers::WithSeparator(destination) + record.name;
  }
  fs::CreateDirectory(target);
  if (!fs::IsDirectory(target)) return false;
  std::vector<FileInfo> nested;
  int32_t base = 0;
  if (!ReadBlock(pack, record.offset, static_cast<int64_t>(record.offset) + record.size, nested, base)) return false;
  for (auto& info : nested) info.offset += base;
  return ExtractRecords(nested, target, pack);
}

bool CFileListArchive::ExtractFile(const FileInfo& record, std::string_view destination, fs::File& pack) {
  if (destination.empty() || record.IsFolder() || !IsSafeMemberName(record.name)) return false;
  std::string path = helpers::WithSeparator(destination) + record.name;
  fs::File out;
  if (!out.Open(path, fs::kAccessWrite, fs::kShareNone, fs::kCreateAlways)) return rules_.skipUncreatable;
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
