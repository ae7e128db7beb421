/*
 * Checks the coder file to file: its output must equal stored reference codes byte for byte, its
 * own codes must expand to the input, and the published program must read its codes and write the
 * same ones. The fixture's Encode and Decode each write in_, run a fresh coder and read out_ back.
 * They share those two paths, so a call overwrites what the one before left, and the tests carry
 * data between calls as strings. The last tests cover cut codes and unusable paths, with the error
 * each must report.
 */
#include "helpers/squale/lzari_coder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/testkit/reference_data.h"
#include "tests/testkit/reference_programs.h"
#include "tests/testkit/temp_root.h"

namespace squale {
namespace {

namespace fsys = std::filesystem;
using velmora::test::ReadFile;
using velmora::test::WriteFile;

// Vectors made with the published 1989 program (see its README).
fsys::path VectorFolder() { return velmora::test::ReferenceDataDir() / "lzari"; }

class LzariCoderTest : public ::testing::Test {
 protected:
  // A failed encode is recorded but does not stop the test, since gtest's ASSERT macros cannot be
  // used in a function that returns a value.
  std::string Encode(const std::string& data) {
    WriteFile(in_, data);
    CLzariCoder coder;
    EXPECT_TRUE(coder.EncodeFile(in_.string(), out_.string()));
    return ReadFile(out_);
  }
  // Success is returned rather than expected, so that tests of bad codes can ask for false. The
  // output is read after a failure too.
  bool Decode(const std::string& code, std::string* data, CLzariCoder::Error* error = nullptr) {
    WriteFile(in_, code);
    CLzariCoder coder;
    bool ok = coder.DecodeFile(in_.string(), out_.string());
    if (error) *error = coder.error();
    *data = ReadFile(out_);
    return ok;
  }

