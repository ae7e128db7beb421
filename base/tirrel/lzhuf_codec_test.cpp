// The coder against the published program's output (shared reference
// vectors), and its refusals of damaged blocks.
#include "base/tirrel/lzhuf_codec.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "base/tirrel/qbx_ctrl_vc.h"
#include "platform/ui/ui.h"
#include "tests/testkit/reference_data.h"
#include "tests/testkit/reference_programs.h"
#include "tests/testkit/temp_root.h"

namespace fs = std::filesystem;
using velmora::test::ReadFile;
using velmora::test::WriteFile;

namespace {

fs::path VectorDir() { return velmora::test::ReferenceDataDir() / "lzhuf"; }

// Runs the codec on real files in a temporary directory. Each test gets one codec object and may
// use it for many calls, so a Decode that follows an Encode or a refused block must start afresh.
class LzhufCodec : public ::testing::Test {
 protected:
  // Codes data into a block file at offset `at`; returns the block.
  std::string EncodeBytes(const std::string& data, int32_t at = 0, const std::string& prefix = "") {
    // Codes through in.bin into out.bin. The result is cut from the file at the offset, so callers
    // see a block that starts with its own header whatever the prefix was.
    fs::path in = dir_ / "in.bin", out = dir_ / "out.bin";
    WriteFile(in, data);
    // The output must exist before it is opened, because "rb+" does not create a file. That mode
    // also keeps the prefix, which "wb" would have erased.
    WriteFile(out, prefix);
    std::FILE* fi = std::fopen(in.c_str(), "rb");
    std::FILE* fo = std::fopen(out.c_str(), "rb+");
    int32_t written = codec_.Encode(fi, fo, 0, at, -1);
    // Both files are closed before the output is read back; until then coded bytes may still sit
    // in the stdio buffer.
    std::fclose(fi);
    std::fclose(fo);
    std::string file = ReadFile(out);
    // Encode reports the length of the block, so this holds only when the file ends where the
    // block ends. Old bytes left behind the block would fail here.
    EXPECT_EQ(written, static_cast<int32_t>(file.size()) - at) << codec_.GetError();
    return file.substr(static_cast<size_t>(at));
  }
  // Decodes a block; the result and the bytes written.
  int32_t DecodeBytes(const std::string& block, std::string* data) {
    fs::path in = dir_ / "blk.bin", out = dir_ / "dec.bin";
    WriteFile(in, block);
    // An empty file is made first, again because "rb+" needs one. It also clears the output of an
    // earlier call in the same test.
    WriteFile(out, "");
    std::FILE* fi = std::fopen(in.c_str(), "rb");
    std::FILE* fo = std::fopen(out.c_str(), "rb+");
    int32_t n = codec_.Decode(fi, fo, 0, 0);
    std::fclose(fi);
    std::fclose(fo);
    *data = ReadFile(out);
    return n;
  }
  // Overwrites one 32-bit header word, low byte first. As the tests use it, word 0 is the tag, 1
  // the method, 2 the plain size, 3 the coded size, and word 6 the sum of words 0 to 5. With
  // fixSum the sum is renewed, so the damage gets past the checksum and reaches a later check.
  static std::string Patch(std::string block, size_t word, uint32_t value, bool fixSum) {
    for (int i = 0; i < 4; ++i) block[word * 4 + i] = static_cast<char>(value >> (8 * i));
    if (fixSum) {
      uint32_t sum = 0;
      for (size_t w = 0; w < 6; ++w) {
        uint32_t v = 0;
        // The cast to unsigned char keeps a byte such as 0x80 from being sign-extended over the
        // higher bytes of the word.
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(block[w * 4 + i])) << (8 * i);
        sum += v;
      }
      for (int i = 0; i < 4; ++i) block[24 + i] = static_cast<char>(sum >> (8 * i));
    }
    return block;
  }

  velmora::test::TempRoot root_;
  // Initialised from root_, so it must stay declared after it: members are built in order of
  // declaration.
  fs::path dir_ = root_.root();
  CQbxLzhufCodec codec_;
};

