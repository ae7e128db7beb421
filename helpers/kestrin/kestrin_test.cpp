// The Kestrin export as Velmora calls it: loaded by name, one call each.
#include "helpers/kestrin/kestrin.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "helpers/kestrin/des_cipher.h"
#include "platform/module/module.h"
#include "tests/testkit/hex_text.h"
#include "tests/testkit/temp_root.h"

namespace {

// Loads the library afresh for each test and wraps the exported function, so that the tests can
// work with std::string. The wrappers own the output buffers that the function requires of its
// caller.
class KestrinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test calls through a null
    // pointer.
    ASSERT_TRUE(library_.Load("Kestrin.dll")) << library_.error();
    kestrin_ = library_.Function<KestrinFunction>("Kestrin");
    ASSERT_NE(kestrin_, nullptr);
  }

  // Enciphers with a buffer sized as the caller sizes it.
  std::string Encipher(const std::string& plain, const std::string& key) {
    // Nine characters make two blocks: 2 x 16 + 2 = 34 bytes, where 32 digits and the zero need
    // 33.
    std::vector<char> out((plain.size() + 7) / 8 * 16 + 2, '\0');
    EXPECT_TRUE(kestrin_(out.data(), plain.c_str(), key.c_str(), 1));
    return out.data();
  }
  std::vector<char> DecipherRaw(const std::string& hex, const std::string& key, bool* ok) {
    // More room than deciphering needs. The filler is not zero, so a zero found in the buffer was
    // written by the function.
    std::vector<char> out((hex.size() + 7) / 8 * 16 + 2, '\x55');
    *ok = kestrin_(out.data(), hex.c_str(), key.c_str(), 0);
    return out;
  }
  std::string Decipher(const std::string& hex, const std::string& key) {
    bool ok = false;
    auto out = DecipherRaw(hex, key, &ok);
    EXPECT_TRUE(ok);
    // The conversion to a string stops at the first zero, which cuts off the block padding along
    // with the terminator.
    return out.data();
  }

  velmora::test::TempRoot root_;
  platform::module::Library library_;
  KestrinFunction kestrin_ = nullptr;
};

std::string Hex(const std::string& bytes) { return velmora::test::Hex(bytes, true); }

TEST_F(KestrinTest, LengthsFollowTheBlocks) {
  const struct {
    std::string plain;
    // The edges of the rounding: nothing, one character, exactly one block, one character more,
    // and 17 characters, which take three blocks or 48 digits.
    size_t digits;
  } kCases[] = {{"", 0}, {"1", 16}, {"12345678", 16}, {"123456789", 32}, {"98.50", 16}, {std::string(17, 'x'), 48}};
  for (const auto& c : kCases) {
    std::string hex = Encipher(c.plain, "0123456789ABCDEF");
    EXPECT_EQ(hex.size(), c.digits) << c.plain;
    EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos) << hex;
    EXPECT_EQ(Decipher(hex, "0123456789ABCDEF"), c.plain);
  }
}

