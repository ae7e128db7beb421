// The network-settings simulation of the tests (testdata/, kept in UTF-8)
// as the GBK rule text the system reads, and the Python peer's reading of
// a log.
#pragma once

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text/text.h"
#include "tests/testkit/hex_text.h"
#include "tests/testkit/temp_root.h"

namespace pontrax::test {

inline std::string FixtureRule() {
  const std::string utf8 =
      velmora::test::ReadFile(velmora::test::SourceDir() / "simulation/picture/testdata/network_settings.rule.txt");
  return platform::text::Utf8ToGbkLossy(utf8);
}

using velmora::test::Hex;

// The Python peer's reading of a log file: the header line in *head, then
// the cells of each record from first on (sim_log_peer.py).
inline std::vector<std::vector<std::string>> PeerRead(const std::filesystem::path& file, std::string* head, int first = 0) {
  std::string output;
  const std::string peer = (velmora::test::SourceDir() / "simulation/picture/sim_log_peer.py").string();
  EXPECT_EQ(velmora::test::Run({velmora::test::Python(), peer, "read", file.string(), std::to_string(first)}, &output), 0) << output;
  std::istringstream in(output);
  std::getline(in, *head);
  std::vector<std::vector<std::string>> rows;
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> cells;
    std::istringstream cellIn(line);
    for (std::string cell; std::getline(cellIn, cell, '\t');) cells.push_back(cell);
    rows.push_back(cells);
  }
  return rows;
}

}  // namespace pontrax::test
