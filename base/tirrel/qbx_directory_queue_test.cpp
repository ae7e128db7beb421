// Folder lists and path functions on a fresh system root.
#include "base/tirrel/qbx_directory_queue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/tirrel/qbx_function.h"
#include "base/tirrel/qbx_windows_ctrl.h"
#include "base/tirrel/tirrel_test_support.h"
#include "platform/fs/fs.h"
#include "tests/testkit/temp_root.h"

namespace {

namespace fs = platform::fs;
using Item = CQbxDirectoryQueue::SDirectoryItem;

// Fixture for the tests below; they use Windows paths, which Native maps to real files for the
// checks made outside the library.
class QbxDirectoryQueueTest : public testing::Test {
 protected:
  // PathFunctions moves the current folder to "C:\x", so it is set back before each test to keep
  // relative paths predictable.
  void SetUp() override { fs::SetCurrentDirectory("C:\\"); }
  // Native path of a Windows path under the temporary root.
  std::filesystem::path Native(const std::string& path) { return *fs::ToNative(path); }
  // Callers name folders that do not exist yet, so this relies on WriteFile making the missing
  // parents.
  void File(const std::string& path, const std::string& data) { velmora::test::WriteFile(Native(path), data); }
  std::vector<std::string> Names(const CQbxDirectoryQueue& list) {
    std::vector<std::string> names;
    // Stops at the first null, which is either the end of the list or a record that GetItem
    // rejects. The size checks in the tests would therefore notice a malformed record as a short
    // list.
    for (int i = 0; list.GetItem(i); ++i) names.push_back(list.GetItem(i)->m_Name);
    return names;
  }
  // Repeats the conversion here because the library's own one is local to its source file.
  uint64_t Time(const CQbxDirectoryQueue::FILETIME& t) {
    return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  }

  // GoogleTest builds a new fixture object for each test, so files made in one test do not show up
  // in the next. As a member it exists before SetUp runs.
  velmora::test::TempRoot root_;
};

// Checks one record field by field, then how the choice of base changes the stored name.
TEST_F(QbxDirectoryQueueTest, RecordOfAFile) {
  File("C:\\data\\a\\b.txt", "hello");
  // The base differs from the path in letter case, yet must still be removed as a prefix.
  Item* item = CQbxDirectoryQueue::FillItem("C:\\data\\a\\b.txt", "C:\\DATA");
  ASSERT_NE(item, nullptr);
  EXPECT_STREQ(item->m_Name, "a\\b.txt");
  // "a\b.txt" has 7 characters, so the record is 48 bytes long.
  EXPECT_EQ(item->m_Size, 41 + 7);
  EXPECT_EQ(item->m_FileSize, 5);
  EXPECT_EQ(item->m_Attributes & fs::kAttrDirectory, 0u);
  EXPECT_NE(item->m_Attributes, fs::kInvalidAttributes);
  // The name's terminator and the four zero bytes after it.
  const char* bytes = reinterpret_cast<const char*>(item);
  // The name starts at offset 36 and ends at 43, which leaves bytes 43 to 47 of the 48 to be zero.
  EXPECT_EQ(std::string(bytes + 36 + 7, 5), std::string(5, '\0'));

  // The last-write time is the file's, as Python's os.stat reads it.
  std::string ns;
  // Python gives nanoseconds since 1970; dividing by 100 yields FILETIME ticks, and the added
  // constant is the distance from 1601 to 1970 in those ticks.
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), "-c",
                                "import os,sys; print(os.stat(sys.argv[1]).st_mtime_ns // 100 + 116444736000000000, end='')",
                                Native("C:\\data\\a\\b.txt").string()},
                               &ns),
            0);
  EXPECT_EQ(std::to_string(Time(item->m_LastWriteTime)), ns);
  EXPECT_NE(Time(item->m_LastAccessTime), 0u);
  EXPECT_TRUE(CQbxDirectoryQueue::FreeItem(item));
  EXPECT_FALSE(CQbxDirectoryQueue::FreeItem(nullptr));

  // A base on another drive is no prefix of the path, so the full path is stored, just as with no
  // base at all.
  item = CQbxDirectoryQueue::FillItem("C:\\data\\a\\b.txt", "D:\\x");
  EXPECT_STREQ(item->m_Name, "C:\\data\\a\\b.txt");
  CQbxDirectoryQueue::FreeItem(item);
  item = CQbxDirectoryQueue::FillItem("C:\\data\\a\\b.txt", nullptr);
  EXPECT_STREQ(item->m_Name, "C:\\data\\a\\b.txt");
  CQbxDirectoryQueue::FreeItem(item);
  // The base resolves to the path itself once "." is removed and case is ignored, which leaves an
  // empty name and the bare 41 bytes.
  item = CQbxDirectoryQueue::FillItem("C:\\data", "c:\\data\\.");
  EXPECT_STREQ(item->m_Name, "");
  EXPECT_EQ(item->m_Size, 41);
  // A folder: its attributes, no times, no size.
  EXPECT_NE(item->m_Attributes & fs::kAttrDirectory, 0u);
  // OpenShared refuses folders, so these fields keep the zeros from the allocation.
  EXPECT_EQ(Time(item->m_CreationTime) + Time(item->m_LastWriteTime), 0u);
  EXPECT_EQ(item->m_FileSize, 0);
  CQbxDirectoryQueue::FreeItem(item);
}

