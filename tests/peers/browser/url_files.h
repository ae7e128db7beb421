// The Internet shortcuts below a favourites folder as Python's configparser
// reads them (url_files.py): "relative path|URL" per ".url" file and
// "folder/" per folder, GBK. Empty when the reader fails (a test failure
// is recorded).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "tests/testkit/temp_root.h"

namespace velmora::test {

inline std::set<std::string> UrlFiles(const std::filesystem::path& folder) {
  std::string out;
  EXPECT_EQ(Run({Python(), (SourceDir() / "tests/peers/browser/url_files.py").string(), folder.string()}, &out), 0)
      << out;
  std::set<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.insert(line);
  return lines;
}

}  // namespace velmora::test
