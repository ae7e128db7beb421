/*
 * Works out the folders a shortcut can go in and writes one there through
 * CQbxFunction::CreateGroupItem. MakeShortcut cleans the typed name, turns folder, name and target
 * into the text forms that call takes, and looks for a taken name just before the write. Nothing
 * is created until those checks have passed, and no state is kept between calls.
 */
#include "tools/fileactions/shortcut_file.h"

#include <sys/stat.h>

#include <cctype>

#include <QStandardPaths>

#include "base/tirrel/qbx_function.h"
#include "platform/fs/fs.h"
#include "platform/registry/shell_folders.h"
#include "platform/text/text.h"
#include "tools/fileactions/entry.h"

namespace fileactions {

namespace fsys = std::filesystem;
namespace reg = platform::registry;

namespace {

// Gives nullopt for a missing value, a path that does not convert, or one that is no existing
// directory, so a stale registry entry is not offered.
std::optional<fsys::path> ShellFolder(const char* value) {
  const std::string text = reg::ReadShellFolder(reg::HKEY_CURRENT_USER, value);
  if (text.empty()) return std::nullopt;
  auto native = platform::fs::ToNative(text);
  if (!native || !fsys::is_directory(*native)) return std::nullopt;
  return native;
}

std::string Trimmed(const std::string& s) {
  const size_t from = s.find_first_not_of(" \t");
  if (from == std::string::npos) return "";
  return s.substr(from, s.find_last_not_of(" \t.") + 1 - from);
}

}  // namespace

std::vector<Place> ShortcutPlaces(const fsys::path& target) {
  fsys::path own = target.lexically_normal();
  // A normalized "/a/dir/" keeps its slash and has an empty filename; dropping the slash first
  // makes the parent "/a" and not "/a/dir" itself.
  if (!own.has_filename()) own = own.parent_path();
  std::vector<Place> places{{"当前文件夹", own.parent_path()}};
  if (auto desktop = ShellFolder("Desktop")) {
    places.push_back({"桌面", *desktop});
  } else {
    const QString xdg = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!xdg.isEmpty() && fsys::is_directory(xdg.toStdString())) places.push_back({"桌面", xdg.toStdString()});
  }
  const std::pair<const char*, const char*> menus[] = {
      {"Start Menu", "「开始」菜单"}, {"Programs", "「开始」菜单\\程序"}, {"Startup", "「开始」菜单\\程序\\启动"}};
  for (const auto& [value, label] : menus)
    if (auto folder = ShellFolder(value)) places.push_back({label, *folder});
  return places;
}

std::optional<fsys::path> MakeShortcut(const fsys::path& folder, const std::string& typedName, const fsys::path& target,
                                       std::string* why) {
  std::string name = Trimmed(typedName);
  if (name.empty() || name.find_first_of("\\/:*?\"<>|") != std::string::npos) {
    *why = "文件名不能为空，也不能包含下列任何字符：\\ / : * ? \" < > |";
    return std::nullopt;
  }
  // A typed "Y.lnk" (5 bytes) is cut to "Y"; a bare ".lnk" (4 bytes) is left whole, so the name
  // never becomes empty here.
  if (name.size() > 4) {
    std::string end = name.substr(name.size() - 4);
    // UTF-8 bytes above 127 can be negative as char, which tolower does not accept, hence the
    // cast.
    for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (end == ".lnk") name.resize(name.size() - 4);
  }
  auto targetText = PickedEntry(target, why);
  if (!targetText) return std::nullopt;
  const fsys::path made = folder / (name + ".LNK");
  std::string placeWhy;
  auto folderText = PickedEntry(folder, &placeWhy);
  auto nameText = platform::text::Utf8ToGbk(name);
  if (!folderText || !nameText || !fsys::is_directory(folder)) {
    *why = placeWhy.empty() ? "无法在该位置创建快捷方式。" : placeWhy;
    return std::nullopt;
  }
  // Any entry under the name, even a link, makes it taken (case as the
  // file layer matches it).
  struct stat st;
  if (lstat(made.c_str(), &st) == 0 || platform::fs::Exists(*folderText + "\\" + *nameText + ".LNK")) {
    *why = "“" + name + ".lnk”已存在。";
    return std::nullopt;
  }
  const std::string working = platform::fs::FromNative(fsys::path(target).lexically_normal().parent_path());
  if (!CQbxFunction::CreateGroupItem(folderText->c_str(), working.c_str(), nameText->c_str(), targetText->c_str())) {
    *why = "无法创建快捷方式“" + name + "”。";
    return std::nullopt;
  }
  return made;
}

}  // namespace fileactions
