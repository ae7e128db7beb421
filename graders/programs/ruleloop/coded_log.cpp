/*
 * Decodes a log held in memory or on disk.
 */
#include "graders/programs/ruleloop/coded_log.h"

#include "foundation/text/swap_nibbles.h"
#include "platform/fs/fs.h"

namespace ruleloop {

std::string DecodeLogBytes(std::string_view bytes) {
  // Without a zero byte, find gives npos and substr keeps the whole input.
  return foundation::SwapNibbles(bytes.substr(0, bytes.find('\0')));
}

bool ReadCodedLog(std::string_view path, std::string& text) {
  if (path.empty() || platform::fs::IsDirectory(path)) return false;
  std::string bytes;
  if (!platform::fs::ReadWholeFile(path, bytes)) return false;
  // Assigned only after a successful read, so failures leave the caller's text alone.
  text = DecodeLogBytes(bytes);
  return true;
}

}  // namespace ruleloop
