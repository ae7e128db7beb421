#include "graders/office/hestlor/file_crc32.h"

#include <cstdio>

#include "base/tirrel/crc32.h"
#include "platform/fs/fs.h"

namespace hestlor {

std::string CFileCrc32::GetFileCrc(const char* path) {
  if (path == nullptr) return kFailureText;
  namespace fs = platform::fs;
  fs::File file;
  if (!file.Open(path, fs::kAccessRead, fs::kShareRead | fs::kShareWrite, fs::kOpenExisting)) return kFailureText;
  // Piece by piece: the file is never held in memory, and one past the
  // whole-file limit is refused as every other whole-file read refuses it.
  CQbxCRC32 crc;
  uint32_t running = 0xFFFFFFFFu;
  const bool read = file.ReadPieces([&](std::string_view piece) {
    running = crc.GetMemCRC(piece.data(), static_cast<int>(piece.size()), running);
    return true;
  });
  if (!read) return kFailureText;
  char text[16];
  std::snprintf(text, sizeof text, "%X", ~running);
  return text;
}

}  // namespace hestlor
