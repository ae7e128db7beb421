/*
 * Runs the Python reader on one root key's file and returns what it printed; a failing reader is
 * recorded with EXPECT_EQ, so the caller still gets that output.
 */
#include "tests/testkit/registry_dump.h"

#include <gtest/gtest.h>

#include "tests/testkit/temp_root.h"

namespace velmora::test {

std::string RegistryDump(const std::filesystem::path& root, std::string_view rootKey) {
  const std::filesystem::path file = root / "registry" / (std::string(rootKey) + ".reg");
  if (!std::filesystem::exists(file)) return "";
  std::string out;
  EXPECT_EQ(Run({Python(), (SourceDir() / "tests/peers/controls/reg_dump.py").string(), file.string()}, &out), 0)
      << out;
  return out;
}

}  // namespace velmora::test
