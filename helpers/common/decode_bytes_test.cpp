// The shared table scrambler: a permutation under every key, its inverse,
// and the stored form that other readers of scrambled files rely on.
#include "helpers/common/decode_bytes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(DecodeBytes, EveryKeyIsAPermutationAndDecodeUndoesEncode) {
  for (int key : {0, 1, 0x5A, 0xA5, 0xFF}) {
    std::string all(256, '\0');
    for (int b = 0; b < 256; ++b) all[b] = static_cast<char>(b);
    std::string coded = all;
    ASSERT_EQ(helpers::EncodeBytes(coded.data(), 256, key), 256);
    EXPECT_EQ(std::set<char>(coded.begin(), coded.end()).size(), 256u) << key;
    EXPECT_NE(coded, all);
    ASSERT_EQ(helpers::DecodeBytes(coded.data(), 256, key), 256);
    EXPECT_EQ(coded, all) << key;
  }
}

TEST(DecodeBytes, StoredFormIsTheTableEntryXorKey) {
  // A file written elsewhere with the same table must read back: pin a few
  // stored bytes so that a change of table cannot go unnoticed.
  unsigned char b[4] = {0x00, 0x01, 0x80, 0xFF};
  helpers::EncodeBytes(b, 4, 0x00);
  EXPECT_EQ(b[0], 59);
  EXPECT_EQ(b[1], (167 + 59) & 0xFF);
  EXPECT_EQ(b[2], (167 * 0x80 + 59) & 0xFF);
  EXPECT_EQ(b[3], (167 * 0xFF + 59) & 0xFF);
  unsigned char c[1] = {0x00};
  helpers::EncodeBytes(c, 1, 0x3C);
  EXPECT_EQ(c[0], 59 ^ 0x3C);
}

TEST(DecodeBytes, NullOrEmptyBuffersAreLeftAlone) {
  char b[2] = {'a', 'b'};
  EXPECT_EQ(helpers::DecodeBytes(nullptr, 5, 1), 0);
  EXPECT_EQ(helpers::DecodeBytes(b, 0, 1), 0);
  EXPECT_EQ(helpers::EncodeBytes(b, -3, 1), 0);
  EXPECT_EQ(b[0], 'a');
  EXPECT_EQ(b[1], 'b');
}

}  // namespace