  // Must stay above the paths: members are initialised in declaration order, and both paths are
  // built from it.
  velmora::test::TempRoot root_;
  fsys::path in_ = root_.root() / "in.bin", out_ = root_.root() / "out.bin";
};

TEST_F(LzariCoderTest, ReproducesEveryReferenceVector) {
  const char* kNames[] = {"empty",         "one_byte_A",  "two_bytes_AB",     "a_x60",     "a_x61",
                          "pattern7_4096", "gbk_text_5000", "random_100k", "text_random_100k", "mixed_300k"};
  VELMORA_NEEDS_REFERENCE_DATA("lzari");
  for (const char* name : kNames) {
    std::string input = ReadFile(VectorFolder() / (std::string(name) + ".in"));
    std::string coded = ReadFile(VectorFolder() / (std::string(name) + ".out"));
    ASSERT_GE(coded.size(), 4u) << name;
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing whole binary files.
    EXPECT_TRUE(Encode(input) == coded) << name;
    std::string decoded;
    EXPECT_TRUE(Decode(coded, &decoded)) << name;
    EXPECT_TRUE(decoded == input) << name;
  }
}

TEST_F(LzariCoderTest, SmallCodesAreExact) {
  // The lengths are given because the codes hold zero bytes, at which a plain literal would end.
  // In the last case 0x3c is the length 60, and four code bytes follow.
  EXPECT_EQ(Encode(""), std::string("\0\0\0\0", 4));
  EXPECT_EQ(Encode("A"), std::string("\x01\0\0\0\xca\x80", 6));
  EXPECT_EQ(Encode("AB"), std::string("\x02\0\0\0\xca\xd4\x80", 7));
  EXPECT_EQ(Encode(std::string(60, 'a')), std::string("\x3c\0\0\0\xb0\x1b\x52\x40", 8));
}

TEST_F(LzariCoderTest, RoundTripsRandomFilesOfManySizes) {
  std::mt19937 rng(99);
  // Sizes sit one either side of 60, 120 and the 4096-byte ring, and at 4096 - 60 = 4036. The
  // largest goes round the ring about 61 times.
  const size_t kSizes[] = {1, 2, 3, 4, 17, 59, 60, 61, 62, 119, 120, 121, 4035, 4036, 4095, 4096, 4097, 8192, 70001,
                           250000};
  for (size_t size : kSizes) {
    for (int kind = 0; kind < 3; ++kind) {
      std::string data(size, '\0');
      for (size_t i = 0; i < size; ++i) {
        switch (kind) {
          case 0:  // incompressible
            data[i] = static_cast<char>(rng());
            break;
          case 1:  // few symbols, long matches at every distance
            data[i] = static_cast<char>("ab \n"[rng() % 4]);
            break;
          default:  // runs and repeats far back in the ring
            // Past index 4000, seven bytes in eight copy one from 3961 to 4000 back, inside the
            // ring: byte 5000 takes one of 1000 to 1039. Smaller files get only the 64 random
            // values.
            data[i] = i > 4000 && rng() % 8 ? data[i - 4000 + rng() % 40] : static_cast<char>(rng() % 64);
            break;
        }
      }
      std::string code = Encode(data);
      std::string back;
      ASSERT_TRUE(Decode(code, &back)) << size << '/' << kind;
      ASSERT_TRUE(back == data) << size << '/' << kind;
    }
  }
}

// The published program itself on inputs the stored vectors do not hold:
// paper-like data whose match trees have long one-sided paths, with many
// symbol-model rescales; each side decodes the other's code.
TEST_F(LzariCoderTest, MatchesThePublishedProgramOnPaperLikeData) {
  std::string why;
  const fsys::path lzari = velmora::test::BuildReferenceProgram("lzari", root_.root(), &why);
  if (lzari.empty()) GTEST_SKIP() << why;
  // Separate names from in_ and out_, so that the fixture's calls leave the program's files alone.
  const fsys::path in = root_.root() / "ref.in", code = root_.root() / "ref.code", back = root_.root() / "ref.back";
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    const std::string data = velmora::test::PaperLikeData(seed == 1 ? 200000 : 80000, seed);
    const std::string ours = Encode(data);
    WriteFile(in, data);
    std::string output;
    ASSERT_EQ(velmora::test::Run({lzari.string(), "e", in.string(), code.string()}, &output), 0);
    EXPECT_TRUE(ReadFile(code) == ours);
    // The program's input file is reused here and now holds our code, for it to expand.
    WriteFile(in, ours);
    ASSERT_EQ(velmora::test::Run({lzari.string(), "d", in.string(), back.string()}, &output), 0);
    EXPECT_TRUE(ReadFile(back) == data);
    std::string decoded;
    EXPECT_TRUE(Decode(ReadFile(code), &decoded));
    EXPECT_TRUE(decoded == data);
  }
}

TEST_F(LzariCoderTest, CutCodeIsAReadError) {
  VELMORA_NEEDS_REFERENCE_DATA("lzari");
  std::string code = ReadFile(VectorFolder() / "text_random_100k.out");
  ASSERT_GT(code.size(), 1000u);
  std::string back;
  CLzariCoder::Error error;
  // Cuts at 2 and 3 fall inside the length word, and 4 leaves the word with no code. The last
  // takes 8 bytes off because the decoder tolerates a code that is short by a few.
  for (size_t keep : {size_t{2}, size_t{3}, size_t{4}, size_t{5}, size_t{100}, code.size() / 2, code.size() - 8}) {
    EXPECT_FALSE(Decode(code.substr(0, keep), &back, &error)) << keep;
    EXPECT_EQ(error, CLzariCoder::Error::kRead) << keep;
    EXPECT_LT(back.size(), 102400u) << keep;
  }
  // A size of 0 ends the code at once: an empty output.
  EXPECT_TRUE(Decode(std::string("\0\0\0\0garbage", 11), &back));
  EXPECT_EQ(back, "");
}

TEST_F(LzariCoderTest, MissingInputAndUnwritableOutputFail) {
  // One coder serves all three calls, so the last check also shows that a new error replaces the
  // one before.
  CLzariCoder coder;
  EXPECT_FALSE(coder.EncodeFile((root_.root() / "missing").string(), out_.string()));
  EXPECT_EQ(coder.error(), CLzariCoder::Error::kOpenInput);
  WriteFile(in_, "abc");
  EXPECT_FALSE(coder.EncodeFile(in_.string(), (root_.root() / "no/such/folder/x").string()));
  EXPECT_EQ(coder.error(), CLzariCoder::Error::kCreateOutput);
  EXPECT_FALSE(coder.DecodeFile((root_.root() / "missing").string(), out_.string()));
  EXPECT_EQ(coder.error(), CLzariCoder::Error::kOpenInput);
}

}  // namespace
}  // namespace squale
