// Folder macros: placeholders such as "%我的文档%\IMGLOGS.DAT" or
// "%考试信息目录%\SimRun.DAT" expanded through one table per library.
//
// The table is filled on first use with the system and Windows folders and
// the user's shell folders (HKEY_CURRENT_USER "...\Explorer\Shell Folders";
// a value that cannot be read gives no entries); every export that takes a
// parameter text adds its "name=value;..." pieces as "%name%" macros, which
// stay defined for later calls. Keys are upper-cased and trimmed; lookups
// ignore case. The table is locked and expansions come back as copies, since
// the simulation and the grading exports may run at once.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pontrax {

class CMacroTable {
 public:
  // -1 for a null key or value; otherwise the entry's position.
  int SetMacro(const char* key, const char* value);
  // The text with every entry's first spelling replaced (see the .cpp).
  std::string ExpandMacros(std::string_view text) const;
  void SetParameters(const char* parameters);
  std::vector<std::pair<std::string, std::string>> Entries() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> entries_;
};

// The library's table (made and filled on first use).
CMacroTable& Macros();
// Fills a table with the start-up entries.
void AddStartupMacros(CMacroTable& table);

}  // namespace pontrax
