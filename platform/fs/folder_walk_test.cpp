#include "platform/fs/folder_walk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "tests/testkit/deep_tree.h"
#include "tests/testkit/temp_root.h"

namespace {

namespace fsys = std::filesystem;

class FolderWalkTest : public ::testing::Test {
 protected:
  void SetUp() override { top_ = open(root_.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }
  void TearDown() override { close(top_); }
  velmora::test::TempRoot root_;
  int top_ = -1;
};

// Down a chain deeper than the folders the walk keeps open, and up again
// to the very folders it entered.
TEST_F(FolderWalkTest, DownAndUpAChainOfAnyDepth) {
  ASSERT_TRUE(velmora::test::MakeDeepChain(root_.root() / "t", 1000, "bottom"));
  platform::fs::FolderWalk walk(top_);
  ASSERT_TRUE(walk.ok());
  ASSERT_TRUE(walk.Enter("t"));
  while (walk.Enter("d")) {
  }
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(walk.depth(), 1001u);
  EXPECT_EQ(faccessat(walk.fd(), "bottom.txt", F_OK, 0), 0);
  while (walk.depth() > 0) ASSERT_TRUE(walk.Leave()) << walk.depth();
  EXPECT_EQ(faccessat(walk.fd(), "t", F_OK, 0), 0);
  EXPECT_FALSE(walk.Leave());
  EXPECT_EQ(errno, EINVAL);
}

// A link is never entered, and a folder moved elsewhere while the walk is
// below it is never taken for the one entered.
TEST_F(FolderWalkTest, NeitherLinksNorMovedFoldersAreFollowed) {
  fsys::create_directories(root_.root() / "outside");
  fsys::create_directory_symlink(root_.root() / "outside", root_.root() / "link");
  platform::fs::FolderWalk walk(top_);
  EXPECT_FALSE(walk.Enter("link"));
  EXPECT_EQ(errno, ENOTDIR);

  ASSERT_TRUE(velmora::test::MakeDeepChain(root_.root() / "t", 200, "bottom"));
  ASSERT_TRUE(walk.Enter("t"));
  for (int level = 0; level < 200; ++level) ASSERT_TRUE(walk.Enter("d"));
  // The folder 10 levels down goes elsewhere: its ".." is no longer the
  // folder the walk came from.
  fsys::path tenth = root_.root() / "t";
  for (int level = 0; level < 10; ++level) tenth /= "d";
  fsys::rename(tenth, root_.root() / "outside" / "moved");
  bool failed = false;
  while (walk.depth() > 0 && !failed) failed = !walk.Leave();
  EXPECT_TRUE(failed);
  EXPECT_EQ(errno, ESTALE);
  EXPECT_EQ(walk.depth(), 11u);  // at the moved folder, which stays current
}

}  // namespace
