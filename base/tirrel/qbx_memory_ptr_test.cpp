// Byte blocks: resizing rules, stored values, copies and the dump.
#include "base/tirrel/qbx_memory_ptr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/tirrel/tirrel_test_support.h"
#include "tests/testkit/temp_root.h"

namespace {

// Reads the whole buffer, up to GetMaxSize and not GetSize, so the comparisons below also see the
// zero bytes behind the data. The explicit length keeps embedded zeros that a plain C string would
// stop at. It is used here only on blocks that have a buffer.
std::string Bytes(const CQbxMemoryPtr& block) {
  return std::string(static_cast<const char*>(block.GetBuffer()), static_cast<size_t>(block.GetMaxSize()));
}

TEST(QbxMemoryPtrTest, Construction) {
  CQbxMemoryPtr none;
  EXPECT_EQ(none.GetBuffer(), nullptr);
  EXPECT_EQ(none.GetMaxSize(), 0);
  EXPECT_EQ(none.GetSize(), 0);
  CQbxMemoryPtr four(4);
  ASSERT_NE(four.GetBuffer(), nullptr);
  EXPECT_EQ(four.GetMaxSize(), 4);
  EXPECT_EQ(four.GetSize(), 0);
  EXPECT_EQ(Bytes(four), std::string(4, '\0'));
  CQbxMemoryPtr negative(-3);
  EXPECT_EQ(negative.GetBuffer(), nullptr);
}

TEST(QbxMemoryPtrTest, ResizeRules) {
  struct Case {
    int bufferSize, dataSize;  // before
    int n;
    bool keep;
    bool result;
    int newBufferSize, newDataSize;
    bool sameBuffer;
  };
  const Case cases[] = {
      {10, 10, 4, false, true, 4, 4, false},    // shrinks, data size cut
      {10, 10, 8, true, true, 10, 10, true},    // keep and big enough: nothing changes
      {10, 3, 20, true, true, 20, 3, false},    // grows, data size stays
      {10, 3, 10, false, true, 10, 3, false},   // without keep always a new buffer
      {10, 3, 0, false, false, 10, 3, true},    // n <= 0: null, nothing changes
      {10, 3, -5, true, false, 10, 3, true},
  };
  for (const Case& c : cases) {
    CQbxMemoryPtr block(c.bufferSize);
    // Twenty characters, of which SetValue copies the first bufferSize, so each case starts with
    // "0123456789" in its block.
    std::string pattern = "0123456789ABCDEFGHIJ";
    block.SetValue(pattern.data(), c.bufferSize);
    // Must follow SetValue, which sets the data size itself. A data size of 3 with ten bytes
    // written shows whether resizing goes by the buffer or by the data.
    block.SetDataSize(c.dataSize);
    const void* before = block.GetBuffer();
    void* r = block.SetNewSize(c.n, c.keep);
    EXPECT_EQ(r != nullptr, c.result) << c.n;
    EXPECT_EQ(block.GetMaxSize(), c.newBufferSize) << c.n;
    EXPECT_EQ(block.GetSize(), c.newDataSize) << c.n;
    EXPECT_EQ(block.GetBuffer() == before, c.sameBuffer) << c.n;
    // The head that fits is kept, the rest is zero.
    const int kept = c.bufferSize < c.newBufferSize ? c.bufferSize : c.newBufferSize;
    // With {10, 3, 20} all ten characters are expected, then ten zeros, although the data size is
    // 3. With {10, 10, 4} only "0123" is left.
    std::string expected = pattern.substr(0, static_cast<size_t>(kept));
    expected.resize(static_cast<size_t>(c.newBufferSize), '\0');
    EXPECT_EQ(Bytes(block), expected) << c.n;
  }
}

TEST(QbxMemoryPtrTest, SetValueGrowsAndZeroFills) {
  CQbxMemoryPtr block(4);
  EXPECT_EQ(block.SetValue("0123456789", 10), 10);
  EXPECT_EQ(block.GetMaxSize(), 10);
  EXPECT_EQ(block.GetSize(), 10);
  // A shorter value keeps the 10-byte buffer, and the eight bytes behind "ab" must be zero, with
  // nothing left of the digits.
  EXPECT_EQ(block.SetValue("ab", 2), 2);
  EXPECT_EQ(Bytes(block), std::string("ab") + std::string(8, '\0'));
  // A null source with a positive length stores that many zeros, so the data size becomes 6 while
  // the buffer stays at 10.
  EXPECT_EQ(block.SetValue(nullptr, 6), 6);
  EXPECT_EQ(block.GetSize(), 6);
  EXPECT_EQ(Bytes(block), std::string(10, '\0'));
  EXPECT_EQ(block.SetValue("x", 0), 0);
  EXPECT_EQ(block.SetValue("x", -1), 0);
  // The overload without a length counts the terminator: four letters and the zero make 5.
  EXPECT_EQ(block.SetValue("text"), 5);
  EXPECT_STREQ(static_cast<const char*>(block.GetBuffer()), "text");
  EXPECT_EQ(block.SetValue(static_cast<const char*>(nullptr)), 0);
  // Data from the block itself.
  EXPECT_EQ(block.SetValue(static_cast<const char*>(block.GetBuffer()) + 1, 3), 3);
  EXPECT_EQ(Bytes(block).substr(0, 4), std::string("ext\0", 4));
}

TEST(QbxMemoryPtrTest, DataSizeAndClear) {
  CQbxMemoryPtr block(10);
  // A size above the buffer is cut to 10. A negative one is answered with -1 and leaves the
  // earlier 4 in place.
  EXPECT_EQ(block.SetDataSize(20), 10);
  EXPECT_EQ(block.SetDataSize(4), 4);
  EXPECT_EQ(block.SetDataSize(-1), -1);
  EXPECT_EQ(block.GetSize(), 4);
  block.SetValue("abc", 3);
  // Clear zeroes the bytes but leaves the data size at 3; only FreeBuffer resets both sizes.
  block.Clear();
  EXPECT_EQ(block.GetSize(), 3);
  EXPECT_EQ(Bytes(block), std::string(10, '\0'));
  block.FreeBuffer();
  EXPECT_EQ(block.GetMaxSize(), 0);
  EXPECT_EQ(block.GetSize(), 0);
  EXPECT_EQ(block.SetDataSize(3), 0);
}

TEST(QbxMemoryPtrTest, ShortageKeepsTheOldState) {
  tirrel::test::ShortageGuard guard;
  CQbxMemoryPtr block(4);
  block.SetValue("abc", 3);
  tirrel::testing::FailAllocations(0, 1);
  // Without keep a new buffer is needed even if the old one would do, so this call cannot avoid
  // the failing allocation.
  EXPECT_EQ(block.SetNewSize(100, false), nullptr);
  EXPECT_EQ(block.GetMaxSize(), 4);
  tirrel::testing::FailAllocations(0, 1);
  // Ten bytes do not fit into four, so the value needs a larger buffer. When none can be had the
  // result is 0, and "abc" with its data size of 3 must survive.
  EXPECT_EQ(block.SetValue("0123456789", 10), 0);
  EXPECT_EQ(block.GetSize(), 3);
  EXPECT_EQ(Bytes(block), std::string("abc\0", 4));
}

TEST(QbxMemoryPtrTest, AssignmentCopiesContents) {
  CQbxMemoryPtr a(8);
  a.SetValue("abcdef", 6);
  // Makes the data size differ from the six bytes written and from the buffer's eight, so a copy
  // that mixes up these numbers is noticed.
  a.SetDataSize(5);
  CQbxMemoryPtr b;
  b = a;
  EXPECT_NE(b.GetBuffer(), a.GetBuffer());
  EXPECT_EQ(b.GetMaxSize(), 8);
  EXPECT_EQ(b.GetSize(), 5);
  EXPECT_EQ(Bytes(b), Bytes(a));
  // A write through one block must not show in the other, which proves separate buffers beyond the
  // different addresses.
  static_cast<char*>(a.GetBuffer())[0] = 'X';
  EXPECT_EQ(static_cast<const char*>(b.GetBuffer())[0], 'a');
  // Self-assignment must not release the buffer it is about to read.
  b = b;
  EXPECT_EQ(b.GetSize(), 5);
  CQbxMemoryPtr copy(a);
  EXPECT_EQ(Bytes(copy), Bytes(a));
  CQbxMemoryPtr empty;
  b = empty;
  EXPECT_EQ(b.GetBuffer(), nullptr);
  EXPECT_EQ(b.GetSize(), 0);
}

// The dump's checksum is the standard CRC-32, checked against zlib.
TEST(QbxMemoryPtrTest, DumpFormat) {
  CQbxMemoryPtr empty;
  EXPECT_STREQ(empty.Dump(false), "Empty Data Block Structure");

  CQbxMemoryPtr block(12);
  block.SetValue("123456789", 9);
  std::string crc;
  // The checksum covers the full 12-byte buffer, so three zero bytes follow the nine digits.
  // Python prints it as an unsigned decimal, and the empty end keeps a newline out of the expected
  // text.
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), "-c",
                                "import zlib; print(zlib.crc32(b'123456789' + bytes(3)), end='')"},
                               &crc),
            0);
  const std::string expected = "Pointer:" + [&] {
    char p[32];
    std::snprintf(p, sizeof p, "%016llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(block.GetBuffer())));
    return std::string(p);
  }() + "\r\nCurrent Size:9\r\nBuffer Size:12\r\nCRC32:" + crc;
  // The recorder has to exist before Dump(true), whose box it captures; the box and the returned
  // text must be the same.
  tirrel::test::BoxRecorder boxes;
  EXPECT_EQ(std::string(block.Dump(true)), expected);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, expected);
}

}  // namespace
