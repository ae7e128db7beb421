// The "创建快捷方式" action's work: a Windows shortcut (a shell link file
// as the Windows shell writes it) named as the person typed the name, in a
// folder, pointing at the picked file or folder. "Y" gives "Y.LNK" (a typed
// ".lnk" is not doubled); a name with a character Windows refuses in file
// names, an empty one, or one already taken in the folder (by anything, a
// link too) is refused and nothing is written. The places offered: the
// target's own folder, the desktop and the Start menu's folders as the
// registry's shell folders name them (the desktop falls back to the
// desktop folder the file manager shows when the registry has none; a
// Start menu folder the registry does not name is not offered).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fileactions {

struct Place {
  std::string label;             // UTF-8, as the dialog offers it
  std::filesystem::path folder;  // native
};

// The places for a target, its own folder first.
std::vector<Place> ShortcutPlaces(const std::filesystem::path& target);

// The shortcut's native path, or nullopt with *why (UTF-8) set.
std::optional<std::filesystem::path> MakeShortcut(const std::filesystem::path& folder, const std::string& typedName,
                                                  const std::filesystem::path& target, std::string* why);

}  // namespace fileactions
