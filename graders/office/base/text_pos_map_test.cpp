/*
 * Checks line, character and search ranges on short texts whose byte offsets can be counted by
 * hand. The expected offsets rely on string literals in GBK, with two bytes for a Chinese
 * character; UTF-8 literals with three would shift them.
 */
#include "graders/office/base/text_pos_map.h"

#include <gtest/gtest.h>

namespace office {
namespace {

TEST(TextPosMap, LinesAndCharacters) {
  CTextPosMap map;
  map.SetText("ab\r中文\rc");  // 9 bytes
  struct LineCase {
    int32_t line;
    TextRange range;
  } lines[] = {{0, {0, 2}}, {1, {3, 7}}, {2, {8, 9}}, {3, {-1, -1}}, {-1, {-1, -1}}};
  for (const LineCase& c : lines) EXPECT_EQ(map.GetLineRange(c.line), c.range) << c.line;
  EXPECT_EQ(map.GetLinesRange(1, 2), TextRange(3, 9));
  EXPECT_EQ(map.GetLinesRange(0, 5), CTextPosMap::kNotFound);
  // Three single-byte characters end at byte 3 and two Chinese ones at byte 7, hence 3 and 5.
  EXPECT_EQ(map.ByteRangeToCharRange(3, 7), TextRange(3, 5));
  EXPECT_EQ(map.ByteRangeToCharRange(0, 10), CTextPosMap::kNotFound);

  map.SetText("中文");
  struct CharCase {
    int32_t bytes, chars;
  } chars[] = {{-3, 0}, {0, 0}, {1, 1}, {3, 2}, {4, 2}, {5, -1}};
  for (const CharCase& c : chars) EXPECT_EQ(map.ByteToCharIndex(c.bytes), c.chars) << c.bytes;

  map.SetText("a\r\nb");  // LF ends a line but does not start one
  EXPECT_EQ(map.GetLineRange(1), TextRange(2, 2));

  map.SetText("abcde");
  // The two ends may come in either order, and 5, the length itself, is still a valid end.
  EXPECT_TRUE(map.IsValidByteRange(5, 2));
  EXPECT_FALSE(map.IsValidByteRange(0, 6));
  EXPECT_FALSE(map.IsValidByteRange(-1, 2));

  map.SetText("");
  EXPECT_EQ(map.GetLineRange(0), TextRange(0, 0));
  map.FreeText();
  EXPECT_EQ(map.GetLineRange(0), CTextPosMap::kNotFound);
  EXPECT_EQ(map.ByteToCharIndex(1), -1);
}

TEST(TextPosMap, FindBetween) {
  CTextPosMap map;
  map.SetText("前开始中结束后");
  // "前" fills bytes 0 and 1, so the match starts at 2; "结束" ends at 12.
  EXPECT_EQ(map.FindBetween("开始", "结束"), TextRange(2, 12));
  EXPECT_EQ(map.FindBetween("开始", "没有"), CTextPosMap::kNotFound);
  map.SetText("abc");
  EXPECT_EQ(map.FindBetween("abc", "bc"), TextRange(0, 3));
  EXPECT_EQ(map.FindBetween("b", "a"), CTextPosMap::kNotFound);
  map.SetText("");
  EXPECT_EQ(map.FindBetween("", ""), CTextPosMap::kNotFound);
}

}  // namespace
}  // namespace office
