/*
 * Tests the result list and its record encoding through small hand-built lists. The Section and
 * Item helpers fill records the way a caller would, with texts going through SetResultText, and
 * the tests then compare raw bytes, block sizes, totals and single scores. Scores are values a
 * float holds exactly, such as 6.25 or 0.5, so sums can be compared for equality.
 */
#include "grading/dispatcher/mark_result_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace quillon {
namespace {

MarkResultSection Section(int32_t type, const char* name, int32_t count) {
  MarkResultSection s;
  s.CategoryType = type;
  SetResultText(s.CategoryName, sizeof s.CategoryName, name);
  s.ItemCount = count;
  return s;
}

MarkResultItem Item(float full, float score, const char* tag = "T") {
  MarkResultItem item;
  SetResultText(item.Tag, sizeof item.Tag, tag);
  item.KindCode = 150;
  item.FullScore = full;
  item.Score = score;
  return item;
}

TEST(MarkResultList, RecordImagesAreLittleEndianAtTheirOffsets) {
  MarkResultItem item = Item(10.0f, 7.5f, "FTP0001");
  item.Sequence = 0x01020304;
  // A negative index shows that the sign survives: -2 gives FE in the lowest byte at 84 and FF in
  // the highest at 87.
  item.TopicIndex = -2;
  item.SubIndex = 3;
  SetResultText(item.CategoryName, sizeof item.CategoryName, "FTP操作题");
  uint8_t image[kMarkResultItemSize];
  EncodeItem(item, image);
  EXPECT_EQ(image[0], 0x04);
  EXPECT_EQ(image[3], 0x01);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(image + 4)), "FTP0001");
  EXPECT_EQ(image[36], 150);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(image + 40)), "FTP操作题");
  EXPECT_EQ(image[84], 0xFE);
  EXPECT_EQ(image[87], 0xFF);
  EXPECT_EQ(image[88], 3);
  float full, score;
  std::memcpy(&full, image + 92, 4);
  std::memcpy(&score, image + 96, 4);
  EXPECT_EQ(full, 10.0f);
  EXPECT_EQ(score, 7.5f);
  MarkResultItem back = DecodeItem(image);
  EXPECT_EQ(back.Sequence, item.Sequence);
  EXPECT_STREQ(back.CategoryName, item.CategoryName);
}

TEST(MarkResultList, EmptyListCopiesNothing) {
  CMarkResultList list;
  uint8_t buffer[4] = {9, 9, 9, 9};
  // Size 0 equals the produced size here, so this case passes only because an empty block is
  // refused on its own account.
  EXPECT_FALSE(list.CopyOut(buffer, 0));
  EXPECT_FALSE(list.CopyOut(buffer, 4));
  EXPECT_EQ(buffer[0], 9);
  EXPECT_EQ(list.GetTotal(3), 0.0);
}

TEST(MarkResultList, OnePracticalCategoryIs152Bytes) {
  CMarkResultList list;
  list.AddSection(Section(4, "Word操作题", 1));
  list.AddItem(Item(10.0f, 6.25f));
  // One section and one item: 52 + 100 bytes.
  EXPECT_EQ(list.size(), 152u);
  EXPECT_EQ(list.GetTotal(1), 6.25);
  float score = 0;
  EXPECT_TRUE(list.GetItemScore(0, 0, &score));
  EXPECT_EQ(score, 6.25f);
}

TEST(MarkResultList, CopyOutNeedsTheExactSize) {
  CMarkResultList list;
  list.AddSection(Section(4, "A", 1));
  list.AddItem(Item(10.0f, 5.0f));
  // One byte too few and one too many. The 160-byte buffer filled with 0xEE would reveal even a
  // partial copy, and has room for the whole block if one were wrongly made.
  for (unsigned size : {151u, 153u}) {
    std::vector<uint8_t> buffer(160, 0xEE);
    EXPECT_FALSE(list.CopyOut(buffer.data(), size)) << size;
    EXPECT_EQ(buffer, std::vector<uint8_t>(160, 0xEE)) << size;
  }
  std::vector<uint8_t> buffer(152, 0);
  EXPECT_TRUE(list.CopyOut(buffer.data(), 152));
  EXPECT_EQ(std::memcmp(buffer.data(), list.data(), 152), 0);
}

TEST(MarkResultList, TotalWalksSectionsAndStopsAtTheEnd) {
  CMarkResultList list;
  list.AddSection(Section(0, "单项选择题", 2));
  list.AddItem(Item(2, 2));
  list.AddItem(Item(2, 0.5f));
  list.AddSection(Section(4, "FTP操作题", 1));
  list.AddItem(Item(10, 4));
  // Only the first section counts: 2 + 0.5. The second adds its 4 to make 6.5.
  EXPECT_EQ(list.GetTotal(1), 2.5);
  EXPECT_EQ(list.GetTotal(2), 6.5);
  // Asking for more sections than exist is allowed; the walk stops at the end of the block, byte
  // 404.
  EXPECT_EQ(list.GetTotal(9), 6.5);
  float score = 0;
  EXPECT_TRUE(list.GetItemScore(1, 0, &score));
  EXPECT_EQ(score, 4.0f);
  // Item 1 is past the section's count of 1, and section 2 would start exactly at the block's end.
  EXPECT_FALSE(list.GetItemScore(1, 1, &score));
  EXPECT_FALSE(list.GetItemScore(2, 0, &score));

  // A section that claims more items than the block holds ends the walk.
  CMarkResultList cut;
  // The section announces 5 items but one follows, so the walk would need bytes up to 252 of a
  // 152-byte block for the second and returns the first score alone.
  cut.AddSection(Section(0, "X", 5));
  cut.AddItem(Item(1, 1));
  EXPECT_EQ(cut.GetTotal(1), 1.0);
}

TEST(MarkResultList, NameOf31CharactersKeepsItsTerminator) {
  const std::string name(31, 'N');
  MarkResultSection s = Section(4, name.c_str(), 1);
  uint8_t image[kMarkResultSectionSize];
  EncodeSection(s, image);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(image + 4)), name);
  // The name fills bytes 4 to 34 of the image; the rest of the field, 35 to 47, must be zero and
  // not leftover stack content.
  for (int i = 4 + 31; i < 48; ++i) EXPECT_EQ(image[i], 0) << i;
}

TEST(MarkResultList, TextTooLongForItsFieldIsCutAtACharacter) {
  char field[8];
  SetResultText(field, sizeof field, "ab操作题");  // a, b, then 2-byte characters
  // Seven bytes are usable, but the third two-byte character would need bytes 6 and 7, so the cut
  // falls at 6 and no half character remains.
  EXPECT_EQ(std::string(field), std::string("ab操作题").substr(0, 6));
}

TEST(MarkResultList, SetDataAndClear) {
  CMarkResultList list;
  uint8_t raw[152] = {};
  EXPECT_FALSE(list.SetData(raw, 0));
  EXPECT_TRUE(list.SetData(raw, sizeof raw));
  EXPECT_EQ(list.size(), 152u);
  EXPECT_TRUE(list.Clear());
  EXPECT_EQ(list.size(), 0u);
  // After Clear the pointer is null, not a stale address into the released block.
  EXPECT_EQ(list.data(), nullptr);
}

}  // namespace
}  // namespace quillon
