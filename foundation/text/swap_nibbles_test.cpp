/*
 * Checks both forms of the nibble swap: "A" (0x41) becomes 0x14, and swapping twice restores all
 * 256 byte values, zero included, in the string form.
 */
#include "foundation/text/swap_nibbles.h"

#include <gtest/gtest.h>

#include <string>

namespace foundation {
namespace {

TEST(SwapNibbles, SwapsHalvesAndIsItsOwnInverse) {
  EXPECT_EQ(SwapNibbles(std::string_view("AB\r\n")), "\x14\x24\xD0\xA0");
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  EXPECT_EQ(SwapNibbles(std::string_view(SwapNibbles(std::string_view(all)))), all);
  char text[] = "AB";
  SwapNibbles(text);
  EXPECT_STREQ(text, "\x14\x24");
}

}  // namespace
}  // namespace foundation
