/*
 * Checks how path texts are resolved, turned into native paths and back, and refused, with each
 * test working on a temporary system root. FullPath is compared with a peer that gets the same
 * cases, while the other tests state their results directly. The current directory and the last
 * error outlive a single call, so tests set the directory they depend on or clear the error before
 * a call that must fail. Listings of the root taken before and after show which entries a call
 * created.
 */
#include <gtest/gtest.h>

#include "platform/fs/fs.h"
#include "platform/fs/fs_test_util.h"

namespace {

namespace fs = platform::fs;
namespace fsys = std::filesystem;
using fs_test::U8;
using fs_test::Utf8;

// The framework builds a new fixture for each test, so each one gets a root of its own.
class Paths : public ::testing::Test {
 protected:
  velmora::test::TempRoot root;
};

// The current directory is two folders deep, so "..\..\.." ends exactly at "C:\", while the longer
// chains of ".." go on past the root and must stop there.
TEST_F(Paths, FullPathAgreesWithNtpath) {
  ASSERT_TRUE(fs::CreateDirectories("C:\\KS\\0001"));
  ASSERT_TRUE(fs::SetCurrentDirectory("C:\\KS\\0001"));
  const std::string cwd = "C:\\KS\\0001";
  const std::vector<std::string> cases = {
      "C:\\x\\..\\y",  "\\sub\\f.txt",  "..\\..\\..",        "C:",           "c:foo",
      "C:\\x\\",       "C:\\..\\x",     "a/./b//c",          "D:/x/y/../z",  "...",
      "c:\\",          "D:\\..",        "x\\..\\..\\..\\..\\y", "C:\\a\\.\\b\\.", "表\\格",
      "\\",            ".",             "D:\\中文\\..\\文件.txt", "乗\\..\\塡\\x", "C:\\KS\\..\\..\\..\\drive_d\\x",
      "f.txt",         "..\\0002\\a.doc", "C:\\WINDOWS\\system32\\..\\..\\Program Files",
  };
  std::vector<std::string> input;
  // The current directory travels with each case, since SetCurrentDirectory keeps it inside this
  // process. A tab divides the two fields.
  for (const auto& c : cases) input.push_back(cwd + "\t" + Utf8(c));
  auto expected = fs_test::Peer("ntpath", input);
  // Stops here when an answer is missing, as the loop below indexes both lists alike.
  ASSERT_EQ(expected.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    auto full = fs::FullPath(cases[i]);
    ASSERT_TRUE(full) << Utf8(cases[i]);
    EXPECT_EQ(Utf8(*full), expected[i]) << Utf8(cases[i]);
  }
}

// A leading "/" selects a native name without a drive, whatever the current directory is.
// "/a/b/../../.." removes both folders and then finds nothing more to remove, which leaves "/".
TEST_F(Paths, NativePathsStayNativeAndAgreeWithPosixpath) {
  const std::vector<std::string> cases = {"/a/../b", "/..", "/tmp/./x/", "/a/b/../../..", "/tmp/中文/../x"};
  std::vector<std::string> input;
  for (const auto& c : cases) input.push_back(Utf8(c));
  auto expected = fs_test::Peer("posixpath", input);
  ASSERT_EQ(expected.size(), cases.size());
  // A refused path shows up as "-" in the comparison, so the remaining cases still run.
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(Utf8(fs::FullPath(cases[i]).value_or("-")), expected[i]);
  // A "\" appended to a native folder separates too.
  EXPECT_EQ(fs::FullPath("/tmp\\x\\y.txt"), "/tmp/x/y.txt");
}

// A native current directory has no drive, so the results are written with "/" even for texts that
// use "\", and a leading "\" means the native root.
TEST_F(Paths, RelativeTextsFollowANativeCurrentDirectory) {
  fsys::path dir = root.root() / "native dir";
  fsys::create_directories(dir);
  ASSERT_TRUE(fs::SetCurrentDirectory(dir.string()));
  EXPECT_EQ(fs::CurrentDirectory(), dir.string());
  EXPECT_EQ(fs::FullPath("a\\b"), (dir / "a" / "b").string());
  EXPECT_EQ(fs::FullPath("\\etc\\x"), "/etc/x");
}

TEST_F(Paths, StartsInTheProcessWorkingDirectoryAsADrivePath) {
  fsys::create_directories(root.drive('d') / "Exam");
  // Kept because current_path changes the whole process; it is put back before the check, so a
  // failure can't leave later tests in this folder.
  fsys::path saved = fsys::current_path();
  fsys::current_path(root.drive('d') / "Exam");
  fs::SetSystemRoot(root.root());  // a fresh start forgets the current directory
  std::string cwd = fs::CurrentDirectory();
  fsys::current_path(saved);
  EXPECT_EQ(cwd, "D:\\Exam");
}

TEST_F(Paths, BadTextsAreRefused) {
  // The length 6 in the second row keeps the zero byte and the "b" after it; without it the string
  // would end at "C:\a".
  struct {
    std::string path;
    uint32_t error;
  } cases[] = {
      {"", fs::kErrorInvalidName},
      {std::string("C:\\a\0b", 6), fs::kErrorInvalidName},
      {"\\\\server\\share\\f.txt", fs::kErrorInvalidName},
  };
  for (const auto& c : cases) {
    // Cleared first, so the code read below can't be left over from an earlier call.
    fs::SetLastError(0);
    EXPECT_FALSE(fs::FullPath(c.path));
    EXPECT_EQ(fs::LastError(), c.error);
    EXPECT_FALSE(fs::ToNative(c.path));
  }
}

// The error tells what is missing: for "C:\missing" only the last component is absent, for
// "C:\missing\deeper" its parent is too. A file in the place of a folder gets a code of its own,
// and a drive without a folder counts as a missing path.
TEST_F(Paths, SetCurrentDirectoryNeedsAnExistingFolder) {
  std::string before = fs::CurrentDirectory();
  EXPECT_FALSE(fs::SetCurrentDirectory("C:\\missing"));
  EXPECT_EQ(fs::LastError(), fs::kErrorFileNotFound);
  EXPECT_FALSE(fs::SetCurrentDirectory("C:\\missing\\deeper"));
  EXPECT_EQ(fs::LastError(), fs::kErrorPathNotFound);
  velmora::test::WriteFile(root.drive('c') / "file.txt", "x");
  EXPECT_FALSE(fs::SetCurrentDirectory("C:\\file.txt"));
  EXPECT_EQ(fs::LastError(), fs::kErrorDirectory);
  EXPECT_FALSE(fs::SetCurrentDirectory("Q:\\"));
  EXPECT_EQ(fs::LastError(), fs::kErrorPathNotFound);
  // All four refusals must have left the current directory alone.
  EXPECT_EQ(fs::CurrentDirectory(), before);
}

// The drive "C:" is a component like the others. Doubled separators and one at the end add no
// empty components, so a lone "\" gives an empty list.
TEST(SplitPath, SplitsOnBothSeparatorsButNotOnTrailBytes) {
  // "乗" is 0x81 0x5C in GBK: its trail byte is a backslash.
  EXPECT_EQ(fs::SplitPath("C:\\乗\\x/y\\\\z\\"), (std::vector<std::string>{"C:", "乗", "x", "y", "z"}));
  EXPECT_EQ(fs::SplitPath("\\"), std::vector<std::string>{});
  EXPECT_EQ(fs::SplitPath("a"), std::vector<std::string>{"a"});
}

TEST_F(Paths, ToNativeFindsEachComponentWhateverItsCase) {
  // Stored with mixed case, so the lookups below succeed only if folders and file are matched
  // without regard to case.
  fsys::path file = root.drive('d') / "KS" / "0001" / "SysMenu.tts";
  velmora::test::WriteFile(file, "menu");
  EXPECT_EQ(fs::ToNative("d:\\ks\\0001\\SYSMenu.TTS"), file);
  EXPECT_EQ(fs::ToNative("D:/KS/0001/SysMenu.TTS"), file);
  // Missing components keep the spelling given.
  EXPECT_EQ(fs::ToNative("D:\\ks\\New\\Sub.txt"), root.drive('d') / "KS" / "New" / "Sub.txt");
  // The exact name wins; two names differing in case leave nothing to choose.
  velmora::test::WriteFile(root.drive('d') / "a.txt", "1");
  // Needs a file system that tells case apart; otherwise this would write to a.txt again.
  velmora::test::WriteFile(root.drive('d') / "A.txt", "2");
  EXPECT_EQ(fs::ToNative("D:\\A.txt"), root.drive('d') / "A.txt");
  EXPECT_EQ(fs::ToNative("D:\\a.txt"), root.drive('d') / "a.txt");
  // Neither file has exactly this spelling and both fit without case, so the result is the text as
  // given, which names no existing file.
  EXPECT_EQ(fs::ToNative("D:\\a.TXT"), root.drive('d') / "a.TXT");
  // Names on disk are UTF-8.
  EXPECT_EQ(fs::ToNative("D:\\考试\\答案.doc"), root.drive('d') / U8(u8"考试") / U8(u8"答案.doc"));
  EXPECT_EQ(fs::ToNative(fs::SystemFolder()), root.drive('c') / "WINDOWS" / "system32");
  EXPECT_EQ(fs::ToNative(fs::ProgramFilesFolder()), root.drive('c') / "Program Files");
}

// The colon is refused only after the drive prefix. The last two rows are broken GBK: 0x81 lacks
// its second byte, and 0xFF can't begin a character.
TEST_F(Paths, InvalidNamesOnDrivesAreRefused) {
  for (std::string bad : {"C:\\a?b", "C:\\a*b", "C:\\a:b", "C:\\x\\a|b", "C:\\a<b", "C:\\a>b", "C:\\a\"b", "C:\\a\tb",
                          "C:\\\x81", "C:\\\xFF" "x"}) {
    fs::SetLastError(0);
    EXPECT_FALSE(fs::ToNative(bad)) << bad;
    EXPECT_EQ(fs::LastError(), fs::kErrorInvalidName) << bad;
  }
  // "亅" ends in 0x7C ('|') and "乗" in 0x5C: both are fine in a name.
  EXPECT_EQ(fs::ToNative("C:\\亅乗"), root.drive('c') / U8(u8"亅乗"));
}

// Even calls that create files or folders must not make a folder for the unknown drive, which the
// two equal listings prove.
TEST_F(Paths, UnmappedDriveIsAnErrorAndTouchesNothing) {
  auto before = fs_test::Listing(root.root());
  fs::SetLastError(0);
  EXPECT_FALSE(fs::ToNative("Q:\\x"));
  EXPECT_EQ(fs::LastError(), fs::kErrorPathNotFound);
  EXPECT_FALSE(fs::CreateDirectories("Q:\\a\\b"));
  EXPECT_EQ(fs::LastError(), fs::kErrorPathNotFound);
  EXPECT_FALSE(fs::WriteFileAtomic("q:\\f.txt", "data"));
  EXPECT_EQ(fs::LastError(), fs::kErrorPathNotFound);
  fs::File f;
  EXPECT_FALSE(f.Open("Q:\\f.txt", fs::kAccessWrite, fs::kShareNone, fs::kCreateAlways));
  EXPECT_EQ(fs::LastError(), fs::kErrorPathNotFound);
  EXPECT_EQ(fs::GetAttributes("Q:\\"), fs::kInvalidAttributes);
  // An empty result alone could also mean that nothing matched, so the error is checked next.
  EXPECT_TRUE(fs::FindFiles("Q:\\*.*").empty());
  EXPECT_EQ(fs::LastError(), fs::kErrorPathNotFound);
  EXPECT_EQ(fs_test::Listing(root.root()), before);
}

TEST_F(Paths, DotDotNeverLeavesTheDrive) {
  auto before = fs_test::Listing(root.root());
  ASSERT_TRUE(fs::WriteFileAtomic("C:\\..\\..\\..\\escape.txt", "x"));
  // The ".." parts are resolved in the text first, giving "C:\drive_d\inside". That is an ordinary
  // folder on C:, and KS is never created.
  ASSERT_TRUE(fs::CreateDirectories("C:\\KS\\..\\..\\..\\drive_d\\inside"));
  auto after = fs_test::Listing(root.root());
  before.push_back("drive_c/drive_d");
  before.push_back("drive_c/drive_d/inside");
  before.push_back("drive_c/escape.txt");
  // The new entries were added at the end, but the comparison depends on order.
  std::sort(before.begin(), before.end());
  EXPECT_EQ(after, before);
  EXPECT_FALSE(fsys::exists(root.drive('d') / "inside"));
}

// Only paths under a drive folder get a drive text. "registry" lies in the same root but is no
// drive, so it stays native.
TEST_F(Paths, FromNativeGivesDriveTexts) {
  EXPECT_EQ(fs::FromNative(root.drive('d') / U8(u8"考试") / "a.doc"), "D:\\考试\\a.doc");
  EXPECT_EQ(fs::FromNative(root.drive('c')), "C:\\");
  EXPECT_EQ(fs::FromNative("/usr/lib/../bin"), "/usr/bin");
  EXPECT_EQ(fs::FromNative(root.root() / "registry"), (root.root() / "registry").string());
  // Round trip through ToNative.
  auto native = fs::ToNative("D:\\KS\\中文.txt");
  ASSERT_TRUE(native);
  EXPECT_EQ(fs::FromNative(*native), "D:\\KS\\中文.txt");
}

TEST_F(Paths, SystemRootHoldsTheLayout) {
  EXPECT_EQ(fs::SystemRoot(), root.root());
  for (const char* dir : {"drive_c", "drive_d", "drive_c/WINDOWS/system32", "drive_c/Program Files", "registry", "run"})
    EXPECT_TRUE(fsys::is_directory(root.root() / dir)) << dir;
  EXPECT_EQ(fs::WindowsFolder(), "C:\\WINDOWS");
  EXPECT_EQ(fs::SystemFolder(), "C:\\WINDOWS\\system32");
  EXPECT_EQ(fs::ProgramFilesFolder(), "C:\\Program Files");
  fs::SetProgramFolder("/opt/velmora/bin");
  EXPECT_EQ(fs::ProgramFolder(), "/opt/velmora/bin");
  // Removing a known folder and asking again restores it.
  fsys::remove_all(root.root() / "run");
  EXPECT_TRUE(fs::EnsureSystemLayout());
  EXPECT_TRUE(fsys::is_directory(root.root() / "run"));
}

}  // namespace