TEST_F(QbxDirectoryQueueTest, AllocateItem) {
  // A negative length is treated as 0, which gives the smallest record.
  Item* item = CQbxDirectoryQueue::AllocateItem(-5);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->m_Size, 41);
  EXPECT_EQ(item->m_Attributes, 0u);
  CQbxDirectoryQueue::FreeItem(item);
  item = CQbxDirectoryQueue::AllocateItem(10);
  EXPECT_EQ(item->m_Size, 51);
  // The name area is the length plus 5, here 15 bytes, or 51 less the 36 bytes before it.
  EXPECT_EQ(std::string(item->m_Name, 15), std::string(15, '\0'));
  CQbxDirectoryQueue::FreeItem(item);
}

// Mixed-case names and a nested folder show the sort order, the depth-first walk and the effect of
// the base on names.
TEST_F(QbxDirectoryQueueTest, ListingOrder) {
  File("C:\\t\\b.txt", "bb");
  File("C:\\t\\A.txt", "a");
  File("C:\\t\\sub\\z.txt", "zzz");
  File("C:\\t\\sub\\c.txt", "");
  fs::CreateDirectories("C:\\t\\Sub2");

  CQbxDirectoryQueue list;
  // Without a wildcard the pattern matches the folder itself, so "t" is the first record. The base
  // falls back to "C:\", which is why the names begin with "t".
  EXPECT_TRUE(list.FindAllFiles("C:\\t", nullptr));
  EXPECT_EQ(Names(list), (std::vector<std::string>{"t", "t\\A.txt", "t\\b.txt", "t\\sub", "t\\sub\\c.txt",
                                                   "t\\sub\\z.txt", "t\\Sub2"}));
  // 1 + 2 + 0 + 3 bytes from the four files; folders add nothing.
  EXPECT_EQ(list.GetTotalFileSize(), 6);

  // With "*.*" the walk starts inside the folder, so "t" has no record of its own and six remain.
  EXPECT_TRUE(list.FindAllFiles("C:\\t\\*.*", "C:\\t"));
  EXPECT_EQ(Names(list),
            (std::vector<std::string>{"A.txt", "b.txt", "sub", "sub\\c.txt", "sub\\z.txt", "Sub2"}));
  EXPECT_EQ(list.GetItem(6), nullptr);
  EXPECT_EQ(list.GetItem(-1), nullptr);

  CQbxDirectoryQueue copy;
  copy = list;
  // Adds "A.txt" and "b.txt" to the six. The .txt files under "sub" are not added, because "sub"
  // does not match the pattern and is never entered.
  EXPECT_TRUE(list.AppendAllFiles("C:\\t\\*.TXT", "C:\\t"));
  EXPECT_EQ(Names(list).size(), 8u);
  EXPECT_EQ(Names(copy).size(), 6u);
  // Different addresses show that the assigned list owns separate blocks; its count also stayed at
  // 6 while the source grew.
  EXPECT_NE(copy.GetItem(0), list.GetItem(0));

  // No match is still a success, and the earlier eight records are gone because FindAllFiles
  // empties the list first.
  EXPECT_TRUE(list.FindAllFiles("C:\\missing", nullptr));
  EXPECT_EQ(Names(list).size(), 0u);
  EXPECT_EQ(list.Dump(false), "Count=0 TotalFileSize=0\r\n");
}

