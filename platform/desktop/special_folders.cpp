/*
 * Works out where the desktop, favorites and Start menu folders lie, makes them, and records them
 * in the registry and in the GTK bookmark file. InstallSpecialFolders drives it with the list from
 * SpecialFolders, whose desktop comes from UserDesktopFolder: the entry DesktopEntry finds in
 * user-dirs.dirs, else a folder under the home. Each folder is made before its registry value is
 * written, and the bookmarks come last. A failure at one folder does not stop the others; without
 * a home nothing is made.
 */
#include "platform/desktop/special_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "platform/desktop/office_profile.h"
#include "platform/fs/fs.h"
#include "platform/registry/shell_folders.h"

namespace platform::desktop {

namespace fsys = std::filesystem;
namespace reg = platform::registry;

namespace {

// A relative or empty HOME is passed over for the password entry. The returned path holds its own
// copy, so it does not depend on the environment or on getpwuid's static buffer.
std::optional<fsys::path> Home() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return fsys::path(home);
  if (passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr && pw->pw_dir[0] == '/')
    return fsys::path(pw->pw_dir);
  return std::nullopt;
}

fsys::path ConfigHome(const fsys::path& home) {
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/')
    return fsys::path(config);
  return home / ".config";
}

// nullopt means the read failed, an empty string that the file is empty; AddBookmarks depends on
// the difference.
std::optional<std::string> ReadText(const fsys::path& file) {
  std::string data;
  if (!platform::fs::ReadWholeFile(platform::fs::FromNative(file), data)) return std::nullopt;
  return data;
}

// The value of `XDG_DESKTOP_DIR="..."` in a user-dirs.dirs text, as
// xdg-user-dirs writes it: "$HOME" or "$HOME/..." or an absolute path, in
// double quotes, with "\" escaping the next character; nullopt when the
// line is missing or its value is neither.
std::optional<fsys::path> DesktopEntry(std::string_view text, const fsys::path& home) {
  // The scan goes on after a match, so the last usable entry wins, and a malformed line after it
  // leaves it standing.
  std::optional<fsys::path> found;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // Moved on before the checks, since each continue below must already be at the next line or
    // the loop would not end.
    start = end + 1;
    auto skipBlanks = [&line] {
      while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    };
    skipBlanks();
    constexpr std::string_view kKey = "XDG_DESKTOP_DIR";
    if (line.substr(0, kKey.size()) != kKey) continue;
    line.remove_prefix(kKey.size());
    skipBlanks();
    // Also turns away longer names such as XDG_DESKTOP_DIRX, which pass the prefix test.
    if (line.empty() || line.front() != '=') continue;
    line.remove_prefix(1);
    skipBlanks();
    if (line.empty() || line.front() != '"') continue;
    line.remove_prefix(1);
    std::string value;
    bool closed = false;
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) {
        // An escaped quote is added here and does not end the value. A backslash that ends the
        // line has nothing to escape and is kept as text.
        value += line[++i];
      } else if (line[i] == '"') {
        closed = true;
        break;
      } else {
        value += line[i];
      }
    }
    if (!closed) continue;
    constexpr std::string_view kHome = "$HOME";
    // "$HOME/a" loses six characters, slash included, and becomes home / "a"; a right side that
    // kept its slash would be absolute and replace home. "$HOMEX" fits neither branch.
    if (std::string_view(value).substr(0, kHome.size()) == kHome &&
        (value.size() == kHome.size() || value[kHome.size()] == '/'))
      found = value.size() == kHome.size() ? home : home / std::string_view(value).substr(kHome.size() + 1);
    else if (!value.empty() && value.front() == '/')
      found = fsys::path(value);
  }
  return found;
}

bool HasBookmark(std::string_view text, const std::string& uri) {
  for (size_t at = text.find(uri); at != std::string_view::npos; at = text.find(uri, at + 1)) {
    const size_t after = at + uri.size();
    const bool lineStart = at == 0 || text[at - 1] == '\n';
    const bool lineEnd = after == text.size() || text[after] == ' ' || text[after] == '\n' || text[after] == '\r';
    if (lineStart && lineEnd) return true;
  }
  return false;
}

