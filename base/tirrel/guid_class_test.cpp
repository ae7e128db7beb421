// GUID texts: the format, round trips of fresh GUIDs, what the parser
// refuses, and the radix texts it rests on.
#include "base/tirrel/guid_class.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "base/tirrel/qbx_data_convert.h"

namespace {

// Checks the fixed bits on 50 fresh values. The search for a non-digit starts after the opening
// brace and must stop at index 33, the closing one, which proves 32 upper-case digits between
// them.
TEST(CQbxGUIDClass, FreshGuidsAreVersion4AndDistinct) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    CQbxGUIDClass g;
    std::string text = g.GetDataString();
    ASSERT_EQ(text.size(), 34u);
    EXPECT_EQ(text.front(), '{');
    EXPECT_EQ(text.back(), '}');
    EXPECT_EQ(text.find_first_not_of("0123456789ABCDEF", 1), 33u) << text;
    const unsigned char* b = g.GetDataPointer();
    EXPECT_EQ(b[7] >> 4, 4);           // version, high nibble of Data3 (little-endian)
    EXPECT_EQ(b[8] & 0xC0, 0x80);      // variant
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 50u);
}

TEST(CQbxGUIDClass, TextIsTheBytesInMemoryOrder) {
  GUID guid{0x00112233u, 0x4455, 0x6677, {0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}};
  CQbxGUIDClass g;
  EXPECT_EQ(g = guid, 0);
  // Data1 is 0x00112233 and lies in memory as 33 22 11 00; Data2 and Data3 are swapped in the same
  // way to 5544 and 7766, while the eight bytes of Data4 keep their order.
  EXPECT_STREQ(g.GetGUIDString(), "{33221100554477668899AABBCCDDEEFF}");
  GUID back = g;
  EXPECT_EQ(std::memcmp(&back, &guid, sizeof guid), 0);
}

TEST(CQbxGUIDClass, ParsesItsOwnTextAndRefusesOthers) {
  CQbxGUIDClass a, b;
  ASSERT_FALSE(a == b);
  std::string text = a.GetDataString();
  EXPECT_TRUE(b.SetData(text.c_str()));
  EXPECT_TRUE(a == b);
  EXPECT_TRUE(b.SetData((" \t" + text + " \r\n").c_str()));
  EXPECT_TRUE(a == b);
  EXPECT_TRUE(b.SetData(text.substr(1, 32).c_str()));  // braces optional
  EXPECT_TRUE(a == b);

  std::string lower = text;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Nine characters are the opening brace and eight digits, so the hyphen lands where the registry
  // form has its first one.
  std::string hyphens = text.substr(0, 9) + "-" + text.substr(9);
  // In order: lower-case digits, a hyphen, 30 digits, 34 digits, no text, braces alone, and an
  // opening brace without its partner.
  const std::string refused[] = {
      lower, hyphens, "{" + text.substr(1, 30) + "}", "{" + text.substr(1, 32) + "AB}", "", "{}", "{" + text.substr(1, 32),
  };
  // Each refusal must leave the object equal to this copy.
  CQbxGUIDClass before = b;
  for (const std::string& r : refused) {
    EXPECT_FALSE(b.SetData(r.c_str())) << r;
    EXPECT_TRUE(b == before);
  }
}

TEST(CQbxGUIDClass, GeneratesIntoAGivenGuid) {
  GUID g{};
  EXPECT_EQ(CQbxGUIDClass::GetGUID(g), &g);
  GUID zero{};
  // The version bits set in byte 7 make a generated GUID differ from zero whatever the random bits
  // are.
  EXPECT_NE(std::memcmp(&g, &zero, sizeof g), 0);
  CQbxGUIDClass holder;
  unsigned char old[16];
  // The pointer refers to the object's own bytes, which the next GetGUID overwrites, so the old
  // value has to be copied out.
  std::memcpy(old, holder.GetDataPointer(), 16);
  EXPECT_EQ(holder.GetGUID(), holder.GetDataPointer());
  EXPECT_NE(std::memcmp(old, holder.GetDataPointer(), 16), 0);
  CQbxGUIDClass copy;
  copy.SetData(holder.GetDataPointer());
  EXPECT_TRUE(copy == holder);
}

TEST(CQbxGUIDClass, RadixTextsUnderneath) {
  const unsigned char bytes[] = {0x0F, 0xA0};
  EXPECT_STREQ(CQbxDataConvert::GetString16(bytes, 2, false), "0FA0");
  unsigned char out[4];
  EXPECT_EQ(CQbxDataConvert::GetMem16("0FA0", out, 4, false), 2);
  EXPECT_EQ(out[1], 0xA0);
  // Lower-case digits are refused with -1, while the upper-case text above gives the number of
  // bytes, 2.
  EXPECT_EQ(CQbxDataConvert::GetMem16("0fa0", out, 4, false), -1);
  const uint32_t words[] = {0xFFFFFFFFu, 1};
  // Each 32-bit word becomes six digits of six bits: the top two bits of 0xFFFFFFFF give 3 and the
  // other thirty give five times "*".
  EXPECT_STREQ(CQbxDataConvert::GetString64(words, 2, false), "3*****000001");
  // Each byte takes three decimal digits: 0x0F is 015 and 0xA0 is 160.
  EXPECT_STREQ(CQbxDataConvert::GetString10(bytes, 2, false), "015160");
}

}  // namespace
