// Helpers shared by the files-and-paths tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/text/text.h"
#include "tests/testkit/temp_root.h"

namespace fs_test {

// UTF-8 text of a u8 literal.
inline std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// Text that is not valid GBK turns into the fixed marker, so a comparison fails showing it and no
// empty optional is dereferenced.
inline std::string Utf8(const std::string& gbk) { return platform::text::GbkToUtf8(gbk).value_or("<bad GBK>"); }

// Runs fs_peer.py with a mode and input lines; returns its output lines.
inline std::vector<std::string> Peer(const std::string& mode, const std::vector<std::string>& input) {
  namespace fsys = std::filesystem;
  // The pid keeps test processes running side by side from using one input file; calls within one
  // process reuse the name in turn.
  fsys::path file = fsys::temp_directory_path() / ("fs-peer-" + std::to_string(getpid()));
  {
    // The inner block closes the stream, which flushes the lines to disk before the script opens
    // the file.
    std::ofstream f(file, std::ios::binary);
    for (const auto& line : input) f << line << '\n';
  }
  std::string out;
  velmora::test::Run({velmora::test::Python(), (fsys::path(__FILE__).parent_path() / "fs_peer.py").string(), mode,
                      file.string()},
                     &out);
  fsys::remove(file);
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Passes arg on the command line with no input file, and strips every trailing newline: "a\n\n"
// comes back as "a".
inline std::string PeerOne(const std::string& mode, const std::string& arg) {
  std::string out;
  velmora::test::Run({velmora::test::Python(),
                      (std::filesystem::path(__FILE__).parent_path() / "fs_peer.py").string(), mode, arg},
                     &out);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Names of a native folder's entries, sorted.
inline std::vector<std::string> Listing(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  // Subfolders are entered but linked folders are not; the order of iteration is unspecified,
  // hence the sort.
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
    names.push_back(e.path().lexically_relative(folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace fs_test
