// Path texts as the helper libraries join and split them: GBK byte strings
// in which "\" and "/" separate components. Scans are GBK-aware: the second
// byte of a double-byte character may be 0x5C and is never a separator.
#pragma once

#include <string>
#include <string_view>

#include "platform/text/text.h"

namespace helpers {

inline bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Index of every separator that is a character of its own, via a callback.
template <typename F>
void ForEachSeparator(std::string_view path, F f) {
  for (size_t i = 0; i < path.size(); ++i) {
    if (platform::text::IsLeadByte(static_cast<unsigned char>(path[i])) && i + 1 < path.size()) {
      ++i;
      continue;
    }
    if (IsSeparator(path[i])) f(i);
  }
}

inline bool EndsWithSeparator(std::string_view path) {
  bool last = false;
  ForEachSeparator(path, [&](size_t i) { last = i + 1 == path.size(); });
  return last;
}

// The text with one "\" at its end; an empty text stays empty.
inline std::string WithSeparator(std::string_view path) {
  std::string s(path);
  if (!s.empty() && !EndsWithSeparator(s)) s += '\\';
  return s;
}

// The text without separators at its end (a root "\" stays as it is).
inline std::string_view WithoutSeparator(std::string_view path) {
  while (path.size() > 1 && EndsWithSeparator(path)) path.remove_suffix(1);
  return path;
}

// The last component ("a.txt" of "D:\x\a.txt", "x" of "D:\x\"); the whole
// text when it has no separator.
inline std::string_view LastComponent(std::string_view path) {
  path = WithoutSeparator(path);
  size_t start = 0;
  ForEachSeparator(path, [&](size_t i) { start = i + 1; });
  return path.substr(start);
}

// Everything before the last component's separator ("D:\x" of "D:\x\a.txt",
// the root "D:\" of "D:\a.txt"); empty when there is no separator.
inline std::string_view ParentFolder(std::string_view path) {
  path = WithoutSeparator(path);
  size_t cut = std::string_view::npos;
  ForEachSeparator(path, [&](size_t i) { cut = i; });
  if (cut == std::string_view::npos) return {};
  bool root = cut == 0 || (cut == 2 && path[1] == ':');
  return path.substr(0, root ? cut + 1 : cut);
}

}  // namespace helpers
