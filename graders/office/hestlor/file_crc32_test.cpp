/*
 * Checks the checksum text against fixed values, against Python's result for the same bytes, at
 * the whole-file limit and on paths that cannot be read. Each file is written through the host's
 * path and read back through its Windows path, so the path mapping takes part in every successful
 * case. Failures must give the one failure text and never something that looks like a checksum.
 */
#include "graders/office/hestlor/file_crc32.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "graders/office/hestlor/hestlor_testkit.h"
#include "platform/fs/fs.h"

namespace hestlor::test {
namespace {

class FileCrc : public WindowsTest {};

TEST_F(FileCrc, KnownValuesAndShortTexts) {
  struct Case {
    std::string bytes;
    const char* crc;
  } cases[] = {
      {"", "0"},
      {"123456789", "CBF43926"},
      // zlib.crc32(b"a") == 0xe8b7be43; a value below 0x10000000 loses its zeros.
      {"a", "E8B7BE43"},
      {"x31", "1685F0"},
  };
  for (const Case& c : cases) {
    velmora::test::WriteFile(InAnswer("f.bin"), c.bytes);
    EXPECT_EQ(CFileCrc32().GetFileCrc("D:\\KS\\0001\\WIN1\\f.bin"), c.crc) << c.crc;
  }
}

TEST_F(FileCrc, EqualsPythonOnRandomFiles) {
  // The fixed seed gives the same bytes on each run, so a mismatch can be repeated.
  std::mt19937 random(7);
  for (int size : {1, 17, 4096, 100001}) {
    std::string data(size, '\0');
    for (char& c : data) c = static_cast<char>(random());
    velmora::test::WriteFile(InAnswer("r.bin"), data);
    std::string expected;
    // The peer's output may end in a line break, which the loop below strips before the texts are
    // compared.
    Tool({velmora::test::Python(), Peer(), "crc", InAnswer("r.bin")}, &expected);
    while (!expected.empty() && (expected.back() == '\n' || expected.back() == '\r')) expected.pop_back();
    EXPECT_EQ(CFileCrc32().GetFileCrc("D:\\KS\\0001\\WIN1\\r.bin"), expected) << size;
  }
}

// Sparse files with bytes at both ends: one of exactly the whole-file limit
// gets the checksum Python computes; one byte more is refused.
TEST_F(FileCrc, FilesUpToTheLimitAreSummedAndLargerOnesRefused) {
  const uint64_t limit = platform::fs::kWholeFileLimit;
  struct Case {
    uint64_t size;
    bool summed;
  } cases[] = {{limit, true}, {limit + 1, false}};
  for (const Case& c : cases) {
    const std::string path = InAnswer("sparse.bin");
    velmora::test::WriteFile(path, "head");
    // Growing the file to c.size - 4 leaves a gap after "head" without writing it out; the four
    // bytes of "tail" then bring it to exactly c.size.
    std::filesystem::resize_file(path, c.size - 4);
    {
      // The block closes the stream, so the appended bytes are in the file before its size is
      // checked.
      std::ofstream tail(path, std::ios::binary | std::ios::app);
      tail << "tail";
    }
    ASSERT_EQ(std::filesystem::file_size(path), c.size);
    std::string expected = CFileCrc32::kFailureText;
    if (c.summed) {
      expected.clear();
      Tool({velmora::test::Python(), Peer(), "crc", path}, &expected);
      while (!expected.empty() && (expected.back() == '\n' || expected.back() == '\r')) expected.pop_back();
    }
    EXPECT_EQ(CFileCrc32().GetFileCrc("D:\\KS\\0001\\WIN1\\sparse.bin"), expected) << c.size;
  }
}

TEST_F(FileCrc, UnreadableFilesGiveATextNoChecksumHas) {
  EXPECT_EQ(CFileCrc32().GetFileCrc("D:\\KS\\0001\\WIN1\\missing.txt"), CFileCrc32::kFailureText);
  EXPECT_EQ(CFileCrc32().GetFileCrc(nullptr), CFileCrc32::kFailureText);
  EXPECT_EQ(CFileCrc32().GetFileCrc("D:\\KS\\0001\\WIN1"), CFileCrc32::kFailureText);  // a folder
  // Locked by another open that shares nothing.
  velmora::test::WriteFile(InAnswer("locked.txt"), "x");
  // This handle has to stay open during the checksum call below; once it closed, the file could be
  // read again.
  platform::fs::File lock;
  ASSERT_TRUE(lock.Open("D:\\KS\\0001\\WIN1\\locked.txt", platform::fs::kAccessRead | platform::fs::kAccessWrite,
                        platform::fs::kShareNone, platform::fs::kOpenExisting));
  EXPECT_EQ(CFileCrc32().GetFileCrc("D:\\KS\\0001\\WIN1\\locked.txt"), CFileCrc32::kFailureText);
  // Never a hexadecimal text.
  EXPECT_EQ(std::string(CFileCrc32::kFailureText).find_first_not_of("0123456789ABCDEF"), 0u);
}

}  // namespace
}  // namespace hestlor::test