TEST_F(KestrinTest, KeyIsItsFirstSixteenBytesZeroPadded) {
  // This key is exactly 16 letters long, so the QRST added in the next check lies beyond the part
  // that is used.
  std::string a = Encipher("87.25", "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(Encipher("87.25", "ABCDEFGHIJKLMNOPQRST"), a);
  // P (0x50) and Q (0x51) differ only in their lowest bit. Standard DES treats that bit as parity
  // and ignores it, so the difference shows only because the default form numbers bits from the
  // least significant one.
  EXPECT_NE(Encipher("87.25", "ABCDEFGHIJKLMNOQ"), a);

  // A short key leaves K2 zero: triple DES, not single DES under K1.
  std::string shortKey = Encipher("87.25", "KEY");
  uint8_t k1[8] = {'K', 'E', 'Y', 0, 0, 0, 0, 0};
  uint8_t block[8] = {'8', '7', '.', '2', '5', 0, 0, 0};
  // Default form, as in Kestrin itself; with DesForm::Standard() the outputs would differ whatever
  // K2 is, and the check would prove nothing.
  kestrin::CDesCipher single;
  single.SetKey(k1);
  single.Encipher(block);
  EXPECT_NE(shortKey, Hex(std::string(reinterpret_cast<char*>(block), 8)));
  uint8_t k16[16] = {'K', 'E', 'Y'};
  uint8_t block3[8] = {'8', '7', '.', '2', '5', 0, 0, 0};
  kestrin::CTripleDes(k16).Encipher(block3);
  EXPECT_EQ(shortKey, Hex(std::string(reinterpret_cast<char*>(block3), 8)));
}

TEST_F(KestrinTest, DecipheringAcceptsLowerCaseAndKeepsWholeBlocks) {
  // Sixteen characters fill two blocks exactly, so no padding is there to pass for the terminator.
  std::string hex = Encipher("12345678ABCDEFGH", "key");
  std::string lower;
  for (char c : hex) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  bool ok = false;
  auto out = DecipherRaw(lower, "key", &ok);
  ASSERT_TRUE(ok);
  // Compares 17 bytes, the text and the zero behind it.
  EXPECT_EQ(std::string(out.data(), 17), std::string("12345678ABCDEFGH") + '\0');
}

TEST_F(KestrinTest, MalformedCipherTextIsRefused) {
  // The first three have odd lengths (1, 3 and 17). The last two have 16 characters and fail on a
  // single one: the G at the very end and the blank inside.
  for (std::string bad : {"0", "ABC", "0123456789ABCDEF0", "0123456789ABCDEG", "01 3456789ABCDEF"}) {
    // Starts as the opposite of the expected result, so the value checked must come from the call.
    bool ok = true;
    auto out = DecipherRaw(bad, "key", &ok);
    EXPECT_FALSE(ok) << bad;
    EXPECT_EQ(out[0], '\0') << bad;
  }
  bool ok = false;
  auto out = DecipherRaw("", "key", &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(out[0], '\0');
}

// The exam-site side has its own implementation; a model written apart in
// Python must agree on random texts and keys, both ways.
TEST_F(KestrinTest, AgreesWithIndependentModel) {
  std::mt19937 rng(2024);
  struct Case {
    std::string key, plain;
  };
  std::vector<Case> cases;
  for (int i = 0; i < 60; ++i) {
    Case c;
    // Lengths 0 to 20 cover empty, short and full keys, and keys whose tail past 16 bytes is
    // ignored.
    int keyLength = static_cast<int>(rng() % 21);
    // Values 1 to 255: a zero byte would end the text early at c_str().
    for (int k = 0; k < keyLength; ++k) c.key += static_cast<char>(1 + rng() % 255);
    int plainLength = static_cast<int>(rng() % 40);
    for (int k = 0; k < plainLength; ++k) c.plain += static_cast<char>(1 + rng() % 255);
    cases.push_back(c);
  }
  auto file = root_.root() / "cases.txt";
  {
    std::ofstream f(file);
    // An empty key is written as one zero byte to keep its field from being blank; zero padding
    // makes both the same key.
    for (const auto& c : cases) f << "e " << (c.key.empty() ? "00" : Hex(c.key)) << ' ' << Hex(c.plain) << '\n';
  }
  std::string output;
  auto script = velmora::test::SourceDir() / "tests/peers/kestrin/kestrin_des.py";
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), script.string(), file.string()}, &output), 0);
  std::vector<std::string> expected;
  for (size_t start = 0, end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
    expected.push_back(output.substr(start, end - start));
  // Must hold before the loop below uses one index for both lists.
  ASSERT_EQ(expected.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    std::string hex = Encipher(cases[i].plain, cases[i].key);
    EXPECT_EQ(hex, expected[i]) << i;
    EXPECT_EQ(Decipher(hex, cases[i].key), cases[i].plain) << i;
  }

  // The model's deciphering of our cipher texts.
  {
    std::ofstream f(file);
    for (const auto& c : cases)
      f << "d " << (c.key.empty() ? "00" : Hex(c.key)) << ' ' << Encipher(c.plain, c.key) << '\n';
  }
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), script.string(), file.string()}, &output), 0);
  size_t i = 0;
  for (size_t start = 0, end; (end = output.find('\n', start)) != std::string::npos; start = end + 1, ++i) {
    // The model returns whole blocks, so the plain text is padded to match: 13 characters get 3
    // zeros. The outer % 8 keeps 16 characters from getting 8 more.
    std::string padded = cases[i].plain + std::string((8 - cases[i].plain.size() % 8) % 8, '\0');
    EXPECT_EQ(output.substr(start, end - start), Hex(padded)) << i;
  }
  // Catches output that ends early, which the loop alone would accept.
  EXPECT_EQ(i, cases.size());
}

}  // namespace
