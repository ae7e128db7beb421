#include "foundation/share/share_text.h"

#include <gtest/gtest.h>

#include <random>

namespace foundation {
namespace {

TEST(ShareText, RoundTripsEveryLength) {
  std::mt19937 random(7);
  for (size_t length = 0; length < 40; ++length) {
    std::string text;
    for (size_t i = 0; i < length; ++i) text += static_cast<char>(1 + random() % 255);
    std::string scrambled = EncodeShareText(text);
    EXPECT_EQ((scrambled.size() - 1) % 4, 0u);
    EXPECT_EQ(scrambled.find('\0'), std::string::npos);
    EXPECT_EQ(DecodeShareText(scrambled), text);
  }
}

TEST(ShareText, ReordersGroupsOfFour) {
  EXPECT_EQ(EncodeShareText("abcd"), "cadb0");
  EXPECT_EQ(EncodeShareText("[HLGAP0001|值]"), EncodeShareText("[HLGAP0001|值]"));
  EXPECT_NE(EncodeShareText("[HLX]1,a[HLY]").find("[HLX]"), 0u);
  EXPECT_EQ(DecodeShareText("cadb0"), "abcd");
  EXPECT_EQ(DecodeShareText(EncodeShareText("abcde")), "abcde");
}

TEST(ShareText, MalformedTextsDecodeToNothing) {
  for (const char* bad : {"", "abc", "cadb", "cadb9", "cadbx", "~~~~4", "cadb0e"})
    EXPECT_EQ(DecodeShareText(bad), "") << bad;
  EXPECT_EQ(DecodeShareText("0"), "");  // empty text, no filler
}

}  // namespace
}  // namespace foundation
