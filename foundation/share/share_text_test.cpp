/*
 * Checks the scrambling in three ways: against a separate Python codec, by round trips of random
 * text, and by a few fixed pairs. The codec test writes its cases to a file, runs the Python
 * script on it and compares the answers line by line, so the order of the cases must be the same
 * when writing and reading.
 */
#include "foundation/share/share_text.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/testkit/hex_text.h"
#include "tests/testkit/temp_root.h"

namespace foundation {
namespace {

// An empty text is shown as "-", so that its case line still has something after the letter and an
// empty result can be told from a blank line.
std::string Hex(std::string_view bytes) {
  const std::string hex = velmora::test::Hex(bytes);
  return hex.empty() ? "-" : hex;
}

// The practice shell and the client scramble on one side and unscramble on
// the other, so both directions are checked byte for byte against an
// independent Python codec written from the rules (share_text_peer.py).
TEST(ShareText, AgreesWithAnIndependentCodec) {
  std::vector<std::string> plain = {
      "",
      "a",
      "ab",
      "abc",
      "abcd",
      "abcde",
      "[HLGAP0001|\xD6\xB5]",  // a gap text entry, GBK
      "[HLX]123,0001,\xBF\xBC\xCA\xD4,1,2,3,4,5,6,7,8,9,10,11,12,13[HLY]",
      "~~~",  // text that looks like filler
      "0123",
  };
  // Holds each byte value from 1 to 255 once; zero is left out because the texts must stay free of
  // NUL.
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  plain.push_back(all);
  // The fixed seed makes a failing case repeatable. Lengths 0 to 23 meet every filler count
  // several times, and 1 + random() % 255 never yields zero.
  std::mt19937 random(7);
  for (size_t length = 0; length < 24; ++length) {
    std::string text;
    for (size_t i = 0; i < length; ++i) text += static_cast<char>(1 + random() % 255);
    plain.push_back(text);
  }
  // Scrambled texts, well-formed and not, for the decoder.
  std::vector<std::string> scrambled = {"", "0", "1", "abc", "cadb", "cadb0", "cadb9", "cadbx", "~~~~3", "~~~~4",
                                        "cadb0e", "ab~~2", "abcd3"};
  // Adds the encoder's own output, so the decoder also sees a valid form of every plain text.
  for (const std::string& p : plain) scrambled.push_back(EncodeShareText(p));

  std::ostringstream cases;
  for (const std::string& p : plain) cases << "E " << Hex(p) << "\n";
  for (const std::string& s : scrambled) cases << "D " << Hex(s) << "\n";
  velmora::test::TempRoot root;
  const auto input = root.root() / "cases.txt";
  velmora::test::WriteFile(input, cases.str());
  std::string output;
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(),
                                (velmora::test::SourceDir() / "foundation/share/share_text_peer.py").string(),
                                input.string()},
                               &output),
            0);
  std::istringstream lines(output);
  std::string line;
  for (const std::string& p : plain) {
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(Hex(EncodeShareText(p)), line) << "encode " << Hex(p);
  }
  // Filler bytes are dropped without a look at their value: "ab~~2" unscrambles to "b~a~" and
  // gives "b~".
  for (const std::string& s : scrambled) {
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(Hex(DecodeShareText(s)), line) << "decode " << Hex(s);
  }
  // A line left over would mean that the script answered more cases than were asked.
  EXPECT_FALSE(std::getline(lines, line));
}

TEST(ShareText, RoundTripsWithoutNulBytes) {
  std::mt19937 random(11);
  for (size_t length = 0; length < 40; ++length) {
    std::string text;
    for (size_t i = 0; i < length; ++i) text += static_cast<char>(1 + random() % 255);
    std::string scrambled = EncodeShareText(text);
    EXPECT_EQ((scrambled.size() - 1) % 4, 0u);
    EXPECT_EQ(scrambled.find('\0'), std::string::npos);
    EXPECT_EQ(DecodeShareText(scrambled), text);
  }
}

TEST(ShareText, KnownScrambles) {
  EXPECT_EQ(EncodeShareText("abcd"), "cadb0");
  EXPECT_EQ(EncodeShareText("abcde"), "cadb~e~~3");
  EXPECT_EQ(DecodeShareText("cadb0"), "abcd");
  EXPECT_NE(EncodeShareText("[HLX]1,a[HLY]").find("[HLX]"), 0u);
  EXPECT_EQ(DecodeShareText("0"), "");  // empty text, no filler
}

}  // namespace
}  // namespace foundation