TEST_F(QbxDirectoryQueueTest, DumpFormat) {
  File("C:\\d\\f.txt", "1234");
  fs::CreateDirectories("C:\\d\\g");
  CQbxDirectoryQueue list;
  list.FindAllFiles("C:\\d\\*.*", "C:\\d");
  const Item* f = list.GetItem(0);
  const Item* g = list.GetItem(1);
  ASSERT_NE(g, nullptr);
  // The attributes are taken from the records, since their values depend on the file system the
  // test runs on.
  char expected[256];
  std::snprintf(expected, sizeof expected, "Count=2 TotalFileSize=4\r\n0:{Attr=%X,Size=4,Name=f.txt}\r\n1:{Attr=%X,Size=0,Name=g}\r\n",
                f->m_Attributes, g->m_Attributes);
  // Must exist before Dump(true) so that the message box is recorded and can be compared with the
  // returned text.
  tirrel::test::BoxRecorder boxes;
  EXPECT_EQ(list.Dump(true), expected);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, expected);
}

// Absolute path algebra agrees with Python's ntpath.
TEST_F(QbxDirectoryQueueTest, FullPathsAgreeWithNtpath) {
  // Absolute paths only, as normpath does not consult the current folder. Surplus ".." must stop
  // at the root: "D:\..\..\x" becomes "D:\x".
  const std::vector<std::string> paths = {"C:\\a\\.\\b\\..\\c", "D:\\..\\..\\x", "C:\\", "C:\\a\\\\b\\c",
                                          "C:\\x\\..\\y", "C:\\a\\b\\..\\..\\.."};
  std::vector<std::string> argv = {velmora::test::Python(), "-c",
                                   "import ntpath,sys; print('|'.join(ntpath.normpath(p) for p in sys.argv[1:]), end='')"};
  argv.insert(argv.end(), paths.begin(), paths.end());
  std::string out;
  ASSERT_EQ(velmora::test::Run(argv, &out), 0);
  std::string ours;
  // "|" cannot occur in a Windows file name, so the joined texts compare path by path.
  for (const std::string& p : paths) ours += (ours.empty() ? "" : "|") + CQbxDirectoryQueue::GetFullPath(p.c_str());
  EXPECT_EQ(ours, out);
}

