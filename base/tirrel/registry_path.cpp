#include "base/tirrel/registry_path.h"

#include "platform/text/text.h"

namespace tirrel {
namespace {

size_t LastOf(std::string_view path, bool slashToo) {
  size_t last = std::string::npos;
  for (size_t i = 0; i < path.size(); ++i) {
    if (platform::text::IsLeadByte(static_cast<unsigned char>(path[i])) && i + 1 < path.size()) {
      ++i;
      continue;
    }
    if (path[i] == '\\' || (slashToo && path[i] == '/')) last = i;
  }
  return last;
}

}  // namespace

size_t LastKeySeparator(std::string_view path) { return LastOf(path, false); }
size_t LastPathSeparator(std::string_view path) { return LastOf(path, true); }

std::string FolderOfPath(std::string_view path) {
  size_t last = LastPathSeparator(path);
  if (last == std::string::npos) return {};
  // "\x" and "/x" keep their root separator.
  return std::string(path.substr(0, last == 0 ? 1 : last));
}

}  // namespace tirrel