// Adds the missing bookmarks (file URLs as GTK writes them), each labelled
// with its folder's name; the person's own stay as they are. Before GTK 3
// the bookmarks were in ~/.gtk-bookmarks, which the new file takes over
// when it is made.
bool AddBookmarks(const fsys::path& home, const std::vector<fsys::path>& folders) {
  const fsys::path file = ConfigHome(home) / "gtk-3.0" / "bookmarks";
  const std::string name = platform::fs::FromNative(file);
  const bool made = platform::fs::Exists(name);
  // A bookmark file that cannot be read is left alone rather than replaced.
  const std::optional<std::string> read = made ? ReadText(file) : ReadText(home / ".gtk-bookmarks");
  if (made && !read) return false;
  const std::string before = read.value_or(std::string());
  std::string text = before;
  for (const fsys::path& folder : folders) {
    const std::string uri = FileUrl(folder.lexically_normal());
    // Looks in the growing text, not in before, so a folder listed twice gets one line.
    if (HasBookmark(text, uri)) continue;
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += uri + " " + folder.filename().string() + "\n";
  }
  // An unchanged file is not rewritten. A file not yet made is written even when the old bookmarks
  // already held every folder, so that they carry over.
  if (made && text == before) return true;
  return platform::fs::CreateDirectories(platform::fs::FromNative(file.parent_path())) &&
         platform::fs::WriteFileAtomic(name, text);
}

}  // namespace

std::optional<fsys::path> UserDesktopFolder() {
  const std::optional<fsys::path> home = Home();
  if (!home) return std::nullopt;
  const std::string dirs = ReadText(ConfigHome(*home) / "user-dirs.dirs").value_or(std::string());
  return DesktopEntry(dirs, *home).value_or(*home / "Desktop").lexically_normal();
}

std::vector<SpecialFolder> SpecialFolders() {
  const std::optional<fsys::path> home = Home();
  const std::optional<fsys::path> desktop = UserDesktopFolder();
  if (!home || !desktop) return {};
  const fsys::path startMenu = *home / u8"「开始」菜单";
  const fsys::path programs = startMenu / u8"程序";
  const fsys::path startup = programs / u8"启动";
  // InstallSpecialFolders picks Favorites, Programs and Startup by index (1, 2, 3), so a change of
  // order here must be made there too.
  return {{false, "Desktop", *desktop},          {false, "Favorites", *home / u8"收藏夹"},
          {false, "Programs", programs},         {false, "Startup", startup},
          {true, "Common Desktop", *desktop},    {true, "Common Startup", startup}};
}

int32_t InstallSpecialFolders() {
  const std::optional<fsys::path> home = Home();
  const std::vector<SpecialFolder> folders = SpecialFolders();
  if (!home || folders.empty()) return reg::kErrorAccessDenied;
  int32_t result = reg::kOk;
  // Keeps the first failure while the later steps still run.
  auto note = [&result](int32_t rc) {
    if (rc != reg::kOk && result == reg::kOk) result = rc;
  };
  for (const SpecialFolder& f : folders) {
    const std::string folder = platform::fs::FromNative(f.folder);
    // A false from CreateDirectories counts as a failure only if the folder is not there
    // afterwards.
    if (!platform::fs::CreateDirectories(folder) && !platform::fs::IsDirectory(folder)) {
      note(reg::kErrorAccessDenied);
      continue;
    }
    const reg::HKEY root = f.machine ? reg::HKEY_LOCAL_MACHINE : reg::HKEY_CURRENT_USER;
    const std::string now = reg::ReadShellFolder(root, f.valueName);
    // The folder above is made even when the value stays with another one.
    if (!now.empty() && platform::fs::IsDirectory(now)) continue;
    reg::HKEY key = 0;
    int32_t rc = reg::CreateKey(root, reg::kShellFoldersKey, reg::REG_OPTION_NON_VOLATILE, reg::KEY_ALL_ACCESS, &key);
    if (rc == reg::kOk) {
      rc = reg::SetString(key, f.valueName, folder);
      reg::CloseKey(key);
    }
    note(rc);
  }
  // The Start menu has no entry in the list, so it is taken as the parent of Programs.
  const fsys::path startMenu = folders[2].folder.parent_path();
  if (!AddBookmarks(*home, {folders[1].folder, startMenu, folders[2].folder, folders[3].folder}))
    note(reg::kErrorAccessDenied);
  return result;
}

}  // namespace platform::desktop
