// Reference data from outside the project (the published coders' vectors
// and programs, sample Access databases) is kept beside the clone, not in
// it: in $VELMORA_TESTDATA when that is set (scripts/test.sh sets it to the
// clone's ../shared/testdata), else in ../shared/testdata next to the
// sources. A test that needs a folder of it skips, saying which folder was
// missing, when a clone stands alone.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace velmora::test {

// The folder where the reference data is looked for (it may not exist).
std::filesystem::path ReferenceDataDir();
// ReferenceDataDir() / sub when it is a folder; empty with *why otherwise.
std::filesystem::path ReferenceData(const std::string& sub, std::string* why);

}  // namespace velmora::test

// Skips the running test, with the reason, when the reference folder sub is
// absent. For test bodies and SetUp.
#define VELMORA_NEEDS_REFERENCE_DATA(sub)                                   \
  do {                                                                      \
    std::string velmora_why_;                                               \
    if (::velmora::test::ReferenceData(sub, &velmora_why_).empty())         \
      GTEST_SKIP() << velmora_why_;                                         \
  } while (0)
