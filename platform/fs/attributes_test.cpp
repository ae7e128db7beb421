#include <sys/stat.h>
#include <sys/xattr.h>

#include <gtest/gtest.h>

#include "platform/fs/fs.h"
#include "platform/fs/fs_test_util.h"

namespace {

namespace fs = platform::fs;
namespace fsys = std::filesystem;

class Attributes : public ::testing::Test {
 protected:
  void SetUp() override { velmora::test::WriteFile(file, "data"); }
  // The raw bytes, including the closing NUL; a missing attribute and an empty one both give "".
  std::string Xattr() {
    char buf[64];
    ssize_t n = getxattr(file.c_str(), "user.DOSATTRIB", buf, sizeof buf);
    return n < 0 ? "" : std::string(buf, static_cast<size_t>(n));
  }
  // Tries a different attribute on a separate file, so that a.doc still has no stored value when
  // the test proper begins.
  bool HasXattrs() {
    fsys::path probe = root.root() / "probe";
    velmora::test::WriteFile(probe, "");
    return setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
  }
  // Must stay declared before file, whose initializer calls root.drive.
  velmora::test::TempRoot root;
  fsys::path file = root.drive('c') / "KS" / "a.doc";
};

TEST_F(Attributes, ReadOnlyIsTheWriteBit) {
  // The path differs in case from the name on disk, so this also covers the lookup without regard
  // to case.
  EXPECT_EQ(fs::GetAttributes("C:\\ks\\A.DOC"), static_cast<uint32_t>(fs::kAttrArchive));
  ASSERT_TRUE(fs::SetAttributes("C:\\KS\\a.doc", fs::kAttrReadOnly));
  EXPECT_EQ(fsys::status(file).permissions() & fsys::perms::owner_write, fsys::perms::none);
  // Read-only is not a stored bit for a file, so the call wrote "0x0"; with a value present the
  // archive default no longer applies.
  EXPECT_EQ(fs::GetAttributes("C:\\KS\\a.doc"), static_cast<uint32_t>(fs::kAttrReadOnly));
  // Read-only refuses writing even to a privileged user, as on Windows.
  fs::File f;
  EXPECT_FALSE(f.Open("C:\\KS\\a.doc", fs::kAccessWrite, fs::kShareRead, fs::kOpenExisting));
  EXPECT_EQ(fs::LastError(), fs::kErrorAccessDenied);
  ASSERT_TRUE(fs::SetAttributes("C:\\KS\\a.doc", fs::kAttrNormal));
  EXPECT_NE(fsys::status(file).permissions() & fsys::perms::owner_write, fsys::perms::none);
  EXPECT_TRUE(f.Open("C:\\KS\\a.doc", fs::kAccessWrite, fs::kShareRead, fs::kOpenExisting));
}

TEST_F(Attributes, HiddenSystemArchiveAreKeptAsSambaDoes) {
  if (!HasXattrs()) GTEST_SKIP() << "no extended attributes here";
  const uint32_t all = fs::kAttrHidden | fs::kAttrSystem | fs::kAttrArchive | fs::kAttrReadOnly;
  ASSERT_TRUE(fs::SetAttributes("C:\\KS\\a.doc", all));
  EXPECT_EQ(fs::GetAttributes("C:\\KS\\a.doc"), all);
  // Hidden 0x2, system 0x4 and archive 0x20 add up to 0x26; read-only is left to the write bit and
  // would have made it 0x27.
  EXPECT_EQ(Xattr(), std::string("0x26", 5));  // hex text with its NUL
  // The file is read-only here, so SetEntryAttributes has to give the write bit back before it can
  // replace the stored value.
  ASSERT_TRUE(fs::SetAttributes("C:\\KS\\a.doc", fs::kAttrArchive));
  EXPECT_EQ(fs::GetAttributes("C:\\KS\\a.doc"), static_cast<uint32_t>(fs::kAttrArchive));
  ASSERT_TRUE(fs::SetAttributes("C:\\KS\\a.doc", fs::kAttrNormal));
  // No bit at all is reported as kAttrNormal, not as 0.
  EXPECT_EQ(fs::GetAttributes("C:\\KS\\a.doc"), static_cast<uint32_t>(fs::kAttrNormal));
  EXPECT_EQ(Xattr(), std::string("0x0", 4));  // kept, so that the file reads without archive
  // A value written by Samba is read back.
  ASSERT_EQ(setxattr(file.c_str(), "user.DOSATTRIB", "0x22", 5, 0), 0);
  EXPECT_EQ(fs::GetAttributes("C:\\KS\\a.doc"), static_cast<uint32_t>(fs::kAttrHidden | fs::kAttrArchive));
}

// Windows marks every file it creates or changes for archiving; a file a
// program made here has no stored attributes and reads so too, a folder
// does not, and a file whose mark was taken off keeps that.
TEST_F(Attributes, FilesNeverMarkedReadAsArchive) {
  if (!HasXattrs()) GTEST_SKIP() << "no extended attributes here";
  fsys::create_directories(root.drive('c') / "KS" / "sub");
  velmora::test::WriteFile(root.drive('c') / "KS" / "ro.doc", "r");
  // Changed behind SetAttributes' back, so that the file is read-only yet has no stored value.
  fsys::permissions(root.drive('c') / "KS" / "ro.doc", fsys::perms::owner_write, fsys::perm_options::remove);
  fsys::copy_file(file, root.drive('c') / "KS" / "copy.doc");
  const struct {
    const char* path;
    uint32_t attributes;
  } cases[] = {
      {"C:\\KS\\a.doc", fs::kAttrArchive},
      {"C:\\KS\\copy.doc", fs::kAttrArchive},
      {"C:\\KS\\ro.doc", fs::kAttrArchive | fs::kAttrReadOnly},
      {"C:\\KS\\sub", fs::kAttrDirectory},
  };
  for (const auto& c : cases) EXPECT_EQ(fs::GetAttributes(c.path), c.attributes) << c.path;
  auto found = fs::FindFiles("C:\\KS\\*.doc");
  // a.doc, copy.doc and ro.doc; the folder sub does not match the pattern.
  ASSERT_EQ(found.size(), 3u);
  for (const auto& f : found) EXPECT_TRUE(f.attributes & fs::kAttrArchive) << f.name;
  ASSERT_TRUE(fs::SetAttributes("C:\\KS\\copy.doc", fs::kAttrHidden));
  EXPECT_EQ(fs::GetAttributes("C:\\KS\\copy.doc"), static_cast<uint32_t>(fs::kAttrHidden));
  // With no bits left a folder's value is removed rather than set to "0x0", as the archive default
  // is for regular files only.
  ASSERT_TRUE(fs::SetAttributes("C:\\KS\\sub", fs::kAttrNormal));
  EXPECT_EQ(fs::GetAttributes("C:\\KS\\sub"), static_cast<uint32_t>(fs::kAttrDirectory));
}

TEST_F(Attributes, FoldersStayWritableWhenMarkedReadOnly) {
  if (!HasXattrs()) GTEST_SKIP() << "no extended attributes here";
  ASSERT_TRUE(fs::SetAttributes("C:\\KS", fs::kAttrReadOnly | fs::kAttrHidden));
  // For a folder the read-only flag comes from the extended attribute here, while its mode stays
  // as it was.
  EXPECT_EQ(fs::GetAttributes("C:\\KS"), static_cast<uint32_t>(fs::kAttrDirectory | fs::kAttrReadOnly | fs::kAttrHidden));
  EXPECT_NE(fsys::status(root.drive('c') / "KS").permissions() & fsys::perms::owner_write, fsys::perms::none);
  EXPECT_TRUE(fs::WriteFileAtomic("C:\\KS\\new.txt", "x"));
  EXPECT_EQ(fs::GetAttributes("C:\\"), static_cast<uint32_t>(fs::kAttrDirectory));
}

// A person's file manager makes a folder read-only by taking its write
// permission away; that reads as read-only, and clearing the mark gives it
// back.
TEST_F(Attributes, FoldersWithoutWritePermissionReadReadOnly) {
  const fsys::path folder = root.drive('c') / "KS";
  // All three write bits go, but only the owner's decides what is read and only that one is given
  // back.
  fsys::permissions(folder, fsys::perms::owner_write | fsys::perms::group_write | fsys::perms::others_write,
                    fsys::perm_options::remove);
  EXPECT_EQ(fs::GetAttributes("C:\\KS"), static_cast<uint32_t>(fs::kAttrDirectory | fs::kAttrReadOnly));
  EXPECT_EQ(fs::FindFiles("C:\\K*").at(0).attributes, static_cast<uint32_t>(fs::kAttrDirectory | fs::kAttrReadOnly));
  // The folder never had a stored value; removing one that is missing (ENODATA) counts as success.
  ASSERT_TRUE(fs::SetAttributes("C:\\KS", fs::kAttrNormal));
  EXPECT_EQ(fs::GetAttributes("C:\\KS"), static_cast<uint32_t>(fs::kAttrDirectory));
  EXPECT_NE(fsys::status(folder).permissions() & fsys::perms::owner_write, fsys::perms::none);
}

TEST_F(Attributes, MissingPathsGiveTheInvalidValue) {
  // A missing name in an existing folder and a missing folder give different errors.
  EXPECT_EQ(fs::GetAttributes("C:\\KS\\none.doc"), fs::kInvalidAttributes);
  EXPECT_EQ(fs::LastError(), fs::kErrorFileNotFound);
  EXPECT_EQ(fs::GetAttributes("C:\\none\\none.doc"), fs::kInvalidAttributes);
  EXPECT_EQ(fs::LastError(), fs::kErrorPathNotFound);
  EXPECT_FALSE(fs::SetAttributes("C:\\none\\none.doc", fs::kAttrHidden));
  EXPECT_EQ(fs::LastError(), fs::kErrorPathNotFound);
}

TEST(FileTime, ConversionsAgreeWithPython) {
  // {-1, 999999900} is 100 ns before 1970: FileTimeToUnix gets t = -1, whose remainder -1 is
  // raised to 9999999 while the seconds drop from 0 to -1. {-11644473600, 0} is the start of 1601,
  // FILETIME 0.
  std::vector<std::pair<int64_t, int64_t>> cases = {
      {0, 0}, {1, 1}, {1700000000, 123456789}, {-1, 999999900}, {-11644473600, 0}, {4102444800, 500}, {951782400, 100}};
  std::vector<std::string> input;
  for (auto [s, ns] : cases) input.push_back(std::to_string(s) + " " + std::to_string(ns));
  auto expected = fs_test::Peer("filetime", input);
  // Has to stop the test on a mismatch, since the loop indexes expected by case.
  ASSERT_EQ(expected.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    auto [s, ns] = cases[i];
    uint64_t ft = fs::UnixToFileTime(s, ns);
    EXPECT_EQ(std::to_string(ft), expected[i]) << s << " " << ns;
    int64_t s2, ns2;
    fs::FileTimeToUnix(ft, s2, ns2);
    EXPECT_EQ(s2, s);
    // For example 123456789 comes back as 123456700.
    EXPECT_EQ(ns2, ns / 100 * 100);  // FILETIME counts 100 ns steps
  }
  // Clamped to 0, so it would not convert back to the same second and cannot be one of the cases
  // above.
  EXPECT_EQ(fs::UnixToFileTime(-11644473601, 0), 0u);  // before 1601: nothing earlier exists
}

TEST_F(Attributes, TimesMatchStatAndTouch) {
  ASSERT_EQ(velmora::test::Run({"touch", "-d", "2020-02-29 12:34:56.789 UTC", file.string()}), 0);
  fs::FileTimes t;
  ASSERT_TRUE(fs::GetFileTimes("C:\\KS\\a.doc", t));
  EXPECT_EQ(std::to_string(t.lastWrite), fs_test::PeerOne("mtime", file.string()));
  EXPECT_EQ(t.lastWrite, fs::UnixToFileTime(1582979696, 789000000));
  // Either the recorded birth time or the earliest of the other times, depending on the file
  // system, so no exact value is expected.
  EXPECT_NE(t.creation, 0u);

  fs::FileTimes set;
  // A quarter second is a whole number of 100 ns steps, so the value can be compared exactly after
  // the round trip.
  set.lastWrite = fs::UnixToFileTime(1000000000, 250000000);
  ASSERT_TRUE(fs::SetFileTimes("c:\\ks\\a.doc", set));
  fs::FileTimes after;
  ASSERT_TRUE(fs::GetFileTimes("C:\\KS\\a.doc", after));
  EXPECT_EQ(after.lastWrite, set.lastWrite);
  EXPECT_EQ(after.lastAccess, t.lastAccess);  // a zero field is left alone
  EXPECT_EQ(std::to_string(after.lastWrite), fs_test::PeerOne("mtime", file.string()));
  EXPECT_FALSE(fs::GetFileTimes("C:\\KS\\none", after));
  EXPECT_EQ(fs::LastError(), fs::kErrorFileNotFound);
}

}  // namespace
