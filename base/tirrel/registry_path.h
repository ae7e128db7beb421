// Separator search in key and path texts: the position of the last "\" of
// a GBK key path, and the folder part of a file path (where "/" separates
// too), where a trail byte 0x5C of a double-byte character is not a
// separator. Internal to Tirrel.
#pragma once

#include <string>
#include <string_view>

namespace tirrel {

// Key paths: only "\" separates. std::string::npos when there is none.
size_t LastKeySeparator(std::string_view path);
// The folder part of a file path or pattern ("C:\a\*.*" gives "C:\a"); ""
// when the text has no separator.
std::string FolderOfPath(std::string_view path);

}  // namespace tirrel
