// A file received in pieces below a drive: it lands only in the folder its
// path reaches without a link, replaces only what it may, and leaves no
// temporary behind.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/fs/fs.h"
#include "platform/fs/fs_test_util.h"
#include "platform/fs/staged_file.h"
#include "tests/testkit/outside_file.h"

namespace {

namespace fs = platform::fs;
namespace fsys = std::filesystem;

class StagedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::SetSystemRoot(root.root());
    fsys::create_directories(exam);
    fsys::create_directory_symlink(outside.path().parent_path(), exam / "lnk");
    fsys::create_directory_symlink("/", exam / "top");
    fsys::create_symlink(outside.path(), exam / "last.txt");
    velmora::test::WriteFile(exam / "answer.doc", "answer");
  }
  // Writes data to path in two pieces and commits it; the result of each step.
  static bool Put(const std::string& path, const std::string& data, bool replace) {
    fs::StagedFile file;
    return file.Open(path) && file.Write(data.data(), 3) && file.Write(data.data() + 3, data.size() - 3) &&
           file.Commit(replace);
  }

  velmora::test::TempRoot root;
  fsys::path exam = root.drive('d') / "KS";
  velmora::test::OutsideFile outside{root.root() / "outside" / "secret.txt", "outside text"};
};

TEST_F(StagedFileTest, NoFolderOnTheWayIsALink) {
  const std::string viaTop = "D:\\KS\\top\\" + outside.path().parent_path().relative_path().string();
  for (const std::string& path : {std::string("D:\\KS\\lnk\\new.txt"), std::string("D:\\KS\\LNK\\new.txt"),
                                  std::string("D:\\KS\\lnk\\secret.txt"), viaTop + "\\new.txt",
                                  viaTop + "\\secret.txt"}) {
    SCOPED_TRACE(path);
    fs::StagedFile file;
    EXPECT_FALSE(file.Open(path));
    EXPECT_EQ(fs::LastError(), fs::kErrorAccessDenied);
    EXPECT_FALSE(Put(path, "from the server", true));
  }
  EXPECT_EQ(fs_test::Listing(outside.path().parent_path()), std::vector<std::string>{"secret.txt"});
  EXPECT_TRUE(outside.Unchanged());
}

TEST_F(StagedFileTest, ReplacesOnlyWhatItMay) {
  struct Case {
    const char* path;
    bool replace;
    bool ok;
    uint32_t error;
  } cases[] = {
      {"D:\\KS\\answer.doc", false, false, fs::kErrorAlreadyExists},
      {"D:\\KS\\ANSWER.DOC", false, false, fs::kErrorAlreadyExists},
      {"D:\\KS\\last.txt", false, false, fs::kErrorAlreadyExists},
      {"D:\\KS\\new.txt", false, true, fs::kErrorSuccess},
      {"D:\\KS\\last.txt", true, true, fs::kErrorSuccess},  // the link goes, its file stays
      {"D:\\KS\\lnk", true, true, fs::kErrorSuccess},       // a link to a folder too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Put(c.path, "from the server", c.replace), c.ok);
    EXPECT_EQ(fs::LastError(), c.error);
  }
  EXPECT_EQ(velmora::test::ReadFile(exam / "answer.doc"), "answer");
  EXPECT_EQ(velmora::test::ReadFile(exam / "new.txt"), "from the server");
  EXPECT_EQ(velmora::test::ReadFile(exam / "last.txt"), "from the server");
  EXPECT_FALSE(fsys::is_symlink(exam / "last.txt"));
  EXPECT_FALSE(fsys::is_symlink(exam / "lnk"));
  EXPECT_TRUE(outside.Unchanged());

  // A read-only file and a folder are never replaced.
  chmod((exam / "answer.doc").c_str(), 0444);
  EXPECT_FALSE(Put("D:\\KS\\answer.doc", "from the server", true));
  EXPECT_EQ(fs::LastError(), fs::kErrorAccessDenied);
  fsys::create_directories(exam / "WIN1" / "inner");
  EXPECT_FALSE(Put("D:\\KS\\WIN1", "from the server", true));
  EXPECT_FALSE(Put("D:\\KS\\WIN1\\", "from the server", true));
  EXPECT_EQ(velmora::test::ReadFile(exam / "answer.doc"), "answer");
  EXPECT_TRUE(fsys::is_directory(exam / "WIN1" / "inner"));
  // Nothing of the refused or discarded writes stays beside the files.
  { fs::StagedFile dropped; ASSERT_TRUE(dropped.Open("D:\\KS\\dropped.txt")); }
  const std::vector<std::string> left = {"WIN1", "WIN1/inner", "answer.doc", "last.txt", "lnk", "new.txt", "top"};
  EXPECT_EQ(fs_test::Listing(exam), left);
}

// Where the file goes is told by the folders themselves: a folder named by
// a link is the folder the link leads to.
TEST_F(StagedFileTest, TheFolderItGoesToIsKnownByItself) {
  fsys::create_directories(exam / "sub");
  fsys::create_directory_symlink(exam, root.root() / "exam-link");
  fs::StagedFile file;
  ASSERT_TRUE(file.Open("D:\\KS\\sub\\photo.jpg"));
  EXPECT_TRUE(file.IsWithin(exam / "sub"));
  EXPECT_TRUE(file.IsWithin(exam));
  EXPECT_TRUE(file.IsWithin(root.root() / "exam-link"));
  EXPECT_TRUE(file.IsWithin("/"));
  EXPECT_FALSE(file.IsWithin(outside.path().parent_path()));
  EXPECT_FALSE(file.IsWithin(exam / "sub" / "deeper"));
  EXPECT_FALSE(file.IsWithin(root.drive('c')));
}

}  // namespace
