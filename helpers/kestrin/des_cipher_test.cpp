/*
 * Checks the DES and triple DES ciphers from two sides. In the standard form their output is
 * compared with published vectors and with the openssl command on random keys. For the eight
 * settings of the three form flags, deciphering must undo enciphering and no two settings may give
 * the same output. Blocks are changed in place, so the plain text is kept apart for the
 * comparison.
 */
#include "helpers/kestrin/des_cipher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/testkit/hex_text.h"
#include "tests/testkit/temp_root.h"

namespace kestrin {
namespace {

// Takes the digits in pairs, so "4E6F" gives the bytes 4E and 6F; a last digit without a partner
// is dropped.
std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

std::string ToHex(const uint8_t* data, size_t n) {
  return velmora::test::Hex({reinterpret_cast<const char*>(data), n}, true);
}

std::vector<uint8_t> RandomBytes(std::mt19937& rng, size_t n) {
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

struct Vector {
  const char *key, *plain, *cipher;
};

// Published single-DES vectors (FIPS 81 example, the classic "Now is t" and
// the weak-looking key that gives zero).
TEST(DesCipherTest, StandardFormMatchesPublishedVectors) {
  const Vector kVectors[] = {
      {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
      {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},
      {"0E329232EA6D0D73", "8787878787878787", "0000000000000000"},
      {"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},
      {"8001010101010101", "0000000000000000", "95A8D72813DAA94D"},
  };
  for (const auto& v : kVectors) {
    CDesCipher des(DesForm::Standard());
    // The temporary vector lives until SetKey returns, which suffices because the cipher holds
    // subkeys and no pointer to the key.
    des.SetKey(FromHex(v.key).data());
    auto block = FromHex(v.plain);
    des.Encipher(block.data());
    EXPECT_EQ(ToHex(block.data(), 8), v.cipher) << v.key;
    des.Decipher(block.data());
    EXPECT_EQ(ToHex(block.data(), 8), v.plain) << v.key;
  }
}

// openssl as the independent standard: single DES (legacy provider) and
// two-key EDE on random keys, many blocks per key, in ECB.
std::string OpenSslEcb(const std::string& cipher, const std::vector<uint8_t>& key, const std::vector<uint8_t>& data,
                       bool legacy) {
  velmora::test::TempRoot root;
  auto in = root.root() / "in.bin", out = root.root() / "out.bin";
  velmora::test::WriteFile(in, std::string(data.begin(), data.end()));
  // -nopad because the data is whole blocks already; with padding openssl would append a 17th
  // block and the lengths would differ.
  std::vector<std::string> argv = {"openssl", "enc", cipher, "-nopad", "-K", ToHex(key.data(), key.size()),
                                   "-in", in.string(), "-out", out.string()};
  // Naming a provider stops openssl from loading the default one by itself, so both are listed.
  if (legacy) {
    argv.insert(argv.end(), {"-provider", "legacy", "-provider", "default"});
  }
  // This text is not hexadecimal, so it can equal no ToHex result and the caller's comparison
  // fails.
  if (velmora::test::Run(argv) != 0) return "openssl failed";
  std::string r = velmora::test::ReadFile(out);
  return ToHex(reinterpret_cast<const uint8_t*>(r.data()), r.size());
}

TEST(DesCipherTest, StandardFormAgreesWithOpenSsl) {
  // The fixed seed gives the same keys and data in every run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (bool triple : {false, true}) {
    for (int k = 0; k < 8; ++k) {
      auto key = RandomBytes(rng, triple ? 16 : 8);
      auto data = RandomBytes(rng, 8 * 16);
      std::string expected = OpenSslEcb(triple ? "-des-ede" : "-des-ecb", key, data, !triple);
      // Key sizes differ, so each form gets its own key: 8 bytes or 16.
      std::vector<uint8_t> key16 = key, key8 = key;
      // Both ciphers are set up in each pass, though run uses one. An 8-byte key is zero-filled to
      // 16 here so that the unused CTripleDes can still read its 16 bytes.
      key16.resize(16);
      key8.resize(8);
      CDesCipher single(DesForm::Standard());
      single.SetKey(key8.data());
      CTripleDes ede(key16.data(), DesForm::Standard());
      auto run = [&](uint8_t* block, bool decipher) {
        if (triple)
          decipher ? ede.Decipher(block) : ede.Encipher(block);
        else
          decipher ? single.Decipher(block) : single.Encipher(block);
      };
      auto mine = data;
      for (size_t b = 0; b < mine.size(); b += 8) run(mine.data() + b, false);
      ASSERT_EQ(ToHex(mine.data(), mine.size()), expected) << triple;
      for (size_t b = 0; b < mine.size(); b += 8) run(mine.data() + b, true);
      EXPECT_EQ(mine, data) << triple;
    }
  }
}

// Every combination of the departures is a cipher: deciphering inverts it,
// and each departure changes the output.
TEST(DesCipherTest, EveryFormInvertsAndEachDepartureMatters) {
  std::mt19937 rng(3);
  auto key = RandomBytes(rng, 8);
  auto plain = RandomBytes(rng, 8);
  std::vector<std::string> outputs;
  for (int mask = 0; mask < 8; ++mask) {
    // Bits 0, 1 and 2 of mask set the flags in their declared order: mask 5 gives lsbFirstBytes
    // and finalSwap without lsbFirstSbox.
    DesForm form{(mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0};
    CDesCipher des(form);
    des.SetKey(key.data());
    auto block = plain;
    des.Encipher(block.data());
    outputs.push_back(ToHex(block.data(), 8));
    des.Decipher(block.data());
    EXPECT_EQ(block, plain) << mask;
  }
  // std::unique drops only adjacent equals, hence the sort; it returns the end only if all eight
  // outputs differ.
  std::sort(outputs.begin(), outputs.end());
  EXPECT_EQ(std::unique(outputs.begin(), outputs.end()), outputs.end());
}

}  // namespace
}  // namespace kestrin
