// Links, pipes and huge files a candidate can make in an answer folder on a
// drive: nothing outside is read, written or re-attributed through them.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>

#include "platform/fs/fs.h"
#include "tests/testkit/outside_file.h"

namespace {

namespace fs = platform::fs;
namespace fsys = std::filesystem;

class NoFollow : public ::testing::Test {
 protected:
  void SetUp() override {
    fsys::create_directories(answer);
    fsys::create_symlink(outside.path(), answer / "link.txt");
    fsys::create_directory_symlink(outside.path().parent_path(), answer / "folder");
    velmora::test::WriteFile(answer / "plain.txt", "plain");
  }
  bool IsLink(const char* name) const { return fsys::is_symlink(answer / name); }

  velmora::test::TempRoot root;
  fsys::path answer = root.drive('d') / "KS" / "0001";
  velmora::test::OutsideFile outside{root.root() / "outside" / "secret.txt", "outside text"};
};

TEST_F(NoFollow, NothingIsReadThroughALink) {
  const std::string link = "D:\\KS\\0001\\link.txt", inFolder = "D:\\KS\\0001\\folder\\secret.txt";
  for (const std::string& path : {link, inFolder}) {
    std::string data = "kept";
    EXPECT_FALSE(fs::ReadWholeFile(path, data)) << path;
    EXPECT_EQ(fs::LastError(), fs::kErrorAccessDenied) << path;
    EXPECT_EQ(data, "kept");
    fs::File file;
    EXPECT_FALSE(file.Open(path, fs::kAccessRead, fs::kShareRead, fs::kOpenExisting)) << path;
    EXPECT_EQ(fs::OpenStdio(path, "rb"), nullptr) << path;
    EXPECT_FALSE(fs::CopyFile(path, "D:\\KS\\0001\\copy.txt", false)) << path;
    EXPECT_FALSE(fsys::exists(answer / "copy.txt"));
  }
  EXPECT_TRUE(fs::FindFiles("D:\\KS\\0001\\folder\\*").empty());
  // The plain file beside the links still reads.
  std::string data;
  EXPECT_TRUE(fs::ReadWholeFile("D:\\KS\\0001\\plain.txt", data));
  EXPECT_EQ(data, "plain");
  EXPECT_TRUE(outside.Unchanged());
  EXPECT_FALSE(outside.WasRead());
}

TEST_F(NoFollow, WritesReplaceALastLinkAndNeverPassAFolderLink) {
  struct Case {
    const char* what;
    std::function<bool()> write;
    bool replaces;  // true: succeeds and a file stands where the link was
  } cases[] = {
      {"create always",
       [] {
         fs::File f;
         return f.Open("D:\\KS\\0001\\link.txt", fs::kAccessWrite, fs::kShareNone, fs::kCreateAlways) &&
                f.Write("new", 3) == 3;
       },
       true},
      {"append",
       [] {
         std::FILE* f = fs::OpenStdio("D:\\KS\\0001\\link.txt", "ab");
         bool ok = f && std::fputs("new", f) >= 0;
         return fs::CloseStdio(f) == 0 && ok;
       },
       true},
      {"atomic write", [] { return fs::WriteFileAtomic("D:\\KS\\0001\\link.txt", "new"); }, true},
      {"copy over", [] { return fs::CopyFile("D:\\KS\\0001\\plain.txt", "D:\\KS\\0001\\link.txt", false); }, true},
      {"open existing",
       [] {
         fs::File f;
         return f.Open("D:\\KS\\0001\\link.txt", fs::kAccessRead | fs::kAccessWrite, fs::kShareNone,
                       fs::kOpenExisting);
       },
       false},
      {"truncate",
       [] {
         fs::File f;
         return f.Open("D:\\KS\\0001\\link.txt", fs::kAccessWrite, fs::kShareNone, fs::kTruncateExisting);
       },
       false},
      {"create new", [] {
         fs::File f;
         return f.Open("D:\\KS\\0001\\link.txt", fs::kAccessWrite, fs::kShareNone, fs::kCreateNew);
       },
       false},
      {"create in a folder link",
       [] {
         fs::File f;
         return f.Open("D:\\KS\\0001\\folder\\new.txt", fs::kAccessWrite, fs::kShareNone, fs::kCreateAlways);
       },
       false},
      {"atomic write in a folder link", [] { return fs::WriteFileAtomic("D:\\KS\\0001\\folder\\secret.txt", "new"); },
       false},
      {"folder in a folder link", [] { return fs::CreateDirectory("D:\\KS\\0001\\folder\\new"); }, false},
      {"folders in a folder link", [] { return fs::CreateDirectories("D:\\KS\\0001\\folder\\new\\deeper"); }, false},
      {"replace native", [this] { return fs::ReplaceNativeFile(answer / "folder" / "secret.txt", answer / "folder" / "t", "new"); },
       false},
  };
  for (const Case& c : cases) {
    fsys::remove(answer / "link.txt");
    fsys::create_symlink(outside.path(), answer / "link.txt");
    EXPECT_EQ(c.write(), c.replaces) << c.what;
    EXPECT_EQ(IsLink("link.txt"), !c.replaces) << c.what;
    EXPECT_TRUE(outside.Unchanged()) << c.what;
    EXPECT_EQ(std::distance(fsys::directory_iterator(outside.path().parent_path()), fsys::directory_iterator()), 1)
        << c.what;
  }
  // A link under the fixed temporary name is removed, not written through.
  fsys::create_symlink(outside.path(), answer / "list.save");
  EXPECT_TRUE(fs::ReplaceNativeFile(answer / "list.dat", answer / "list.save", "new"));
  EXPECT_EQ(velmora::test::ReadFile(answer / "list.dat"), "new");
  EXPECT_TRUE(outside.Unchanged());
}

TEST_F(NoFollow, AttributesAndTimesChangeNoTarget) {
  fs::FileTimes times;
  times.lastWrite = fs::UnixToFileTime(1000000000, 0);
  for (const char* path : {"D:\\KS\\0001\\link.txt", "D:\\KS\\0001\\folder\\secret.txt"}) {
    EXPECT_FALSE(fs::SetAttributes(path, fs::kAttrNormal)) << path;
    EXPECT_EQ(fs::LastError(), fs::kErrorAccessDenied) << path;
    EXPECT_FALSE(fs::SetAttributes(path, fs::kAttrReadOnly | fs::kAttrSystem)) << path;
    EXPECT_FALSE(fs::SetFileTimes(path, times)) << path;
  }
  EXPECT_TRUE(outside.Unchanged());
  struct stat st {};
  ASSERT_EQ(stat(outside.path().c_str(), &st), 0);
  EXPECT_NE(st.st_mtim.tv_sec, 1000000000);
  // A plain file still takes them.
  EXPECT_TRUE(fs::SetAttributes("D:\\KS\\0001\\plain.txt", fs::kAttrReadOnly | fs::kAttrHidden));
  EXPECT_EQ(fs::GetAttributes("D:\\KS\\0001\\plain.txt") & fs::kAttrReadOnly, fs::kAttrReadOnly);
  EXPECT_TRUE(fs::SetAttributes("D:\\KS\\0001\\plain.txt", fs::kAttrNormal));
  EXPECT_TRUE(fs::SetFileTimes("D:\\KS\\0001\\plain.txt", times));
  ASSERT_EQ(stat((answer / "plain.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
}

TEST_F(NoFollow, HugeFilesAndPipesAreNotReadWhole) {
  const fsys::path huge = answer / "huge.txt";
  velmora::test::WriteFile(huge, "");
  fsys::resize_file(huge, uint64_t{4} << 30);  // sparse: takes no room
  ASSERT_EQ(mkfifo((answer / "pipe.txt").c_str(), 0666), 0);
  std::string data = "kept";
  EXPECT_FALSE(fs::ReadWholeFile("D:\\KS\\0001\\huge.txt", data));
  EXPECT_EQ(fs::LastError(), fs::kErrorFileTooLarge);
  EXPECT_FALSE(fs::ReadWholeFile("D:\\KS\\0001\\pipe.txt", data));
  EXPECT_EQ(fs::LastError(), fs::kErrorAccessDenied);
  EXPECT_EQ(data, "kept");
  // The limit is the caller's to choose, and exactly the limit still reads.
  EXPECT_FALSE(fs::ReadWholeFile("D:\\KS\\0001\\plain.txt", data, 4));
  EXPECT_EQ(fs::LastError(), fs::kErrorFileTooLarge);
  EXPECT_TRUE(fs::ReadWholeFile("D:\\KS\\0001\\plain.txt", data, 5));
  EXPECT_EQ(data, "plain");
  EXPECT_GE(fs::kWholeFileLimit, uint64_t{256} << 20);
}

TEST_F(NoFollow, OutsideTheDrivesAnInstallationsLinksStillRead) {
  const fsys::path program = root.root() / "program";
  fsys::create_directories(program);
  velmora::test::WriteFile(root.root() / "shared.ini", "[x]");
  fsys::create_symlink(root.root() / "shared.ini", program / "HLVMConfig.ini");
  std::string data;
  EXPECT_TRUE(fs::ReadWholeFile((program / "HLVMConfig.ini").string(), data));
  EXPECT_EQ(data, "[x]");
}

}  // namespace
