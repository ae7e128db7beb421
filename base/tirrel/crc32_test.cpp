// CRC-32 against zlib's (Debian's python3), file stretches, failures and
// password identifiers.
#include "base/tirrel/crc32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/testkit/hex_text.h"
#include "tests/testkit/temp_root.h"

namespace {

using velmora::test::Hex;

// zlib.crc32 of each hex-coded input, computed by Python.
std::vector<uint32_t> ZlibCrcs(const std::vector<std::string>& inputs) {
  // Each input travels as its own hex argument, so zero bytes and empty inputs survive; under -c,
  // sys.argv[1:] starts at the first of them. The script prints one decimal number per line in the
  // same order.
  std::string script = "import sys, zlib\nfor h in sys.argv[1:]: print(zlib.crc32(bytes.fromhex(h)))\n";
  std::vector<std::string> argv = {velmora::test::Python(), "-c", script};
  for (const std::string& in : inputs) argv.push_back(Hex(in));
  std::string out;
  EXPECT_EQ(velmora::test::Run(argv, &out), 0);
  std::vector<uint32_t> crcs;
  std::istringstream lines(out);
  // Stops at the first text that is not a number, so a failed script gives a short list, which the
  // callers catch by comparing sizes before indexing.
  for (unsigned long v; lines >> v;) crcs.push_back(static_cast<uint32_t>(v));
  return crcs;
}

TEST(CQbxCRC32, MemoryAndTextsMatchZlib) {
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 rng(3);
  std::string random(5000, '\0');
  for (char& c : random) c = static_cast<char>(rng());
  std::vector<std::string> inputs = {"123456789", "a", "考生请在规定时间内", std::string(1, '\0'), random};
  std::vector<uint32_t> expected = ZlibCrcs(inputs);
  ASSERT_EQ(expected.size(), inputs.size());
  for (size_t i = 0; i < inputs.size(); ++i) {
    // A fresh object per input, because the byte counter checked below accumulates over GetMemCRC
    // calls.
    CQbxCRC32 crc;
    uint32_t r = crc.GetMemCRC(inputs[i].data(), static_cast<int>(inputs[i].size()), 0xFFFFFFFFu);
    // zlib complements the register at the end and GetMemCRC does not, hence the ~ on the result.
    EXPECT_EQ(~r, expected[i]) << i;
    EXPECT_EQ(crc.GetCRC(), r);
    EXPECT_EQ(crc.GetByteCount(), static_cast<int32_t>(inputs[i].size()));
  }
  CQbxCRC32 crc;
  EXPECT_EQ(~crc.GetStringCRC("123456789", 0xFFFFFFFFu), 0xCBF43926u);
  EXPECT_EQ(crc.GetMemCRC("abc", 0, 0x1234u), 0x1234u);
  EXPECT_EQ(crc.GetMemCRC("abc", -5, 0x1234u), 0x1234u);
}

TEST(CQbxCRC32, FileStretchesMatchZlib) {
  velmora::test::TempRoot root;
  std::mt19937 rng(5);
  std::string data(12000, '\0');  // more than two read blocks
  for (char& c : data) c = static_cast<char>(rng());
  // Written as data.bin but opened as C:\DATA.BIN, so the test also relies on the path lookup
  // ignoring case.
  velmora::test::WriteFile(root.drive('c') / "data.bin", data);
  // The full file is read as 5120, 5120 and 1760 bytes, and the stretch at 100 as 5120 and 880.
  // The one at 11000 asks for 5000 bytes but gets the 1000 that are left. The last three cover a
  // zero length, an offset exactly at the end and one beyond it, all giving the CRC of no data.
  struct Case {
    int32_t offset, length;
    std::string slice;
  } cases[] = {{0, -1, data}, {100, 6000, data.substr(100, 6000)}, {11000, 5000, data.substr(11000)},
               {7, 0, ""}, {12000, -1, ""}, {20000, 10, ""}};
  std::vector<std::string> slices;
  for (const Case& c : cases) slices.push_back(c.slice);
  std::vector<uint32_t> expected = ZlibCrcs(slices);
  ASSERT_EQ(expected.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    CQbxCRC32 crc;
    uint32_t r = crc.GetFileCRC("C:\\DATA.BIN", 0xFFFFFFFFu, cases[i].offset, cases[i].length);
    EXPECT_EQ(~r, expected[i]) << i;
    EXPECT_EQ(crc.IsError(r), 0) << i;
    EXPECT_STREQ(crc.GetError(), "");
  }
}

TEST(CQbxCRC32, MissingFileIsAnErrorWithItsText) {
  velmora::test::TempRoot root;
  CQbxCRC32 crc;
  uint32_t r = crc.GetFileCRC("C:\\nothing.bin", 0xFFFFFFFFu, 0, -1);
  EXPECT_EQ(r, 0u);
  // The result 0 counts as a failure only because the running value is now 0xFFFFFFFF.
  EXPECT_NE(crc.IsError(r), 0);
  EXPECT_EQ(crc.GetCRC(), 0xFFFFFFFFu);
  EXPECT_STREQ(crc.GetError(), "Connot open file for read! The file is C:\\nothing.bin");

  std::string longPath = "C:\\" + std::string(400, 'x');
  r = crc.GetFileCRC(longPath.c_str(), 0, 0, -1);
  // The message prefix takes 39 characters, which leaves 259 of the 298 for the path.
  EXPECT_EQ(std::strlen(crc.GetError()), 298u);
  EXPECT_EQ(std::string(crc.GetError()).rfind("Connot open file for read! The file is C:\\xxx", 0), 0u);

  // An open file whose offset cannot be reached.
  velmora::test::WriteFile(root.drive('c') / "a.bin", "abc");
  std::FILE* f = std::fopen((root.drive('c') / "a.bin").c_str(), "rb");
  // The size check passes with -5, so the failure comes from the seek. This overload leaves the
  // file open, and the caller closes it.
  r = crc.GetFileCRC(f, 7, -5, 2);
  std::fclose(f);
  EXPECT_NE(crc.IsError(r), 0);
  EXPECT_STREQ(crc.GetError(), "Cannot seek file .");

  CQbxCRC32 copy;
  copy = crc;
  EXPECT_STREQ(copy.GetError(), "Cannot seek file .");
  EXPECT_EQ(copy.GetCRC(), 0xFFFFFFFFu);
}

TEST(CQbxCRC32, PasswordIdentifiers) {
  auto id = [](const char* text) { return CQbxCRC32::GetPasswordID("ignored", reinterpret_cast<const int*>(text)); };
  EXPECT_EQ(id(""), 0u);
  EXPECT_TRUE(CQbxCRC32::CheckPassword("", 0));
  EXPECT_EQ(id("Secret"), id("sECRET"));
  EXPECT_NE(id("Secret"), id("Secret1"));
  // Only the ASCII letters are folded; the Chinese characters must come through unchanged for the
  // two to match.
  EXPECT_EQ(id("口令ab"), id("口令AB"));
  EXPECT_NE(id("口令"), id("口今"));
  EXPECT_TRUE(CQbxCRC32::CheckPassword("secret", id("SECRET")));

  uint32_t stored = id("old");
  // A refused change must leave the stored identifier as it was, which the next line checks.
  EXPECT_FALSE(CQbxCRC32::SetNewPassword("wrong", "new", stored));
  EXPECT_EQ(stored, id("old"));
  EXPECT_TRUE(CQbxCRC32::SetNewPassword("OLD", "new", stored));
  EXPECT_EQ(stored, id("new"));
}

}  // namespace
