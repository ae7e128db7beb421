/*
 * Two checks on an exam workstation: whether a paper folder holds a web question, and whether the
 * browsers found in the registry leave Internet Explorer as the one in use. The browser check
 * first probes the registry, then looks up the key names that vary by machine, and builds a table
 * of browsers from them. A browser counts as installed only when its registry value names an
 * existing file. Only when none is found does the default-browser test run. Each refusal shows one
 * message box and returns false.
 */
#include "simulation/workstation/browser_check.h"

#include <vector>

#include "platform/fs/fs.h"
#include "platform/registry/registry.h"
#include "platform/text/text.h"
#include "platform/ui/ui.h"

namespace trossel {

namespace fs = platform::fs;
namespace reg = platform::registry;

namespace {

constexpr const char* kRegistryFailed = "注册表读取失败，请重新检测答题环境或更换机器";
constexpr const char* kOnlyIe = "请卸载IE以外的浏览器并设置IE为默认浏览器";

// The first subkey of root\path whose name holds every part; "" for none.
std::string FirstSubKey(reg::HKEY root, const std::string& path, std::vector<std::string> parts,
                        const std::string& without = "") {
  reg::HKEY key = 0;
  if (reg::OpenKey(root, path, reg::KEY_READ, &key) != reg::kOk) return "";
  std::string found, name;
  // Ends at the first match, or as soon as the enumeration returns anything but kOk. Parts are
  // matched with case, in any order.
  for (uint32_t i = 0; found.empty() && reg::EnumKey(key, i, &name) == reg::kOk; ++i) {
    bool all = true;
    for (const std::string& part : parts) all = all && name.find(part) != std::string::npos;
    if (all && (without.empty() || name.find(without) == std::string::npos)) found = name;
  }
  reg::CloseKey(key);
  return found;
}

// The value of root\path when the key opens and the value reads (two
// tries); nullopt otherwise.
bool ReadValue(reg::HKEY root, const std::string& path, const std::string& name, std::string* value) {
  reg::HKEY key = 0;
  if (reg::OpenKey(root, path, reg::KEY_READ, &key) != reg::kOk) return false;
  bool ok = false;
  // A failed read is repeated at once; the key stays open between the two tries.
  for (int attempt = 0; attempt < 2 && !ok; ++attempt) ok = reg::GetString(key, "", name, value) == reg::kOk;
  reg::CloseKey(key);
  return ok;
}

// The text between the first pair of quotes: "C:\a.exe",0 gives C:\a.exe. Without quotes the text
// comes back unchanged; without a closing quote, everything after the opening one.
std::string Unquoted(const std::string& text) {
  const size_t open = text.find('"');
  if (open == std::string::npos) return text;
  const size_t close = text.find('"', open + 1);
  return close == std::string::npos ? text.substr(open + 1) : text.substr(open + 1, close - open - 1);
}

// One table row. listName ends in a tab, which separates the names once they are joined for the
// message; an empty value name reads the key's default value.
struct Browser {
  const char* listName;
  reg::HKEY root;
  std::vector<std::string> paths;  // the second when the first cannot be opened
  const char* value;
  bool quoted;
};

}  // namespace

bool HasWebQuestion(const std::string& paperFolder) {
  std::string folder = paperFolder;
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  for (const fs::FindData& entry : fs::FindFiles(folder + "*")) {
    if (!(entry.attributes & fs::kAttrDirectory) || (entry.attributes & (fs::kAttrHidden | fs::kAttrSystem))) continue;
    const std::string upper = platform::text::UpperAscii(entry.name);
    // FP is accepted in either case, FRONT in capitals only: "fp01" counts, "front1" does not.
    if (upper.rfind("FP", 0) == 0 || entry.name.rfind("FRONT", 0) == 0) return true;
  }
  return false;
}

bool CheckBrowsers() {
  reg::HKEY users = 0;
  bool opened = false;
  for (int attempt = 0; attempt < 5 && !opened; ++attempt)
    opened = reg::OpenKey(reg::HKEY_USERS, "", reg::KEY_READ, &users) == reg::kOk;
  reg::KeyInfo info;
  // Only the result code matters here; the contents of info are not used.
  if (!opened || reg::QueryInfoKey(users, &info) != reg::kOk) {
    if (opened) reg::CloseKey(users);
    platform::ui::MessageBox(kRegistryFailed);
    return false;
  }
  reg::CloseKey(users);
  // Windows keeps a second hive per account, named with the suffix _Classes, which lacks the
  // uninstall entries wanted below.
  const std::string user = FirstSubKey(reg::HKEY_USERS, "", {"S-1-5-21-"}, "_Classes");
  const std::string uninstall = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
  const std::string se360 = FirstSubKey(reg::HKEY_CURRENT_USER, uninstall, {"360se"});
  const std::string world =
      FirstSubKey(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths", {"TheWorld", ".exe"});
  // A lookup that found nothing must give an empty path; otherwise the parent key itself would be
  // opened and taken for the browser's.
  const std::vector<Browser> browsers = {
      {"搜狗浏览器\t", reg::HKEY_USERS, {user + "\\" + uninstall + "\\SogouExplorer"}, "DisplayIcon", false},
      {"360安全浏览器\t", reg::HKEY_CURRENT_USER, {se360.empty() ? "" : uninstall + "\\" + se360}, "DisplayIcon", false},
      {"百度浏览器\t", reg::HKEY_LOCAL_MACHINE, {"SOFTWARE\\Classes\\Baidu.FacePack\\DefaultIcon"}, "", true},
      {"世界之窗浏览器\t", reg::HKEY_LOCAL_MACHINE,
       {world.empty() ? "" : "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + world}, "", false},
      {"猎豹浏览器\t", reg::HKEY_LOCAL_MACHINE,
       {"SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\liebao",
        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\liebao"},
       "DisplayIcon", false},
      {"QQ浏览器\t", reg::HKEY_LOCAL_MACHINE, {"SOFTWARE\\Wow6432Node\\Tencent\\QQBrowser", "SOFTWARE\\Tencent\\QQBrowser"},
       "Exe", false},
      {"蚂蚁浏览器\t", reg::HKEY_CURRENT_USER, {uninstall + "\\蚂蚁浏览器(MyIE9)"}, "DisplayIcon", false},
      {"360极速浏览器\t", reg::HKEY_USERS, {user + "\\" + uninstall + "\\360Chrome"}, "DisplayIcon", false},
      {"Tencent Traveler浏览器\t", reg::HKEY_USERS, {user + "\\Software\\Tencent\\TTraveler"}, "", false},
  };
  std::string found;
  for (const Browser& b : browsers) {
    std::string path;
    for (const std::string& p : b.paths) {
      reg::HKEY key = 0;
      // With no user found, the HKEY_USERS paths would start with a backslash, so those rows are
      // skipped.
      if (p.empty() || (b.root == reg::HKEY_USERS && user.empty())) continue;
      if (reg::OpenKey(b.root, p, reg::KEY_READ, &key) == reg::kOk) {
        reg::CloseKey(key);
        // The first path that opens is final: if its value then cannot be read, the second is not
        // tried.
        path = p;
        break;
      }
    }
    std::string value;
    if (path.empty() || !ReadValue(b.root, path, b.value, &value)) continue;
    if (b.quoted) value = Unquoted(value);
    // An uninstall entry left behind by a removed browser does not count, since its file is gone.
    if (!value.empty() && fs::Exists(value)) found += b.listName;
  }
  if (!found.empty()) {
    platform::ui::MessageBox("请卸载以下浏览器:\n" + found);
    return false;
  }
  // The https user choice (Linux has no Windows XP to skip it on).
  std::string progId;
  bool read = false;
  for (int attempt = 0; attempt < 5 && !read; ++attempt)
    read = ReadValue(reg::HKEY_CURRENT_USER,
                     "Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\https\\UserChoice", "Progid",
                     &progId);
  // Once a Progid is read it decides alone; the http command below is only the fallback.
  if (read) {
    // "IE.HTTPS" gives "IE." and passes; "ChromeHTML" gives "CHR" and is refused. A shorter or
    // empty text is simply compared whole.
    if (platform::text::UpperAscii(progId.substr(0, 3)) == "IE.") return true;
    platform::ui::MessageBox(kOnlyIe);
    return false;
  }
  std::string command;
  read = false;
  for (int attempt = 0; attempt < 5 && !read; ++attempt)
    read = ReadValue(reg::HKEY_CLASSES_ROOT, "http\\shell\\open\\command", "", &command);
  if (!read) {
    platform::ui::MessageBox(kRegistryFailed);
    return false;
  }
  // Searched anywhere in the command, so quotes, folder and arguments do not matter.
  if (platform::text::UpperAscii(command).find("IEXPLORE.EXE") != std::string::npos) return true;
  std::string program = command;
  if (command.find('"') != std::string::npos) program = Unquoted(command);
  // Another program is refused only if its file exists; a command pointing to nothing on disk
  // passes.
  if (fs::Exists(program)) {
    platform::ui::MessageBox(kOnlyIe);
    return false;
  }
  return true;
}

}  // namespace trossel
