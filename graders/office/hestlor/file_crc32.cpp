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
  const int64_t size = file.Size();
  if (size < 0 || size > 0x7FFFFFFF) return kFailureText;
  std::string data(static_cast<size_t>(size), '\0');
  if (size > 0 && file.Read(data.data(), static_cast<uint64_t>(size)) != size) return kFailureText;
  file.Close();
  CQbxCRC32 crc;
  const uint32_t value = ~crc.GetMemCRC(data.data(), static_cast<int>(data.size()), 0xFFFFFFFFu);
  char text[16];
  std::snprintf(text, sizeof text, "%X", value);
  return text;
}

}  // namespace hestlor
