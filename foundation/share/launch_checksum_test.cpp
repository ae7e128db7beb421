#include "foundation/share/launch_checksum.h"

#include <gtest/gtest.h>

namespace foundation {
namespace {

TEST(LaunchChecksum, DigitsAndOtherBytesWeighDifferently) {
  EXPECT_EQ(LaunchChecksum(""), 0);
  EXPECT_EQ(LaunchChecksum("1"), 37 + 1);
  EXPECT_EQ(LaunchChecksum("a"), 11 * 97 + 1);
  EXPECT_EQ(LaunchChecksum("12,a"), 37 * 3 + 11 * (44 + 97) + 4);
  EXPECT_EQ(LaunchChecksum("\xB0\xA1"), 11 * (0xB0 + 0xA1) + 2);  // GBK bytes count unsigned
  EXPECT_NE(LaunchChecksum("D:\\KS\\1,2"), LaunchChecksum("D:\\KS\\2,1,"));
  // Long records stay in range.
  EXPECT_GE(LaunchChecksum(std::string(10'000'000, '\xff')), 0);
}

}  // namespace
}  // namespace foundation
