// Path texts as the system writes them: GBK byte strings in which "\" and
// "/" separate components ("D:\KS\0001\a.doc", "/tmp/x"). Every scan is
// GBK-aware: the second byte of a double-byte character may be 0x5C and is
// never a separator. These work on the text only and touch no file (see
// SplitPath in fs.h for the components of a path).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/text/gbk_scan.h"

namespace platform::fs {

inline bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Calls f(i) for the index i of every separator that is a character of its
// own, from the left.
template <typename F>
void ForEachSeparator(std::string_view path, F f) {
  for (size_t i = 0; i < path.size(); i += text::CharBytes(path, i)) {
    if (text::CharBytes(path, i) == 1 && IsSeparator(path[i])) f(i);
  }
}

// Index of the last separator; npos when there is none.
size_t LastSeparator(std::string_view path);

// The last character of the text is a separator.
bool EndsWithSeparator(std::string_view path);

// The text with one "\" at its end, unless it already ends with a
// separator; an empty text stays empty.
std::string WithSeparator(std::string_view path);

// folder and name joined by one "\" (none added when folder already ends
// with a separator); name alone when folder is empty.
std::string JoinPath(std::string_view folder, std::string_view name);

// The text without separators at its end; a text of one separator ("\")
// stays as it is.
std::string_view WithoutSeparator(std::string_view path);

// The last component: "a.txt" of "D:\x\a.txt", "x" of "D:\x\"; the whole
// text when it has no separator.
std::string_view LastComponent(std::string_view path);

// Everything before the last component's separator: "D:\x" of
// "D:\x\a.txt", the root "D:\" of "D:\a.txt" and "\" of "\a.txt"; empty
// when there is no separator.
std::string_view ParentFolder(std::string_view path);

}  // namespace platform::fs
