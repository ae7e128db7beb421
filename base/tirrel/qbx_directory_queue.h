// CQbxDirectoryQueue: the entries (files and folders) of a tree as
// SDirectoryItem records, and the library's static path functions.
//
// SDirectoryItem is a record of variable length (every byte not written is
// zero), the same record as an entry of Tirrel's archive:
//   offset 0   int32     record size: name length + 41
//   offset 4   uint32    attributes (0xFFFFFFFF when they cannot be read)
//   offset 8   FILETIME  creation time
//   offset 16  FILETIME  last-access time
//   offset 24  FILETIME  last-write time
//   offset 32  int32     file size (0xFFFFFFFF when the size query fails)
//   offset 36  name, zero-terminated, relative to a base folder; 4 zero bytes
// Times and size stay zero for a folder. All values little-endian.
//
// Paths are Windows path texts (GBK) mapped to files by platform/fs. Path
// results are std::string; comparisons ignore letter case except where a
// member says "exact".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/tirrel/qbx_single_link_queue.h"
#include "base/tirrel/tirrel_export.h"

class TIRREL_API CQbxDirectoryQueue {
 public:
  // 100-nanosecond intervals since 1601-01-01 UTC, as two 32-bit halves.
  struct FILETIME {
    uint32_t dwLowDateTime;
    uint32_t dwHighDateTime;
  };

  struct SDirectoryItem {
    int32_t m_Size;
    uint32_t m_Attributes;
    FILETIME m_CreationTime;
    FILETIME m_LastAccessTime;
    FILETIME m_LastWriteTime;
    int32_t m_FileSize;
    char m_Name[1];  // name length + 5 bytes in the record
  };

  enum : int32_t { kItemOverhead = 41 };

  CQbxDirectoryQueue();  // empty list
  CQbxDirectoryQueue(const CQbxDirectoryQueue& other);
  ~CQbxDirectoryQueue();
  // Replaces the list by copies of the other's records.
  CQbxDirectoryQueue& operator=(const CQbxDirectoryQueue& other);

  // A zeroed record for a name of that length (negative counts as 0) with
  // its size field set; null when memory is short.
  static SDirectoryItem* AllocateItem(int nameLength);
  static bool FreeItem(SDirectoryItem* item);  // false for null
  // The record of a path, named relative to base (null or "" for none);
  // the caller frees it with FreeItem. A missing file is created empty.
  static SDirectoryItem* FillItem(const char* path, const char* base);

  // Empties the list, then AppendAllFiles.
  bool FindAllFiles(const char* pattern, const char* base);
  // Appends the records of the entries matching the pattern (a file, a
  // folder, or a folder with wildcards such as "\*.*"), each folder before
  // its contents, depth first, entries sorted as NTFS lists them. Without a
  // base, names are relative to the pattern's drive root. True.
  bool AppendAllFiles(const char* pattern, const char* base);
  const SDirectoryItem* GetItem(int index) const;  // null out of range
  // Sum of the file sizes, records with size 0xFFFFFFFF left out.
  int32_t GetTotalFileSize() const;
  // "Count=%d TotalFileSize=%d\r\n" then "%d:{Attr=%X,Size=%d,Name=%s}\r\n"
  // per record; message box when show is true.
  std::string Dump(bool show) const;
  // The drive root of the path.
  static std::string GetRootDir(const char* path);

  // The absolute form: "." and ".." removed, relative paths taken against
  // the current folder; "" gives the current folder; a path that cannot be
  // resolved comes back unchanged.
  static std::string GetFullPath(const char* path);
  // The full path's parent; the parent of a drive root is the root.
  static std::string GetParent(const char* path);
  // The path (with "\" appended when missing) equals (exact) its parent.
  static bool IsRootDir(const char* path);
  static bool IsDirectory(const char* path);
  // Creates every missing level; true when the path is a folder afterwards.
  static bool CreateDirectoryA(const char* path);
  // Creates the folder that is to hold the file path.
  static bool MakeHomeDirectory(const char* path);
  // The full path of name (one leading "\" dropped) inside folder; an empty
  // name gives the folder's full path.
  static std::string MakeFileName(const char* name, const char* folder);
  // The three times of a file (a missing file is created empty).
  static bool GetFileTime(const char* path, FILETIME& creation, FILETIME& access, FILETIME& write);
  // Sets the three times of a file; false for a folder.
  static bool SetFileTime(const char* path, const FILETIME& creation, const FILETIME& access,
                          const FILETIME& write);

 private:
  CQbxSingleLinkQueue m_List;  // each item's block holds one whole record
};

static_assert(offsetof(CQbxDirectoryQueue::SDirectoryItem, m_Attributes) == 4);
static_assert(offsetof(CQbxDirectoryQueue::SDirectoryItem, m_CreationTime) == 8);
static_assert(offsetof(CQbxDirectoryQueue::SDirectoryItem, m_LastAccessTime) == 16);
static_assert(offsetof(CQbxDirectoryQueue::SDirectoryItem, m_LastWriteTime) == 24);
static_assert(offsetof(CQbxDirectoryQueue::SDirectoryItem, m_FileSize) == 32);
static_assert(offsetof(CQbxDirectoryQueue::SDirectoryItem, m_Name) == 36);

// Shorthand for importers that name the record without its class.
using SDirectoryItem = CQbxDirectoryQueue::SDirectoryItem;

class TIRREL_API CQbxDirectoryFunction {
 public:
  CQbxDirectoryFunction() {}
  ~CQbxDirectoryFunction() {}
  CQbxDirectoryFunction& operator=(const CQbxDirectoryFunction&) { return *this; }

  static bool CreateDirectoryA(const char* path);  // CQbxDirectoryQueue's
};