TEST_F(LzhufCodec, ReproducesThePublishedStreamsByteForByte) {
  const char* names[] = {"empty", "one_byte_A", "two_bytes_AB", "a_x60", "a_x61", "pattern7_4096",
                         "gbk_text_5000", "random_100k", "text_random_100k", "mixed_300k"};
  VELMORA_NEEDS_REFERENCE_DATA("lzhuf");
  for (const char* name : names) {
    SCOPED_TRACE(name);
    std::string input = ReadFile(VectorDir() / (std::string(name) + ".in"));
    std::string expected = ReadFile(VectorDir() / (std::string(name) + ".out"));
    // The strings are compared inside EXPECT_TRUE, so a mismatch does not print some hundred
    // thousand binary bytes.
    EXPECT_TRUE(EncodeBytes(input) == expected);
    std::string decoded;
    EXPECT_EQ(DecodeBytes(expected, &decoded), static_cast<int32_t>(input.size())) << codec_.GetError();
    EXPECT_TRUE(decoded == input);
  }
}

// The published program itself on inputs the stored vectors do not hold:
// paper-like data whose match trees have long one-sided paths, with many
// tree rebuilds. Its output is the size (4 bytes) and the stream our block
// holds after its header; each side decodes the other's stream.
TEST_F(LzhufCodec, MatchesThePublishedProgramOnPaperLikeData) {
  std::string why;
  const fs::path lzhuf = velmora::test::BuildReferenceProgram("lzhuf", dir_, &why);
  // When the program cannot be built the test is skipped with the reason, not failed.
  if (lzhuf.empty()) GTEST_SKIP() << why;
  const fs::path in = dir_ / "ref.in", code = dir_ / "ref.code", back = dir_ / "ref.back";
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    const std::string data = velmora::test::PaperLikeData(seed == 1 ? 200000 : 80000, seed);
    const std::string block = EncodeBytes(data);
    WriteFile(in, data);
    std::string output;
    ASSERT_EQ(velmora::test::Run({lzhuf.string(), "e", in.string(), code.string()}, &output), 0);
    const std::string published = ReadFile(code);
    ASSERT_GT(published.size(), 4u);
    // Our header takes 28 bytes (seven words) and the program's takes 4; behind them the two
    // streams must be identical.
    EXPECT_TRUE(block.substr(28) == published.substr(4));
    EXPECT_EQ(block.substr(8, 4), published.substr(0, 4));
    // Builds a file in the program's own format from our block: the plain size from word 2, then
    // the stream.
    WriteFile(in, block.substr(8, 4) + block.substr(28));
    ASSERT_EQ(velmora::test::Run({lzhuf.string(), "d", in.string(), back.string()}, &output), 0);
    EXPECT_TRUE(ReadFile(back) == data);
    std::string decoded;
    EXPECT_EQ(DecodeBytes(block, &decoded), static_cast<int32_t>(data.size()));
    EXPECT_TRUE(decoded == data);
  }
}

// With nothing to code, the checksum is the tag plus the method: 0x42464251 + 1 = 0x42464252,
// stored low byte first as 52 42 46 42.
TEST_F(LzhufCodec, EmptyInputIsTheHeaderAlone) {
  std::string block = EncodeBytes("");
  const unsigned char expected[] = {0x51, 0x42, 0x46, 0x42, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                    0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0x52, 0x42, 0x46, 0x42};
  EXPECT_EQ(block, std::string(reinterpret_cast<const char*>(expected), sizeof expected));
}

// The old file is 1038 bytes long, 1000 to keep and 38 to replace. EncodeBytes checks that the
// file ends with the block, and the lines below that the first 1000 bytes are untouched.
TEST_F(LzhufCodec, CodesAtAnOffsetAndCutsWhatFollows) {
  std::string prefix(1000, 'P');
  prefix += "trailing bytes that the block replaces";
  std::string block = EncodeBytes("hello hello hello", 1000, prefix);
  std::string file = ReadFile(dir_ / "out.bin");
  EXPECT_EQ(file.substr(0, 1000), std::string(1000, 'P'));
  std::string decoded;
  EXPECT_EQ(DecodeBytes(block, &decoded), 17);
  EXPECT_EQ(decoded, "hello hello hello");
}

