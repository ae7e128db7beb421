/*
 * Checks named shared memory from both sides of a process boundary, with a Python child as the
 * peer, and then between several Blocks on one name inside this process. The children receive the
 * PosixName without its leading slash, because Python's SharedMemory puts the slash back itself. A
 * Block that created its name must stay alive while others read it, since its destructor removes
 * the name.
 */
#include "platform/shm/shm.h"

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>

#include "platform/fs/fs.h"
#include "tests/testkit/temp_root.h"

namespace platform::shm {
namespace {

using velmora::test::Python;

// Names of their own per test run, so that parallel runs never meet.
std::string UniqueName(std::string_view what) { return "VelmoraTest_" + std::string(what) + "_" + std::to_string(getpid()); }

// Python 3.11 would remove a block it merely attached to when it exits;
// unregistering from its resource tracker prevents that.
const char* const kPythonRead =
    "import sys\n"
    "from multiprocessing import shared_memory, resource_tracker\n"
    "m = shared_memory.SharedMemory(name=sys.argv[1])\n"
    "resource_tracker.unregister(m._name, 'shared_memory')\n"
    "sys.stdout.write(bytes(m.buf[:int(sys.argv[2])]).hex())\n"
    "m.close()\n";

TEST(ShmTest, AnotherProcessReadsTheBlockByteForByte) {
  std::string name = UniqueName("write");
  std::optional<Block> block = Block::Create(name, 300);
  ASSERT_TRUE(block);
  ASSERT_TRUE(block->writable());
  EXPECT_EQ(block->size(), 300u);
  EXPECT_EQ(std::string(block->data(), 300), std::string(300, '\0')) << "zero-filled when new";
  std::string expected;
  // 7 shares no factor with 256, so the cast bytes pass through all 256 values before repeating: i
  // = 73 gives 512, which is a NUL byte. A copy that stops at NUL or mishandles high bytes would
  // differ.
  for (int i = 0; i < 300; ++i) expected += static_cast<char>(i * 7 + 1);
  std::memcpy(block->writable(), expected.data(), expected.size());

  std::string hex;
  ASSERT_EQ(velmora::test::Run({Python(), "-c", kPythonRead, PosixName(name).substr(1), "300"}, &hex), 0);
  std::string seen;
  // Two hex digits make one byte, so "ff" becomes 255; hex keeps NUL and line-end bytes intact on
  // their way through the child's standard output.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) seen += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  EXPECT_EQ(seen, expected);
}

TEST(ShmTest, ReadsABlockAnotherProcessCreated) {
  std::string name = UniqueName("peer");
  // The peer leaves the block behind, as a running writer would keep it.
  const char* const create =
      "import sys\n"
      "from multiprocessing import shared_memory, resource_tracker\n"
      "m = shared_memory.SharedMemory(name=sys.argv[1], create=True, size=64)\n"
      "resource_tracker.unregister(m._name, 'shared_memory')\n"
      "data = '\\u8003\\u751f\\u7b54\\u6848'.encode('gbk')\n"
      "m.buf[:len(data)] = data\n"
      "m.close()\n";
  ASSERT_EQ(velmora::test::Run({Python(), "-c", create, PosixName(name).substr(1)}), 0);
  std::optional<std::string> text = ReadText(name);
  std::optional<Block> block = Block::OpenReadOnly(name);
  // The peer gave up its claim on the name, so it is removed here, after both reads and before the
  // first assertion that could leave the test early. The open mapping outlives its name, so block
  // can still be read below.
  shm_unlink(PosixName(name).c_str());
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "考生答案");
  ASSERT_TRUE(block);
  EXPECT_GE(block->size(), 64u);
  EXPECT_EQ(block->writable(), nullptr);
  // Four characters of two GBK bytes each make 8 bytes.
  EXPECT_EQ(std::string(block->data(), 8), "考生答案");
}

TEST(ShmTest, ReadTextStopsAtTheEndOfTheBlock) {
  std::string name = UniqueName("full");
  std::optional<Block> block = Block::Create(name, 4096);
  ASSERT_TRUE(block);
  std::memset(block->writable(), 'A', 4096);  // no NUL anywhere
  std::optional<std::string> text = ReadText(name);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->size(), 4096u);
  // The 10 bytes are "short", a NUL and "tail"; neither the tail nor the remaining 'A's may show
  // up in the text.
  std::memcpy(block->writable(), "short\0tail", 10);
  EXPECT_EQ(ReadText(name), "short");
}

TEST(ShmTest, CreatorRemovesTheNameOthersDoNot) {
  std::string name = UniqueName("owner");
  {
    std::optional<Block> owner = Block::Create(name, 16);
    ASSERT_TRUE(owner);
    // Six bytes, so that the terminating NUL is copied too.
    std::memcpy(owner->writable(), "hello", 6);
    {
      std::optional<Block> second = Block::Create(name, 32);  // opens the existing one, grown
      ASSERT_TRUE(second);
      EXPECT_EQ(std::string(second->data()), "hello");
      EXPECT_EQ(second->size(), 32u);
    }
    EXPECT_EQ(ReadText(name), "hello") << "a second opener leaves it in place";
    Block moved = std::move(*owner);
    // Destroys the moved-from Block, which must no longer own the name.
    owner.reset();
    EXPECT_EQ(ReadText(name), "hello") << "moving is not destroying";
  }
  // The scope's end has destroyed moved, the owner by then, and the name went with it.
  EXPECT_FALSE(ReadText(name));
  EXPECT_FALSE(Block::OpenReadOnly(name));
}

TEST(ShmTest, NamesLiveInsideTheirSystemRoot) {
  velmora::test::TempRoot first;
  std::optional<Block> block = Block::Create("RDFyeltQhs84621495", 64);
  ASSERT_TRUE(block);
  std::memcpy(block->writable(), "first", 6);
  {
    velmora::test::TempRoot second;
    EXPECT_FALSE(ReadText("RDFyeltQhs84621495")) << "another root never sees the block";
    std::optional<Block> other = Block::Create("RDFyeltQhs84621495", 64);
    ASSERT_TRUE(other);
    std::memcpy(other->writable(), "second", 7);
  }
  // The POSIX name depends on the current system root, so the first root is set again before its
  // block, still held above, is looked up.
  platform::fs::SetSystemRoot(first.root());
  EXPECT_EQ(ReadText("RDFyeltQhs84621495"), "first");
}

TEST(ShmTest, RefusesWhatShmOpenCannotTake) {
  EXPECT_FALSE(Block::Create("", 16));
  EXPECT_FALSE(Block::Create("a/b", 16));
  EXPECT_FALSE(Block::Create(UniqueName("empty"), 0));
  EXPECT_FALSE(Block::OpenReadOnly("VelmoraTest_never_created"));
  EXPECT_FALSE(ReadText("VelmoraTest_never_created"));
}

}  // namespace
}  // namespace platform::shm
