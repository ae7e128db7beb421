// The entries the actions take: a file or folder of its own only, so that
// no action changes anything outside the folder through a planted link,
// FIFO or second name.
#include "tools/fileactions/entry.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fs/fs.h"
#include "tests/testkit/temp_root.h"

namespace {

namespace fs = platform::fs;
namespace fsys = std::filesystem;

TEST(PickedEntry, OnlyFilesAndFoldersOfTheirOwn) {
  velmora::test::TempRoot root;
  const fsys::path work = root.drive('d') / "KS";
  const fsys::path outside = root.root() / "outside";
  velmora::test::WriteFile(work / "a.txt", "a");
  fsys::create_directories(work / "sub");
  velmora::test::WriteFile(outside / "secret.txt", "s");
  fsys::create_symlink(outside / "secret.txt", work / "link.txt");
  fsys::create_directory_symlink(outside, work / "linkdir");
  ASSERT_EQ(mkfifo((work / "pipe").c_str(), 0644), 0);
  fsys::create_hard_link(outside / "secret.txt", work / "hard.txt");
  velmora::test::WriteFile(outside / "mine.txt", "m");
  fsys::create_hard_link(outside / "mine.txt", outside / "other.txt");

  std::string why;
  EXPECT_EQ(fileactions::PickedEntry(work / "a.txt", &why), std::optional<std::string>("D:\\KS\\a.txt"));
  EXPECT_EQ(fileactions::PickedEntry(work / "sub", &why), std::optional<std::string>("D:\\KS\\sub"));
  for (const fsys::path& refused : {work / "link.txt", work / "linkdir", work / "pipe", work / "none",
                                    outside / "mine.txt", fsys::path("relative.txt")}) {
    why.clear();
    EXPECT_FALSE(fileactions::PickedEntry(refused, &why)) << refused;
    EXPECT_FALSE(why.empty()) << refused;
  }
  // Below a drive a second name is taken: the file layer gives it a file of
  // its own before changing it, and the other name keeps its mode.
  auto hard = fileactions::PickedEntry(work / "hard.txt", &why);
  ASSERT_TRUE(hard.has_value()) << why;
  ASSERT_TRUE(fs::SetAttributes(*hard, fs::kAttrReadOnly));
  EXPECT_NE(fsys::status(outside / "secret.txt").permissions() & fsys::perms::owner_write, fsys::perms::none);
  EXPECT_EQ(fs::GetAttributes(*hard) & fs::kAttrReadOnly, static_cast<uint32_t>(fs::kAttrReadOnly));
}

}  // namespace
