/*
 * Checks the bit operations at both ends of the 0..31 range and just outside it, then the exact
 * dump text. Dump's message box is captured by a recording sink instead of being shown.
 */
#include "base/tirrel/bit_fields.h"

#include <gtest/gtest.h>

#include "platform/ui/ui.h"

namespace {

TEST(CQbxIntegerBits, SetsClearsAndReadsBitsInRangeOnly) {
  CQbxIntegerBits bits;
  // Assigning an int yields 1, not the object, so assignments cannot be chained like the copy
  // form.
  EXPECT_EQ(bits = 0, 1);
  for (int bit : {0, 5, 31}) {
    EXPECT_TRUE(bits.SetBit(bit));
    EXPECT_TRUE(bits.GetBitValue(bit));
  }
  // Bits 0, 5 and 31 add up to 0x1 + 0x20 + 0x80000000.
  EXPECT_EQ(static_cast<uint32_t>(bits.GetValue()), 0x80000021u);
  for (int bad : {-1, 32, 40}) {
    EXPECT_FALSE(bits.SetBit(bad));
    EXPECT_FALSE(bits.ClearBit(bad));
    EXPECT_FALSE(bits.GetBitValue(bad));
  }
  EXPECT_EQ(static_cast<uint32_t>(bits.GetValue()), 0x80000021u);
  EXPECT_TRUE(bits.ClearBit(31));
  EXPECT_EQ(static_cast<int32_t>(bits), 0x21);

  EXPECT_EQ(CQbxIntegerBits::SetBit(5, 40), 5);
  EXPECT_EQ(CQbxIntegerBits::SetBit(5, 1), 7);
  EXPECT_EQ(CQbxIntegerBits::ClearBit(7, 0), 6);
  EXPECT_EQ(CQbxIntegerBits::ClearBit(7, -1), 7);
  // In -1 every bit is set, so bit 32 can read false only through the range check.
  EXPECT_TRUE(CQbxIntegerBits::GetBitValue(-1, 31));
  EXPECT_FALSE(CQbxIntegerBits::GetBitValue(-1, 32));

  CQbxIntegerBits copy;
  copy = bits;
  EXPECT_EQ(copy.GetValue(), 0x21);
}

TEST(CQbxIntegerBits, DumpShowsSignedDecimalAndBinary) {
  struct Case {
    int32_t value;
    const char* text;
  } cases[] = {
      {-1, "数据(-0000000000001)的二进制值:11111111111111111111111111111111"},
      {5, "数据(00000000000005)的二进制值:00000000000000000000000000000101"},
      {INT32_MIN, "数据(-0002147483648)的二进制值:10000000000000000000000000000000"},
  };
  platform::ui::RecordingSink sink;
  platform::ui::MessageSink* previous = platform::ui::SetMessageSink(&sink);
  for (const Case& c : cases) {
    CQbxIntegerBits bits;
    bits.SetValue(c.value);
    EXPECT_EQ(bits.Dump(false), c.text);
  }
  EXPECT_TRUE(sink.boxes().empty());
  CQbxIntegerBits bits;
  bits = 5;
  bits.Dump(true);
  // Restored before the assertions because a failing ASSERT leaves the function while the sink is
  // a local.
  platform::ui::SetMessageSink(previous);
  ASSERT_EQ(sink.boxes().size(), 1u);
  EXPECT_EQ(sink.boxes()[0].text, cases[1].text);
}

}  // namespace