TEST_F(QbxDirectoryQueueTest, PathFunctions) {
  fs::CreateDirectories("C:\\x");
  fs::SetCurrentDirectory("C:\\x");
  EXPECT_EQ(CQbxDirectoryQueue::GetFullPath("a\\..\\b"), "C:\\x\\b");
  EXPECT_EQ(CQbxDirectoryQueue::GetFullPath(""), "C:\\x");
  EXPECT_EQ(CQbxDirectoryQueue::GetFullPath(nullptr), "C:\\x");
  // A leading separator without a drive takes the drive of the current folder, not the folder
  // itself, so "x" does not appear.
  EXPECT_EQ(CQbxFunction::GetFullPath("\\sub"), "C:\\sub");

  struct Case {
    const char* path;
    const char* parent;
    bool root;
    const char* rootDir;
  };
  // Includes a trailing separator, which must not count as a level of its own, and paths rooted at
  // "/" that have no drive.
  const Case cases[] = {
      {"C:\\", "C:\\", true, "C:\\"},
      {"C:\\Windows", "C:\\", false, "C:\\"},
      {"C:\\a\\b\\c", "C:\\a\\b", false, "C:\\"},
      {"D:\\k\\", "D:\\", false, "D:\\"},
      {"/", "/", true, "/"},
      {"/tmp/x", "/tmp", false, "/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CQbxDirectoryQueue::GetParent(c.path), c.parent) << c.path;
    EXPECT_EQ(CQbxDirectoryQueue::IsRootDir(c.path), c.root) << c.path;
    EXPECT_EQ(CQbxFunction::IsRootDir(c.path), c.root) << c.path;
    EXPECT_EQ(CQbxDirectoryQueue::GetRootDir(c.path), c.rootDir) << c.path;
  }
  EXPECT_FALSE(CQbxDirectoryQueue::IsRootDir(nullptr));

  EXPECT_EQ(CQbxDirectoryQueue::MakeFileName("\\sub\\f.txt", "C:\\x"), "C:\\x\\sub\\f.txt");
  // An empty name returns the folder, still resolved: "C:\x\..\y" becomes "C:\y".
  EXPECT_EQ(CQbxDirectoryQueue::MakeFileName("", "C:\\x\\..\\y"), "C:\\y");
  EXPECT_EQ(CQbxDirectoryQueue::MakeFileName("f", "C:\\x\\"), "C:\\x\\f");
  EXPECT_EQ(CQbxDirectoryQueue::MakeFileName("表\\f", "C:\\"), "C:\\表\\f");
}

TEST_F(QbxDirectoryQueueTest, CreatingFolders) {
  EXPECT_TRUE(CQbxDirectoryQueue::CreateDirectoryA("C:\\n1\\n2\\n3"));
  EXPECT_TRUE(std::filesystem::is_directory(root_.drive('C') / "n1" / "n2" / "n3"));
  // The folder was created as "n1", so finding it as "N1" shows that lookup ignores case.
  EXPECT_TRUE(CQbxDirectoryQueue::IsDirectory("C:\\N1\\n2"));
  EXPECT_TRUE(CQbxWindowsCtrl::IsDirectory("C:\\n1"));
  EXPECT_TRUE(CQbxFunction::IsDirectory("C:\\n1"));
  EXPECT_TRUE(CQbxDirectoryQueue::CreateDirectoryA("C:\\n1"));  // already there
  // The recursion climbs to "Q:\", which is its own parent and no folder, and gives up there.
  EXPECT_FALSE(CQbxDirectoryQueue::CreateDirectoryA("Q:\\a\\b"));  // no such drive
  EXPECT_FALSE(CQbxDirectoryFunction::CreateDirectoryA("Q:\\"));
  EXPECT_TRUE(CQbxFunction::CreateDirectoryA("C:\\f1\\f2"));
  EXPECT_TRUE(CQbxDirectoryQueue::MakeHomeDirectory("C:\\h1\\h2\\f.txt"));
  EXPECT_TRUE(CQbxDirectoryQueue::IsDirectory("C:\\h1\\h2"));
  // Only the folders leading to the file are created, not the file.
  EXPECT_FALSE(CQbxDirectoryQueue::IsDirectory("C:\\h1\\h2\\f.txt"));
  // A file in the way of a folder.
  File("C:\\file", "x");
  // The parent "C:\file" exists but is no folder. Creating it cannot change that, so the check
  // afterwards fails and "sub" is never tried.
  EXPECT_FALSE(CQbxDirectoryQueue::CreateDirectoryA("C:\\file\\sub"));
  EXPECT_FALSE(CQbxDirectoryQueue::CreateDirectoryA(""));
  EXPECT_FALSE(CQbxDirectoryQueue::IsDirectory(nullptr));
}

TEST_F(QbxDirectoryQueueTest, FileTimes) {
  CQbxDirectoryQueue::FILETIME c{}, a{}, w{};
  // The file does not exist yet; reading its times creates it.
  EXPECT_TRUE(CQbxDirectoryQueue::GetFileTime("C:\\new.txt", c, a, w));
  EXPECT_TRUE(std::filesystem::exists(root_.drive('C') / "new.txt"));  // created empty
  EXPECT_NE(Time(w), 0u);

  // 2020-01-02 03:04:05 UTC.
  const uint64_t when = fs::UnixToFileTime(1577934245, 0);
  // The low half comes first, as FILETIME declares it.
  const CQbxDirectoryQueue::FILETIME t{static_cast<uint32_t>(when), static_cast<uint32_t>(when >> 32)};
  EXPECT_TRUE(CQbxDirectoryQueue::SetFileTime("C:\\new.txt", t, t, t));
  EXPECT_TRUE(CQbxDirectoryQueue::GetFileTime("C:\\new.txt", c, a, w));
  EXPECT_EQ(Time(w), when);
  EXPECT_EQ(Time(a), when);

  fs::CreateDirectories("C:\\folder");
  // Folders are refused when the file is opened, so neither call reaches the times.
  EXPECT_FALSE(CQbxDirectoryQueue::SetFileTime("C:\\folder", t, t, t));
  EXPECT_FALSE(CQbxDirectoryQueue::GetFileTime("C:\\folder", c, a, w));
  // Creating a missing file needs a drive to put it on, so here the open itself fails.
  EXPECT_FALSE(CQbxDirectoryQueue::GetFileTime("Q:\\x", c, a, w));
}

}  // namespace
