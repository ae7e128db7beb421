/*
 * LastKeySeparator scans forward by whole characters, since reading back from the end could
 * mistake a trail byte for a separator; FolderOfPath cuts where platform::fs finds the last one.
 */
#include "base/tirrel/registry_path.h"

#include "platform/fs/path_text.h"
#include "platform/text/gbk_scan.h"

namespace tirrel {

size_t LastKeySeparator(std::string_view path) {
  size_t last = std::string::npos;
  for (size_t i = 0; i < path.size(); i += platform::text::CharBytes(path, i)) {
    if (path[i] == '\\') last = i;
  }
  return last;
}

std::string FolderOfPath(std::string_view path) {
  size_t last = platform::fs::LastSeparator(path);
  if (last == std::string::npos) return {};
  // "\x" and "/x" keep their root separator.
  return std::string(path.substr(0, last == 0 ? 1 : last));
}

}  // namespace tirrel
