#include "simulation/picture/folder_macros.h"

#include "platform/fs/fs.h"
#include "platform/registry/registry.h"
#include "platform/text/text.h"
#include "simulation/picture/sim_text.h"

namespace pontrax {

namespace reg = platform::registry;

int CMacroTable::SetMacro(const char* key, const char* value) {
  if (!key || !value) return -1;
  const std::string k = platform::text::UpperAscii(TrimWhite(key));
  std::lock_guard<std::mutex> lock(mutex_);
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].first == k) {
      entries_[i].second = value;
      return static_cast<int>(i);
    }
  }
  entries_.emplace_back(k, value);
  return static_cast<int>(entries_.size() - 1);
}

// For each entry in table order: find its key in the upper-cased text, take
// the spelling found there and replace every occurrence of exactly that
// spelling. A value inserted by one entry is searched by the later ones.
std::string CMacroTable::ExpandMacros(std::string_view text) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string current(text);
  std::string upper = platform::text::UpperAscii(current);
  for (const auto& [key, value] : entries_) {
    const size_t at = upper.find(key);
    if (at == std::string::npos) continue;
    const std::string spelled = current.substr(at, key.size());
    current = ReplaceAll(current, spelled, value);
    upper = platform::text::UpperAscii(current);
  }
  return current;
}

void CMacroTable::SetParameters(const char* parameters) {
  if (!parameters) return;
  std::string_view rest(parameters);
  while (!rest.empty()) {
    const size_t semi = rest.find(';');
    const std::string_view piece = rest.substr(0, semi);
    rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
    const size_t eq = piece.find('=');
    if (piece.empty() || eq == std::string_view::npos || eq == 0) continue;
    const std::string key = "%" + std::string(TrimWhite(piece.substr(0, eq))) + "%";
    SetMacro(key.c_str(), std::string(piece.substr(eq + 1)).c_str());
  }
}

std::vector<std::pair<std::string, std::string>> CMacroTable::Entries() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_;
}

void AddStartupMacros(CMacroTable& table) {
  table.SetMacro("%System%", platform::fs::SystemFolder().c_str());
  table.SetMacro("%Windows%", platform::fs::WindowsFolder().c_str());
  struct ShellFolder {
    const char* value;
    std::vector<const char*> keys;
  };
  const ShellFolder folders[] = {
      {"DeskTop", {"%桌面%", "%DeskTop%"}},
      {"Personal", {"%MyDocuments%", "%我的文档%", "%Personal%"}},
      {"Favorites", {"%Favorites%", "%收藏夹%"}},
      {"Start Menu", {"%StartMenu%", "%Start Menu%", "%开始菜单%"}},
      {"Program", {"%Program%", "%程序%"}},
      {"Startup", {"%Startup%", "%启动%"}},
      {"History", {"%History%", "%历史%"}},
  };
  for (const ShellFolder& f : folders) {
    std::string path;
    if (reg::GetString(reg::HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                       f.value, &path) != reg::kOk)
      continue;
    path = CutGbk(path, 2047);
    for (const char* key : f.keys) table.SetMacro(key, path.c_str());
  }
}

CMacroTable& Macros() {
  // An object, not a block that is never freed: the library is loaded for
  // one call and unloaded after it, and its table goes with it.
  static CMacroTable table;
  static const bool started = (AddStartupMacros(table), true);
  (void)started;
  return table;
}

}  // namespace pontrax
