/*
 * Walks a folder tree and keeps a variable-length record for each entry it can store, next to
 * static helpers that resolve paths, create folders and read or set file times. A pattern is
 * expanded into entries, each entry becomes a temporary record named relative to a base, and its
 * bytes go into a linked list; reading one back first checks its size field against the block. The
 * path helpers build on GetFullPath, so relative paths depend on the current folder. Record and
 * time functions open files in a mode that creates missing ones, so even a query can write to
 * disk.
 */
#include "base/tirrel/qbx_directory_queue.h"

#include <cstring>
#include <optional>

#include "base/tirrel/qbx_memory.h"
#include "base/tirrel/tirrel_text.h"
#include "platform/fs/fs.h"
#include "platform/fs/path_text.h"
#include "platform/text/text.h"
#include "platform/ui/ui.h"

namespace fs = platform::fs;

namespace {

std::string WithSeparator(std::string path) {
  if (!platform::fs::EndsWithSeparator(path)) path += '\\';
  return path;
}

uint64_t FromFileTime(const CQbxDirectoryQueue::FILETIME& t) {
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  // High 1 and low 2 give 4294967298.
  return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

CQbxDirectoryQueue::FILETIME ToFileTime(uint64_t t) {
  // Filled by position, so this depends on FILETIME declaring the low half first.
  return {static_cast<uint32_t>(t & 0xFFFFFFFFu), static_cast<uint32_t>(t >> 32)};
}

// Opens the file the way the record and time members read it: shared, a
// missing file created empty. Folders are never opened as files.
bool OpenShared(const std::string& path, uint32_t access, fs::File& file) {
  if (CQbxDirectoryQueue::IsDirectory(path.c_str())) return false;
  return file.Open(path, access, fs::kShareRead | fs::kShareWrite, fs::kOpenAlways);
}

// The folder part of a pattern: the text before its last separator.
std::string FolderOf(const std::string& pattern) {
  // "C:\t\*.*" gives "C:\t" and "C:\t" gives "C:"; AppendAllFiles puts the separator back before
  // the entry name.
  size_t cut = fs::LastSeparator(pattern);
  return cut == std::string::npos ? std::string() : pattern.substr(0, cut);
}

bool StartsWithNoCase(const std::string& text, const std::string& head) {
  return text.size() >= head.size() && platform::text::EqualsNoCase(text.substr(0, head.size()), head);
}

}  // namespace

CQbxDirectoryQueue::CQbxDirectoryQueue() {}

CQbxDirectoryQueue::CQbxDirectoryQueue(const CQbxDirectoryQueue& other) : m_List(other.m_List) {}

CQbxDirectoryQueue::~CQbxDirectoryQueue() {}

CQbxDirectoryQueue& CQbxDirectoryQueue::operator=(const CQbxDirectoryQueue& other) {
  if (this != &other) m_List = other.m_List;
  return *this;
}

CQbxDirectoryQueue::SDirectoryItem* CQbxDirectoryQueue::AllocateItem(int nameLength) {
  if (nameLength < 0) nameLength = 0;
  // Name lengths above 2147483606 are refused, because adding 41 would overflow the int32 size.
  if (nameLength > 0x7FFFFFFF - kItemOverhead) return nullptr;
  const int32_t size = nameLength + kItemOverhead;
  // At least the declared struct, so every field lies inside the block.
  const size_t bytes = static_cast<size_t>(size) < sizeof(SDirectoryItem) ? sizeof(SDirectoryItem) : size;
  auto* item = static_cast<SDirectoryItem*>(tirrel::AllocateZeroedBlock(bytes));
  if (item) item->m_Size = size;
  return item;
}

bool CQbxDirectoryQueue::FreeItem(SDirectoryItem* item) {
  if (!item) return false;
  tirrel::FreeBlock(item);
  return true;
}

CQbxDirectoryQueue::SDirectoryItem* CQbxDirectoryQueue::FillItem(const char* path, const char* base) {
  const std::string baseFull = (base && *base) ? GetFullPath(base) : std::string();
  const std::string pathFull = GetFullPath(path);
  std::string name;
  // Both sides are already resolved, so "c:\data\." as base equals "C:\data" and the record gets
  // an empty name.
  if (platform::text::EqualsNoCase(pathFull, baseFull)) {
    name.clear();
  } else if (baseFull.empty()) {
    name = pathFull;
  } else {
    // The added separator keeps "C:\data2" from counting as inside "C:\data". With that base
    // "C:\data\a\b.txt" becomes "a\b.txt", while a path outside the base keeps its full form.
    const std::string head = WithSeparator(baseFull);
    name = StartsWithNoCase(pathFull, head) ? pathFull.substr(head.size()) : pathFull;
  }
  SDirectoryItem* item = AllocateItem(static_cast<int>(name.size()));
  if (!item) return nullptr;
  std::memcpy(item->m_Name, name.data(), name.size());
  // Read before OpenShared, which may create the file, so the attributes describe the path as it
  // was before this call.
  item->m_Attributes = fs::GetAttributes(pathFull);
  fs::File file;
  if (OpenShared(pathFull, fs::kAccessRead, file)) {
    fs::FileTimes times;
    if (fs::GetFileTimes(pathFull, times)) {
      item->m_CreationTime = ToFileTime(times.creation);
      item->m_LastAccessTime = ToFileTime(times.lastAccess);
      item->m_LastWriteTime = ToFileTime(times.lastWrite);
    }
    const int64_t size = file.Size();
    // Sizes from 2 GiB up to 0xFFFFFFFE are kept as their 32-bit pattern: 3000000000 is stored as
    // -1294967296, and GetTotalFileSize casts it back. Larger sizes share the -1 of a failed
    // query.
    item->m_FileSize = (size < 0 || size >= 0xFFFFFFFFll) ? -1 : static_cast<int32_t>(static_cast<uint32_t>(size));
  }
  return item;
}

bool CQbxDirectoryQueue::FindAllFiles(const char* pattern, const char* base) {
  m_List.Free();
  return AppendAllFiles(pattern, base);
}

bool CQbxDirectoryQueue::AppendAllFiles(const char* pattern, const char* base) {
  if (!pattern || !*pattern) return true;
  // Settled once and handed down the recursion, so names at every depth are relative to the same
  // base.
  const std::string rootBase = (base && *base) ? std::string(base) : GetRootDir(pattern);
  const std::string folder = FolderOf(pattern);
  for (const fs::FindData& entry : fs::FindFiles(pattern)) {
    // Following these two would lead the recursion back into the same folder or its parent without
    // end.
    if (entry.name == "." || entry.name == "..") continue;
    const std::string full = folder.empty() ? entry.name : folder + "\\" + entry.name;
    SDirectoryItem* record = FillItem(full.c_str(), rootBase.c_str());
    if (record) {
      CQbxSingleLinkQueueItem* item = m_List.AppendItem();
      // An item whose data could not be set is removed again, so the list keeps no empty entry.
      // The record is freed right after, so the item must hold its own copy of the bytes.
      if (item && !item->SetData(record, record->m_Size)) m_List.DeleteItem(item);
      FreeItem(record);
    }
    // Each folder is followed by its contents, depth first.
    if ((entry.attributes & fs::kAttrDirectory) != 0) AppendAllFiles((full + "\\*.*").c_str(), rootBase.c_str());
  }
  return true;
}

const CQbxDirectoryQueue::SDirectoryItem* CQbxDirectoryQueue::GetItem(int index) const {
  CQbxSingleLinkQueueItem* item = m_List.GetItem(index);
  if (!item) return nullptr;
  int32_t size = 0;
  const auto* record = static_cast<const SDirectoryItem*>(item->GetData(&size));
  // The block must hold at least the fixed 41 bytes and agree with the record's own size field;
  // otherwise callers get null, as for a bad index.
  if (!record || size < kItemOverhead || record->m_Size != size) return nullptr;
  return record;
}

int32_t CQbxDirectoryQueue::GetTotalFileSize() const {
  uint32_t total = 0;
  for (int i = 0;; ++i) {
    // The end is tested on the list itself, because the checked GetItem also returns null for a
    // malformed record in the middle.
    if (!m_List.GetItem(i)) break;
    const SDirectoryItem* record = GetItem(i);
    // Summed as unsigned, so a total beyond 32 bits wraps instead of being undefined.
    if (record && record->m_FileSize != -1) total += static_cast<uint32_t>(record->m_FileSize);
  }
  return static_cast<int32_t>(total);
}

std::string CQbxDirectoryQueue::Dump(bool show) const {
  const int count = m_List.GetCount();
  std::string text = tirrel::FormatText("Count=%d TotalFileSize=%d\r\n", count, GetTotalFileSize());
  for (int i = 0; i < count; ++i) {
    const SDirectoryItem* record = GetItem(i);
    if (record)
      text += tirrel::FormatText("%d:{Attr=%X,Size=%d,Name=%s}\r\n", i, record->m_Attributes, record->m_FileSize,
                                 record->m_Name);
    else
      text += tirrel::FormatText("%d:NULL", i);
  }
  if (show) platform::ui::MessageBox(text, "", platform::ui::MB_OK);
  return text;
}

std::string CQbxDirectoryQueue::GetRootDir(const char* path) {
  std::string full = GetFullPath(path);
  if (IsRootDir(full.c_str())) return full;
  std::string parent = GetParent(full.c_str());
  // Climbs one level per pass: "C:\a\b\c" goes through "C:\a\b" and "C:\a" to "C:\". The equality
  // test ends the loop when GetParent makes no more progress.
  while (!platform::text::EqualsNoCase(full, parent) && !IsRootDir(parent.c_str())) {
    full = parent;
    parent = GetParent(parent.c_str());
  }
  return parent;
}

std::string CQbxDirectoryQueue::GetFullPath(const char* path) {
  if (!path || !*path) return fs::CurrentDirectory();
  std::optional<std::string> full = fs::FullPath(path);
  return full ? *full : std::string(path);
}

std::string CQbxDirectoryQueue::GetParent(const char* path) {
  // Lets path resolution do the work: "C:\a\b" becomes "C:\a\b\.." and resolves to "C:\a". At a
  // root the ".." has nothing to remove, so the root comes back.
  return GetFullPath((WithSeparator(GetFullPath(path)) + "..").c_str());
}

bool CQbxDirectoryQueue::IsRootDir(const char* path) {
  if (!path) return false;
  // The path itself is not resolved first, so "C:\x\.." is not reported as a root although it
  // leads to one.
  return WithSeparator(path) == WithSeparator(GetParent(path));
}

bool CQbxDirectoryQueue::IsDirectory(const char* path) {
  if (!path || !*path) return false;
  const uint32_t attributes = fs::GetAttributes(path);
  return attributes != fs::kInvalidAttributes && (attributes & fs::kAttrDirectory) != 0;
}

bool CQbxDirectoryQueue::CreateDirectoryA(const char* path) {
  if (!path || !*path) return false;
  if (IsDirectory(path)) return true;
  const std::string full = GetFullPath(path);
  const std::string parent = GetParent(full.c_str());
  // A path that is its own parent and no folder is a drive that is not there.
  if (WithSeparator(parent) == WithSeparator(full)) return false;
  // Calls climb until an existing folder is met, then the levels are created on the way back. The
  // self-parent test above must come first, or a missing drive such as "Q:\" would recurse
  // forever.
  if (!CreateDirectoryA(parent.c_str())) return false;
  fs::CreateDirectory(full);
  // Success is judged by what is on disk, not by the create call, so a folder that appeared in the
  // meantime counts and a file of that name does not.
  return IsDirectory(full.c_str());
}

bool CQbxDirectoryQueue::MakeHomeDirectory(const char* path) {
  if (!path || !*path) return false;
  // The last component is taken as the file name even with a trailing separator: for "C:\h1\h2\"
  // only "C:\h1" is created.
  return CreateDirectoryA(GetParent(path).c_str());
}

std::string CQbxDirectoryQueue::MakeFileName(const char* name, const char* folder) {
  if (!name || !*name) return GetFullPath(folder);
  if (*name == '\\' || *name == '/') ++name;
  return GetFullPath((WithSeparator(GetFullPath(folder)) + name).c_str());
}

bool CQbxDirectoryQueue::GetFileTime(const char* path, FILETIME& creation, FILETIME& access, FILETIME& write) {
  if (!path || !*path) return false;
  fs::File file;
  // The open rejects folders and creates a missing file; the times are then read by path. The
  // outputs are written only after both steps succeed.
  if (!OpenShared(path, fs::kAccessRead, file)) return false;
  fs::FileTimes times;
  if (!fs::GetFileTimes(path, times)) return false;
  creation = ToFileTime(times.creation);
  access = ToFileTime(times.lastAccess);
  write = ToFileTime(times.lastWrite);
  return true;
}

bool CQbxDirectoryQueue::SetFileTime(const char* path, const FILETIME& creation, const FILETIME& access,
                                     const FILETIME& write) {
  if (!path || !*path) return false;
  fs::File file;
  if (!OpenShared(path, fs::kAccessWrite, file)) return false;
  fs::FileTimes times;
  times.creation = FromFileTime(creation);
  times.lastAccess = FromFileTime(access);
  times.lastWrite = FromFileTime(write);
  return fs::SetFileTimes(path, times);
}

bool CQbxDirectoryFunction::CreateDirectoryA(const char* path) { return CQbxDirectoryQueue::CreateDirectoryA(path); }
