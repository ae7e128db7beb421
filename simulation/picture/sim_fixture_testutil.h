// The network-settings simulation of the tests (testdata/, kept in UTF-8)
// as the GBK rule text the system reads.
#pragma once

#include <string>

#include "platform/text/text.h"
#include "tests/testkit/temp_root.h"

namespace pontrax::test {

inline std::string FixtureRule() {
  const std::string utf8 =
      velmora::test::ReadFile(velmora::test::SourceDir() / "simulation/picture/testdata/network_settings.rule.txt");
  return platform::text::Utf8ToGbkLossy(utf8);
}

}  // namespace pontrax::test
