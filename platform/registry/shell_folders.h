// The user's and the machine's special folders as the shell records them
// (SHGetSpecialFolderPath): values of the key "Software\Microsoft\windows
// \CurrentVersion\Explorer\Shell Folders" in the registry store. A REG_SZ
// value is used as stored, a REG_EXPAND_SZ value with its %variables%
// expanded from the environment; any other type, a missing value or a key
// that cannot be opened give "".
#pragma once

#include <string>
#include <string_view>

#include "platform/registry/registry.h"

namespace platform::registry {

inline constexpr const char* kShellFoldersKey = "Software\\Microsoft\\windows\\CurrentVersion\\Explorer\\Shell Folders";

std::string ReadShellFolder(HKEY root, std::string_view valueName);

// ExpandEnvironmentStrings: every %NAME% whose variable is set is replaced
// by its value; unknown names and a lone "%" stay as written.
std::string ExpandEnvironmentText(std::string_view text);

}  // namespace platform::registry
