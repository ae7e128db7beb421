// GBK trimming, concatenation and radix texts.
#include "base/tirrel/qbx_data_convert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/tirrel/tirrel_test_support.h"
#include "tests/testkit/temp_root.h"

namespace {

using tirrel::test::Hex;

// CR and LF are blank only with crlf set. The null is no blank even then, and neither is 0xA1
// alone, though two of them make the full-width blank.
TEST(QbxDataConvertTest, BlankBytes) {
  struct Case {
    char c;
    bool crlf, blank;
  };
  const Case cases[] = {{' ', false, true},  {'\t', false, true}, {'\x01', false, true}, {'\0', true, false},
                        {'\r', false, false}, {'\r', true, true},  {'\n', false, false}, {'\n', true, true},
                        {'!', true, false},   {'\xA1', true, false}};
  for (const Case& c : cases) EXPECT_EQ(CQbxDataConvert::IsBlankChar(c.c, c.crlf), c.blank) << int(c.c);
}

TEST(QbxDataConvertTest, Trimming) {
  enum Op { kTrim, kLeft, kRight };
  struct Case {
    Op op;
    const char* text;
    const char* result;
  };
  // The literal with \x01 is split because a hex escape takes as many hex digits as follow, and
  // would swallow the b.
  const Case cases[] = {
      {kTrim, " 中 文\r\n　A ", "中文A"},
      {kTrim, "a\x01" "b", "ab"},
      {kTrim, "", ""},
      {kTrim, nullptr, ""},
      {kTrim, "x\xB0", "x\xB0"},  // a lead byte without a second byte is kept alone
      {kLeft, "\r\n　中 ", "中 "},
      {kLeft, "   ", ""},
      {kRight, "abc \t\r\n", "abc"},
      {kRight, "中文  ", "中文 "},  // a blank right after a double-byte character stays
      {kRight, "中 ", "中 "},
      {kRight, "ab ", "ab"},
      {kRight, "中　", "中"},
      {kRight, " ", ""},
      {kRight, "　　", ""},
      {kRight, "", ""},
  };
  for (const Case& c : cases) {
    const char* r = nullptr;
    switch (c.op) {
      case kTrim: r = CQbxDataConvert::Trim(c.text); break;
      case kLeft: r = CQbxDataConvert::TrimLeft(c.text); break;
      case kRight: r = CQbxDataConvert::TrimRight(c.text); break;
    }
    ASSERT_NE(r, nullptr);
    // Compared as hex, so that a failure shows the exact bytes of blanks and double-byte
    // characters.
    EXPECT_EQ(Hex(r), Hex(c.result)) << c.op << " " << (c.text ? Hex(c.text) : "null");
  }
}

TEST(QbxDataConvertTest, TrimWithoutMemoryReturnsTheArgument) {
  tirrel::test::ShortageGuard guard;
  const char* text = " a b ";
  tirrel::testing::FailAllocations(0, -1);
  const char* trimmed = CQbxDataConvert::Trim(text);
  const char* right = CQbxDataConvert::TrimRight(text);
  tirrel::testing::FailAllocations(0, 0);
  // Pointers are compared, not contents: without memory the caller gets its own text back, blanks
  // included.
  EXPECT_EQ(trimmed, text);
  EXPECT_EQ(right, text);
}

TEST(QbxDataConvertTest, StrCat) {
  EXPECT_STREQ(CQbxDataConvert::StrCat("中", "文"), "中文");
  EXPECT_STREQ(CQbxDataConvert::StrCat(nullptr, "b"), "b");
  EXPECT_STREQ(CQbxDataConvert::StrCat("", ""), "");
}

TEST(QbxDataConvertDeathTest, StrCatWithoutMemoryEndsTheProcess) {
  // The threadsafe style runs the test binary anew for the child, so the shortage and the message
  // sink set in the statement stay out of this process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        tirrel::test::StderrSink sink;
        platform::ui::SetMessageSink(&sink);
        tirrel::testing::FailAllocations(0, -1);
        CQbxDataConvert::StrCat("a", "b");
      },
      testing::ExitedWithCode(1), tirrel::test::OutMemoryPattern());
}

TEST(QbxDataConvertTest, Digits) {
  struct Case {
    char c;
    int base, value;
  };
  // Lower-case letters start at 36, so 'f' is 36 + 5 = 41 in base 64 and no digit in base 16. The
  // alphabet stops at 't' (55) and goes on with '!' (56), which leaves 'u' out.
  const Case cases[] = {{'0', 10, 0}, {'9', 10, 9},  {'9', 9, -1},  {'F', 16, 15}, {'f', 16, -1},
                        {'f', 64, 41}, {'t', 64, 55}, {'u', 64, -1}, {'!', 64, 56}, {'*', 64, 63},
                        {'0', 65, -1}, {'0', -1, -1}, {'\0', 64, -1}};
  for (const Case& c : cases) EXPECT_EQ(CQbxDataConvert::GetValue(c.c, c.base), c.value) << c.c << " " << c.base;
  EXPECT_EQ(CQbxDataConvert::GetChar(63, 64), '*');
  EXPECT_EQ(CQbxDataConvert::GetChar(15, 16), 'F');
  EXPECT_EQ(CQbxDataConvert::GetChar(16, 16), ' ');
  EXPECT_EQ(CQbxDataConvert::GetChar(-1, 10), ' ');
  // Base 70 is refused as a whole, so the value 64 does not read past the last digit.
  EXPECT_EQ(CQbxDataConvert::GetChar(64, 70), ' ');
}

