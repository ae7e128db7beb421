// CQbxCompress: packs a file or a folder tree into an archive and unpacks it
// into a folder, restoring names, attributes and file times. The archive
// may start at any offset S of a larger file (all words little-endian
// int32):
//   S            entry count N
//   S + 4        N words: the file position of each entry's record, -1 for
//                an entry that could not be stored
//   S + 4 + 4N   end position, just after the last stored entry
//   S + 8 + 4N   the entries: an SDirectoryItem record (name relative to
//                the base folder given when packing), for a file followed
//                by its LZHUF block (see lzhuf_codec.h)
// A failed entry does not stop the others; the result is true when every
// entry was stored or restored. Unpacking refuses member names that would
// leave the target folder ("..", absolute names, drive letters) and
// records that are damaged, so nothing is written outside the target.
// The forms with a caption run inside a modal progress window
// (platform::ui::RunModal).
#pragma once

#include <cstdint>

#include "base/tirrel/tirrel_export.h"

class CQbxCtrlVC;

class TIRREL_API CQbxCompress {
 public:
  CQbxCompress() {}
  ~CQbxCompress() {}
  CQbxCompress& operator=(const CQbxCompress&) { return *this; }

  // Packs source (a file, a folder with everything below it, or a folder
  // with wildcards: its contents) with names relative to base.
  static bool HLCompress(const char* archive, const char* source, const char* base, int32_t offset);
  // The same in the progress window; null shows "正在压缩文件或目录....".
  static bool HLCompress(const char* archive, const char* source, const char* base, int32_t offset,
                         const char* caption);
  static bool HLUnCompress(const char* archive, const char* target, int32_t offset);
  // The same in the progress window; null shows "正在解压文件或目录....".
  static bool HLUnCompress(const char* archive, const char* target, int32_t offset, const char* caption);

  // True when the member name stays inside the folder it is unpacked to.
  static bool IsSafeMemberName(const char* name);

 protected:
  // With a caption in the progress window, with null directly.
  static bool MainHLCompress(const char* archive, const char* source, const char* base, int32_t offset,
                             const char* caption);
  static bool MainHLUnCompress(const char* archive, const char* target, int32_t offset, const char* caption);

 private:
  static bool Pack(const char* archive, const char* source, const char* base, int32_t offset,
                   CQbxCtrlVC* progress);
  static bool Unpack(const char* archive, const char* target, int32_t offset, CQbxCtrlVC* progress);
};
