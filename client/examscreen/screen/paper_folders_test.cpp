// The paper's folders: backup names, and the deletion of a folder tree
// (read-only files, a link to a folder outside, drives never touched).
#include "client/examscreen/screen/paper_folders.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fs/fs.h"
#include "tests/testkit/deep_tree.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"

namespace velmora::examscreen {
namespace {

namespace fsys = std::filesystem;

TEST(PaperFoldersTest, BackupNames) {
  const struct {
    const char *paper, *folder, *backup;
  } rows[] = {{"D:\\KS\\EXAM", "Word", "D:\\KS\\HLBACKUP\\Word"},
              {"D:\\KS\\EXAM\\", "Word\\", "D:\\KS\\HLBACKUP\\Word"},
              {"D:\\EXAM\\KS\\EXAM", "Excel\\Data", "D:\\HLBACKUP\\KS\\HLBACKUP\\Excel\\Data"},
              {"D:\\exam", "Word", "D:\\exam\\Word"}};  // the replacement minds case
  for (const auto& row : rows) EXPECT_EQ(QuestionBackupFolder(row.paper, row.folder), row.backup) << row.paper;
}

TEST(PaperFoldersTest, DeletesTheTreeButNeverADriveOrWhatALinkPointsTo) {
  velmora::test::TempRoot root;
  const fsys::path paper = root.drive('D') / "KS/EXAM";
  velmora::test::WriteFile(paper / "Word/test.doc", "doc");
  velmora::test::WriteFile(paper / "Word/pic/a.bmp", "bmp");
  velmora::test::WriteFile(paper / "locked.txt", "read-only");
  ASSERT_TRUE(platform::fs::SetAttributes("D:\\KS\\EXAM\\locked.txt", platform::fs::kAttrReadOnly));
  velmora::test::WriteFile(root.root() / "outside/keep.txt", "keep");
  fsys::create_directory_symlink(root.root() / "outside", paper / "link");
  velmora::test::WriteFile(root.drive('C') / "keep.txt", "keep");

  for (const char* folder : {"", "\\", "/", "C:", "C:\\", "D:\\\\", "D:/"}) {
    EXPECT_FALSE(DeleteFolderTree(folder)) << folder;
  }
  EXPECT_TRUE(fsys::exists(root.drive('C') / "keep.txt"));
  EXPECT_TRUE(fsys::exists(paper / "Word/test.doc"));
  EXPECT_FALSE(DeleteFolderTree("D:\\KS\\MISSING"));

  EXPECT_TRUE(DeleteFolderTree("D:\\KS\\EXAM"));
  EXPECT_FALSE(fsys::exists(paper));
  EXPECT_TRUE(fsys::exists(root.drive('D') / "KS"));
  EXPECT_EQ(velmora::test::ReadFile(root.root() / "outside/keep.txt"), "keep");
}

// The screen's close deletes what a candidate left, however deep: a tree
// of 3,000 levels (paths past 4,096 bytes) goes whole and in time.
TEST(PaperFoldersTest, DeletesATreeDeeperThanAPathCanName) {
  velmora::test::TempRoot root;
  const fsys::path paper = root.drive('D') / "KS/EXAM";
  velmora::test::WriteFile(paper / "Word/test.doc", "doc");
  ASSERT_TRUE(velmora::test::MakeDeepChain(paper / "deep", 3000, "bottom"));
  bool deleted = false;
  velmora::test::EndsWithin("the deletion of 3,000 levels", [&] { deleted = DeleteFolderTree("D:\\KS\\EXAM"); });
  EXPECT_TRUE(deleted);
  EXPECT_FALSE(fsys::exists(paper));
  if (fsys::exists(paper)) velmora::test::RemoveDeepChain(paper / "deep");
}

}  // namespace
}  // namespace velmora::examscreen