// Sets the top bit of each byte, which is the form expected from the encoders when high is true.
std::string Marked(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = static_cast<char>(static_cast<unsigned char>(c) | 0x80);
  return out;
}

TEST(QbxDataConvertTest, Hexadecimal) {
  const unsigned char bytes[] = {0x0F, 0xA0};
  EXPECT_STREQ(CQbxDataConvert::GetString16(bytes, 2, false), "0FA0");
  EXPECT_EQ(std::string(CQbxDataConvert::GetString16(bytes, 2, true)), Marked("0FA0"));
  EXPECT_STREQ(CQbxDataConvert::GetString16(bytes, -1, false), "");
  EXPECT_STREQ(CQbxDataConvert::GetString16(bytes, 0, false), "");

  struct Case {
    std::string text;
    bool high;
    int size;
    int result;
    std::vector<unsigned char> bytes;  // the buffer afterwards
  };
  // The result counts the groups in the text, while the bytes column shows what was stored; the
  // two part in the case with size 1, which returns 2 but holds one byte.
  const std::vector<Case> cases = {
      {"0FA", false, 4, -1, {0, 0, 0, 0}},
      {"0fa0", false, 4, -1, {0, 0, 0, 0}},
      {"0F", false, 4, 1, {0x0F, 0, 0, 0}},
      {"0FA0", false, 4, 2, {0x0F, 0xA0, 0, 0}},
      {"0FA0", false, 1, 2, {0x0F}},  // as far as the buffer holds
      {Marked("0FA0"), true, 2, 2, {0x0F, 0xA0}},
      {"0FA0", true, 2, 2, {0x0F, 0xA0}},  // unmarked digits pass too
      {"", false, 2, 0, {0, 0}},
      {"0G", false, 2, -1, {0, 0}},
  };
  for (const Case& c : cases) {
    // Filled with 0xEE to show that the decoder clears the buffer itself, with one extra byte at
    // the end that must keep its value.
    std::vector<unsigned char> buffer(static_cast<size_t>(c.size) + 1, 0xEE);
    EXPECT_EQ(CQbxDataConvert::GetMem16(c.text.c_str(), buffer.data(), c.size, c.high), c.result) << c.text;
    EXPECT_EQ(std::vector<unsigned char>(buffer.begin(), buffer.begin() + c.size), c.bytes) << c.text;
    EXPECT_EQ(buffer[static_cast<size_t>(c.size)], 0xEE) << "written past the buffer: " << c.text;
  }
  unsigned char one = 0;
  // No room and no buffer are both refused before anything is written.
  EXPECT_EQ(CQbxDataConvert::GetMem16("00", &one, 0, false), -1);
  EXPECT_EQ(CQbxDataConvert::GetMem16("00", nullptr, 4, false), -1);
}

