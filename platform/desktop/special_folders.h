// The special folders of the person at this desktop, as Windows programs
// find them: the values of the "Shell Folders" key (shell_folders.h) point
// at real folders that the person reaches in the file manager.
//
// "Desktop" is the desktop folder the file manager shows (the XDG desktop
// folder: XDG_DESKTOP_DIR in $XDG_CONFIG_HOME/user-dirs.dirs, else
// $HOME/Desktop, as GLib and Qt read it). "Favorites" is "收藏夹", and the
// Start menu "「开始」菜单" with "程序" and "程序\启动" in it, all in $HOME,
// named as Windows names them; each of these four gets a GTK bookmark
// ($XDG_CONFIG_HOME/gtk-3.0/bookmarks), which file managers list in their
// side pane. The machine's "Common Desktop" and "Common Startup" are the
// same folders as the user's: the PC has one person, and Windows shows both
// on one desktop and in one Start menu.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform::desktop {

struct SpecialFolder {
  bool machine = false;             // HKEY_LOCAL_MACHINE, else HKEY_CURRENT_USER
  std::string valueName;            // "Desktop", "Common Startup", ...
  std::filesystem::path folder;     // native
};

// The XDG desktop folder; nullopt without a home ($HOME, else the password
// entry's).
std::optional<std::filesystem::path> UserDesktopFolder();

// The six folders in a fixed order; empty without a home.
std::vector<SpecialFolder> SpecialFolders();

// Makes the folders and their bookmarks, and writes each "Shell Folders"
// value that is missing or names no folder (a value naming a folder is
// kept, as a machine's own set-up left it). The registry code of the first
// failure, or 0; a folder that cannot be made leaves its value unwritten,
// which counts as a failure (5, access denied).
int32_t InstallSpecialFolders();

}  // namespace platform::desktop