TEST_F(LzhufCodec, ProgressAdvancesOncePerInputByte) {
  // A width and a range of 100000 give a step of 1, so the bar follows even single-byte moves and
  // its last position is their sum. The bar has to be attached before the range is set, since
  // SetCtrlRange refuses without one.
  platform::ui::MemoryProgressBar bar(100000);
  CQbxCtrlVC progress;
  progress.SetCtrl(&bar);
  progress.SetCtrlRange(100000);
  codec_.SetProgress(&progress);
  EncodeBytes(std::string(5000, 'x'));
  EXPECT_EQ(bar.GetPos(), 5000);
}

TEST_F(LzhufCodec, RefusesDamagedHeaders) {
  std::string block = EncodeBytes("some text to code, some text to code");
  std::string decoded;
  // The first case leaves the sum stale, so the checksum catches it. The next two renew it and
  // fail on the method and on the tag, whose bytes are stored in reverse. The last has 20 bytes,
  // too few for the 28-byte header.
  struct Case {
    std::string block;
    const char* error;
  } cases[] = {
      {Patch(block, 2, 999, false), "The data file is been detroied!"},
      {Patch(block, 1, 2, true), "Not using Static Huffman compression!"},
      {Patch(block, 0, 0x51424642, true), "File format is not correct!"},
      {std::string(block.data(), 20), "The data file is been detroied!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(DecodeBytes(c.block, &decoded), -1);
    EXPECT_TRUE(codec_.IsError());
    EXPECT_STREQ(codec_.GetError(), c.error);
  }
}

TEST_F(LzhufCodec, RefusesTruncatedAndOverlongStreams) {
  // The fixed seed makes the same letters a to g on each run.
  std::mt19937 rng(7);
  std::string data(20000, '\0');
  for (char& ch : data) ch = static_cast<char>(rng() % 7 + 'a');
  std::string block = EncodeBytes(data);
  std::string decoded;
  // The file ends inside the stream.
  EXPECT_EQ(DecodeBytes(block.substr(0, block.size() / 2), &decoded), -1);
  EXPECT_STREQ(codec_.GetError(), "The compressed file data is not corret!");
  EXPECT_LE(decoded.size(), data.size());
  // The header claims fewer coded bytes than the stream needs.
  EXPECT_EQ(DecodeBytes(Patch(block, 3, 10, true), &decoded), -1);
  EXPECT_STREQ(codec_.GetError(), "The compressed file data is not corret!");
  // A stream that expands past the uncompressed size.
  EXPECT_EQ(DecodeBytes(Patch(block, 2, 100, true), &decoded), -1);
  EXPECT_STREQ(codec_.GetError(), "The compressed file data is not corret!");
  // Output stops exactly at the promised 100 bytes, although the stream goes on and the call
  // fails.
  EXPECT_EQ(decoded, data.substr(0, 100));
  // A huge size with a tiny stream stops at the stream's end.
  EXPECT_EQ(DecodeBytes(Patch(block.substr(0, 40), 2, 0x7FFFFFF0, true), &decoded), -1);
  // Behind the 28-byte header 12 stream bytes remain, or 96 bits. Even if each bit produced a
  // longest match of 60 bytes, that would be 5760 bytes, far below the promised size.
  EXPECT_LT(decoded.size(), 12u * 60 * 8);
}

TEST_F(LzhufCodec, RoundTripsRandomAndRepetitiveData) {
  std::mt19937 rng(42);
  // The sizes lie on both sides of LZHUF's longest match (60) and of its window (4096), where the
  // look-ahead and the ring buffer wrap; 70000 goes round the window many times.
  for (size_t size : {1u, 3u, 59u, 60u, 61u, 4095u, 4096u, 4097u, 70000u}) {
    SCOPED_TRACE(size);
    std::string random(size, '\0'), runs(size, '\0');
    for (char& ch : random) ch = static_cast<char>(rng());
    // Runs of 97 equal bytes cycling through 0, 1 and 2: bytes 0 to 96 are 0, 97 to 193 are 1.
    // Such a run is longer than one match can cover.
    for (size_t i = 0; i < size; ++i) runs[i] = static_cast<char>((i / 97) % 3);
    for (const std::string& data : {random, runs}) {
      std::string decoded;
      EXPECT_EQ(DecodeBytes(EncodeBytes(data), &decoded), static_cast<int32_t>(size));
      EXPECT_TRUE(decoded == data);
    }
  }
}

}  // namespace