TEST(QbxDataConvertTest, Decimal) {
  const unsigned char bytes[] = {1, 255, 0};
  EXPECT_STREQ(CQbxDataConvert::GetString10(bytes, 3, false), "001255000");
  EXPECT_EQ(std::string(CQbxDataConvert::GetString10(bytes, 3, true)), Marked("001255000"));
  struct Case {
    std::string text;
    bool high;
    int result;
  };
  // In "255256" the second group is too large for a byte, and "0012" is no multiple of three.
  // Unlike hexadecimal, decimal with high refuses unmarked digits.
  const std::vector<Case> cases = {
      {"255256", false, -1}, {"001255", false, 2},       {"0012", false, -1},
      {"00A", false, -1},    {Marked("001255"), true, 2}, {"001255", true, -1},  // only marked digits with high
  };
  for (const Case& c : cases) {
    unsigned char buffer[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(CQbxDataConvert::GetMem10(c.text.c_str(), buffer, 3, c.high), c.result) << c.text;
    // Contents are checked only after success, since a failed call may leave part of its bytes
    // decoded.
    if (c.result == 2) {
      EXPECT_EQ(buffer[0], 1);
      EXPECT_EQ(buffer[1], 255);
    }
    // The decoder was told of three bytes, so the fourth must keep its filling.
    EXPECT_EQ(buffer[3], 0xEE);
  }
}

TEST(QbxDataConvertTest, SixtyFour) {
  // The last word uses different digits: 0x12345678 splits into 0, 18, 13, 5, 25 and 56, which is
  // "0ID5P!". The first fills every bit, and the small ones show that leading zeros are written.
  const uint32_t words[] = {0xFFFFFFFFu, 1u, 0u, 0x12345678u};
  EXPECT_STREQ(CQbxDataConvert::GetString64(words, 1, false), "3*****");
  EXPECT_STREQ(CQbxDataConvert::GetString64(words + 1, 1, false), "000001");
  EXPECT_STREQ(CQbxDataConvert::GetString64(words, -1, false), "");
  const std::string text = CQbxDataConvert::GetString64(words, 4, false);
  ASSERT_EQ(text.size(), 24u);
  // Only four words are offered to the decoder; the fifth shows whether it writes beyond them.
  uint32_t back[5] = {9, 9, 9, 9, 0xEEEEEEEE};
  EXPECT_EQ(CQbxDataConvert::GetMem64(text.c_str(), back, 4, false), 4);
  EXPECT_EQ(std::vector<uint32_t>(back, back + 4), std::vector<uint32_t>(words, words + 4));
  EXPECT_EQ(back[4], 0xEEEEEEEEu);
  const std::string marked = CQbxDataConvert::GetString64(words, 4, true);
  EXPECT_EQ(marked, Marked(text));
  EXPECT_EQ(CQbxDataConvert::GetMem64(marked.c_str(), back, 4, true), 4);
  EXPECT_EQ(back[3], 0x12345678u);

  // A negative count returns the number of words and writes nothing.
  uint32_t untouched = 7;
  // The four comes from the text's 24 digits over six, not from the count passed in.
  EXPECT_EQ(CQbxDataConvert::GetMem64(text.c_str(), &untouched, -1, false), 4);
  EXPECT_EQ(untouched, 7u);
  // Fewer words than the text holds: as many as fit, the count of the text.
  uint32_t two[3] = {0, 0, 0xEEEEEEEE};
  EXPECT_EQ(CQbxDataConvert::GetMem64(text.c_str(), two, 2, false), 4);
  EXPECT_EQ(two[1], 1u);
  EXPECT_EQ(two[2], 0xEEEEEEEEu);
  // Five digits make no whole word; the next text has six, but '~' is not in the alphabet.
  EXPECT_EQ(CQbxDataConvert::GetMem64("00000", two, 2, false), -1);
  EXPECT_EQ(CQbxDataConvert::GetMem64("00000~", two, 2, false), -1);
}

// Hexadecimal and decimal texts of random bytes agree with Python's.
TEST(QbxDataConvertTest, AgreesWithPython) {
  // Python prints the upper-case hex text, a space and the three-digit decimals with no line end,
  // so an independent implementation provides the expected text.
  std::vector<std::string> argv = {velmora::test::Python(), "-c",
                                   "import sys, binascii\n"
                                   "b = bytes(int(x) for x in sys.argv[1:])\n"
                                   "print(binascii.hexlify(b).decode().upper(), ''.join('%03d' % x for x in b), end='')"};
  std::vector<unsigned char> bytes;
  uint32_t seed = 12345;
  for (int i = 0; i < 200; ++i) {
    // A small generator with a fixed start gives the same 200 bytes on each run. Its unsigned
    // arithmetic wraps by definition, and the byte is taken from the upper half, as the low bits
    // of such a generator repeat quickly.
    seed = seed * 1103515245u + 12345u;
    bytes.push_back(static_cast<unsigned char>(seed >> 16));
    argv.push_back(std::to_string(bytes.back()));
  }
  std::string out;
  ASSERT_EQ(velmora::test::Run(argv, &out), 0);
  const std::string ours = std::string(CQbxDataConvert::GetString16(bytes.data(), 200, false)) + " " +
                           CQbxDataConvert::GetString10(bytes.data(), 200, false);
  EXPECT_EQ(ours, out);
  std::vector<unsigned char> back(200);
  // 200 bytes make 400 hex digits, so the cut ends just before the space and the decimal part.
  EXPECT_EQ(CQbxDataConvert::GetMem16(out.substr(0, 400).c_str(), back.data(), 200, false), 200);
  EXPECT_EQ(back, bytes);
}

TEST(QbxDataConvertTest, RadixTextsThrowWhenShortOfMemory) {
  tirrel::test::ShortageGuard guard;
  const unsigned char bytes[] = {1, 2};
  const uint32_t word = 5;
  // Runs the three encoders in turn, with the shortage set anew before each, since one setting
  // must not depend on what the call before used up.
  for (int which = 0; which < 3; ++which) {
    tirrel::testing::FailAllocations(0, 1);
    std::string thrown;
    // The handler names const char* because a string literal is thrown; a handler for
    // std::exception would not catch it.
    try {
      if (which == 0) CQbxDataConvert::GetString16(bytes, 2, false);
      if (which == 1) CQbxDataConvert::GetString10(bytes, 2, false);
      if (which == 2) CQbxDataConvert::GetString64(&word, 1, false);
    } catch (const char* text) {
      thrown = text;
    }
    // If nothing was thrown the string is still empty and the check fails, so a call that succeeds
    // is caught as well.
    EXPECT_EQ(thrown, "Allocate memory failure!") << which;
  }
}

}  // namespace
