/*
 * Everything here rests on LastSeparator, which scans the GBK text from the left because a byte
 * met from the right could be the second half of a character. The string_view results are slices
 * of the caller's text and live no longer than it.
 */
#include "platform/fs/path_text.h"

namespace platform::fs {

size_t LastSeparator(std::string_view path) {
  size_t last = std::string_view::npos;
  ForEachSeparator(path, [&](size_t i) { last = i; });
  return last;
}

bool EndsWithSeparator(std::string_view path) {
  return !path.empty() && LastSeparator(path) == path.size() - 1;
}

std::string WithSeparator(std::string_view path) {
  std::string s(path);
  if (!s.empty() && !EndsWithSeparator(s)) s += '\\';
  return s;
}

std::string JoinPath(std::string_view folder, std::string_view name) { return WithSeparator(folder).append(name); }

std::string_view WithoutSeparator(std::string_view path) {
  while (path.size() > 1 && EndsWithSeparator(path)) path.remove_suffix(1);
  return path;
}

std::string_view LastComponent(std::string_view path) {
  path = WithoutSeparator(path);
  size_t last = LastSeparator(path);
  return last == std::string_view::npos ? path : path.substr(last + 1);
}

std::string_view ParentFolder(std::string_view path) {
  path = WithoutSeparator(path);
  size_t cut = LastSeparator(path);
  if (cut == std::string_view::npos) return {};
  // For "D:\a.txt" cut is 2 and three bytes stay, since a bare "D:" would mean that drive's
  // current directory.
  bool root = cut == 0 || (cut == 2 && path[1] == ':');
  return path.substr(0, root ? cut + 1 : cut);
}

}  // namespace platform::fs
