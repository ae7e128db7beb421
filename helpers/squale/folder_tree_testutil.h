// For tests: a folder's whole contents as a map that compares in one line.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "tests/testkit/temp_root.h"

namespace helpers {

// Relative path -> contents ("/" for a folder) of everything below a native
// folder; empty when the folder does not exist.
inline std::map<std::string, std::string> FolderTree(const std::filesystem::path& folder) {
  std::map<std::string, std::string> tree;
  if (!std::filesystem::exists(folder)) return tree;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    std::string rel = std::filesystem::relative(e.path(), folder).string();
    tree[rel] = e.is_directory() ? "/" : velmora::test::ReadFile(e.path());
  }
  return tree;
}

}  // namespace helpers
