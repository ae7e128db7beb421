/*
 * Exercises the folder, delete, copy, move, read and atomic-write calls of platform::fs through
 * drive paths such as D:\KS, then looks at the real files behind the drive with std::filesystem
 * and the test helpers. That second route matters because it bypasses the code under test, so a
 * call that merely reports success is caught. Refusals are checked twice where it counts: the
 * error code is read right after the failing call, before another fs call can replace it, and the
 * files are compared with what they held before. The steps inside a test build on each other, so
 * their order has to stay.
 */
#include <sys/xattr.h>

#include <gtest/gtest.h>

#include "platform/fs/fs.h"
#include "platform/fs/fs_test_util.h"
#include "tests/testkit/deep_tree.h"
#include "tests/testkit/ordinary_user.h"
#include "tests/testkit/sparse_file.h"

namespace {

namespace fs = platform::fs;
namespace fsys = std::filesystem;
using fs_test::U8;

// googletest builds a new fixture object for every test, so no test sees another's files or
// attributes.
class Whole : public ::testing::Test {
 protected:
  velmora::test::TempRoot root;
  // Gives the real path of something on drive D, with forward slashes and the exact case of the
  // name on disk. The fs calls find names in whatever case they are given; paths made here do not
  // get that help.
  fsys::path D(const std::string& rel) { return root.drive('d') / rel; }
};

TEST_F(Whole, FoldersOneLevelOrAll) {
  EXPECT_TRUE(fs::CreateDirectory("D:\\KS"));
  // Differs from the existing folder only in case, so it must count as the same folder and not
  // become a second one beside it.
  EXPECT_FALSE(fs::CreateDirectory("D:\\ks"));
  EXPECT_EQ(fs::LastError(), fs::kErrorAlreadyExists);
  // The single-level call makes the last part only. With "a" missing the error is about the path,
  // which tells a missing parent from a name that is already taken.
  EXPECT_FALSE(fs::CreateDirectory("D:\\a\\b"));
  EXPECT_EQ(fs::LastError(), fs::kErrorPathNotFound);
  EXPECT_TRUE(fs::CreateDirectories("d:\\ks\\0001\\考试\\"));
  EXPECT_TRUE(fsys::is_directory(D("KS/0001") / U8(u8"考试")));  // the existing "KS" is reused
  EXPECT_TRUE(fs::CreateDirectories("D:\\KS\\0001"));          // already there: fine
  EXPECT_TRUE(fs::IsDirectory("D:\\KS\\0001"));
  velmora::test::WriteFile(D("file"), "x");
  // A plain file stands where a parent folder is needed, so the call has to fail rather than
  // replace it.
  EXPECT_FALSE(fs::CreateDirectories("D:\\file\\sub"));
  EXPECT_FALSE(fs::IsDirectory("D:\\file"));
  EXPECT_TRUE(fs::Exists("D:\\FILE"));
  EXPECT_FALSE(fs::Exists("D:\\nothing"));
  EXPECT_EQ(fs::LastError(), fs::kErrorFileNotFound);
}

TEST_F(Whole, RemovingFolders) {
  ASSERT_TRUE(fs::CreateDirectories("D:\\KS\\sub"));
  velmora::test::WriteFile(D("KS/sub/f.txt"), "x");
  EXPECT_FALSE(fs::RemoveDirectory("D:\\KS"));
  EXPECT_EQ(fs::LastError(), fs::kErrorDirNotEmpty);
  // The wrong kind of entry gets an error of its own, so callers can tell a file from a folder
  // that still has entries.
  EXPECT_FALSE(fs::RemoveDirectory("D:\\KS\\sub\\f.txt"));
  EXPECT_EQ(fs::LastError(), fs::kErrorDirectory);
  // Read-only stops DeleteFile but must not stop RemoveTree, so the file deep in the tree is
  // marked before the tree goes.
  ASSERT_TRUE(fs::SetAttributes("D:\\KS\\sub\\f.txt", fs::kAttrReadOnly));
  EXPECT_TRUE(fs::RemoveTree("d:\\ks"));
  EXPECT_FALSE(fsys::exists(D("KS")));
  EXPECT_FALSE(fs::RemoveTree("D:\\KS"));
  EXPECT_EQ(fs::LastError(), fs::kErrorFileNotFound);
  // A drive is never removed whole, however it is spelled.
  for (const char* drive : {"D:\\", "D:", "D:\\..\\..", "/"}) {
    EXPECT_FALSE(fs::RemoveTree(drive)) << drive;
    EXPECT_EQ(fs::LastError(), fs::kErrorAccessDenied);
    EXPECT_FALSE(fs::RemoveDirectory(drive)) << drive;
  }
  // The same rule for the real path of a drive's folder with a slash at its end, a spelling
  // without any drive letter.
  EXPECT_FALSE(fs::RemoveTree(root.drive('c').string() + "/"));
  EXPECT_TRUE(fsys::is_directory(root.drive('d')));
  EXPECT_TRUE(fsys::is_directory(root.drive('c') / "WINDOWS"));
}

// A tree goes whole however deep it is nested, also past the longest path
// the system can name; a link met on the way goes itself, and what it leads
// to stays.
// A folder a candidate made read-only (no write permission, a file in it)
// goes at once, as Windows removes it, also for an ordinary user, who only
// can give the rights back; a folder outside reached by a link keeps its mode.
TEST_F(Whole, ReadOnlyFoldersAreRemovedByTheirOwner) {
  const fsys::path outside = root.root() / "outside";
  fsys::create_directories(outside);
  velmora::test::WriteFile(outside / "kept.txt", "x");
  // Mode 0750 differs from the 0555 set on the folders below and from full owner-only rights, so a
  // change made through the link would show in the last check.
  fsys::permissions(outside, fsys::perms::owner_all | fsys::perms::group_read | fsys::perms::group_exec);
  ASSERT_TRUE(fs::CreateDirectories("D:\\KS\\ro\\inner"));
  velmora::test::WriteFile(D("KS/ro/f.txt"), "x");
  velmora::test::WriteFile(D("KS/ro/inner/g.txt"), "x");
  fsys::create_directory_symlink(outside, D("KS/ro/link"));
  // Mode 0555 has no write bit, so an ordinary user cannot unlink the entries of such a folder
  // until its owner adds the bit again.
  const auto readOnly = fsys::perms::owner_read | fsys::perms::owner_exec | fsys::perms::group_read |
                        fsys::perms::group_exec | fsys::perms::others_read | fsys::perms::others_exec;
  fsys::permissions(D("KS/ro/inner"), readOnly);
  fsys::permissions(D("KS/ro"), readOnly);
  // Root passes permission checks regardless of the mode bits, so the removal has to run as an
  // ordinary user to prove anything. The lambda hands back its failure as text with the error
  // code, and the check is made outside.
  const std::string failed = velmora::test::AsOrdinaryUser(D("KS"), [] {
    std::string text;
    if (!fs::RemoveTree("D:\\KS\\ro")) text = "RemoveTree failed with " + std::to_string(fs::LastError());
    return text;
  });
  EXPECT_EQ(failed, "");
  EXPECT_FALSE(fsys::exists(D("KS/ro")));
  EXPECT_TRUE(fsys::exists(outside / "kept.txt"));
  EXPECT_EQ(fsys::status(outside).permissions() & fsys::perms::all,
            fsys::perms::owner_all | fsys::perms::group_read | fsys::perms::group_exec);
}

TEST_F(Whole, TreesOfAnyDepthAreRemoved) {
  velmora::test::WriteFile(D("outside/keep.txt"), "keep");
  const fsys::path outside = D("outside");
  for (const int levels : {300, 2000}) {
    SCOPED_TRACE(levels);
    // The links are made relative to the open folder, since a full path this deep can be longer
    // than the system accepts. With 300 levels, 97, 194 and 291 get a link to the outside folder,
    // and 89, 178 and 267 get one whose target is looked up beside it.
    ASSERT_TRUE(velmora::test::MakeDeepChain(D("deep"), levels, "bottom", [&](int folder, int level) {
      if (level % 97 == 0) {
        ASSERT_EQ(symlinkat(outside.c_str(), folder, "link"), 0);
      }
      if (level % 89 == 0) {
        ASSERT_EQ(symlinkat("keep.txt", folder, "dangling"), 0);
      }
    }));
    // Proves that the chain really reaches its full depth; otherwise the removal below could pass
    // on a shallow tree.
    ASSERT_EQ(velmora::test::ReadDeepChain(D("deep")), std::make_pair(levels, std::string("bottom")));
    EXPECT_TRUE(fs::RemoveTree("D:\\deep"));
    // The link status is asked so that a leftover link with no target would still count as
    // existing.
    EXPECT_FALSE(fsys::exists(fsys::symlink_status(D("deep"))));
    EXPECT_EQ(velmora::test::ReadFile(D("outside/keep.txt")), "keep");
  }
}

// A copy writes only the parts of a file that hold data: a sparse file's
// copy has its length and bytes and stays as small on disk.
TEST_F(Whole, CopiesKeepHoles) {
  // 16 MiB long with a single 4096-byte block at 8 MiB, so there is a hole on both sides of the
  // data. The 64 KiB limit leaves room for file system overhead but not for written-out holes.
  constexpr off_t kLength = 16 << 20;
  const std::string data(4096, 'x');
  ASSERT_TRUE(velmora::test::MakeSparseFile(D("sparse.bin"), kLength, 8 << 20, data));
  ASSERT_LE(velmora::test::DiskBytes(D("sparse.bin")), 64 << 10) << "no holes on this file system";
  ASSERT_TRUE(fs::CopyFile("D:\\sparse.bin", "D:\\copy.bin", false));
  EXPECT_EQ(fsys::file_size(D("copy.bin")), static_cast<uintmax_t>(kLength));
  EXPECT_LE(velmora::test::DiskBytes(D("copy.bin")), 64 << 10) << "the holes were written out";
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both 16 MiB strings on a mismatch.
  EXPECT_TRUE(velmora::test::ReadFile(D("copy.bin")) == velmora::test::ReadFile(D("sparse.bin")));
}

TEST_F(Whole, DeletingFiles) {
  velmora::test::WriteFile(D("a.txt"), "x");
  ASSERT_TRUE(fs::SetAttributes("D:\\a.txt", fs::kAttrReadOnly));
  EXPECT_FALSE(fs::DeleteFile("D:\\a.txt"));  // read-only files stay, as on Windows
  EXPECT_EQ(fs::LastError(), fs::kErrorAccessDenied);
  ASSERT_TRUE(fs::SetAttributes("D:\\a.txt", fs::kAttrNormal));
  // Works only after the attribute is cleared above, and finds the file by a name in another case.
  EXPECT_TRUE(fs::DeleteFile("D:\\A.TXT"));
  EXPECT_FALSE(fsys::exists(D("a.txt")));
  EXPECT_FALSE(fs::DeleteFile("D:\\a.txt"));
  EXPECT_EQ(fs::LastError(), fs::kErrorFileNotFound);
  fsys::create_directories(D("dir"));
  EXPECT_FALSE(fs::DeleteFile("D:\\dir"));
  EXPECT_EQ(fs::LastError(), fs::kErrorAccessDenied);
}

TEST_F(Whole, CopyingKeepsContentAttributesAndTime) {
  std::string data(200000, '\0');
  // Runs through all 256 byte values, zero included, and repeats every 256 bytes: index 37 gives
  // 259, stored as 3. A copy that stops at a zero byte or changes line ends would differ.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  velmora::test::WriteFile(D(U8(u8"源.doc")), data);
  fs::FileTimes t;
  // A fixed moment in the past, so a copy stamped with the present time cannot match by chance.
  t.lastWrite = fs::UnixToFileTime(1500000000, 0);
  ASSERT_TRUE(fs::SetFileTimes("D:\\源.doc", t));
  ASSERT_TRUE(fs::SetAttributes("D:\\源.doc", fs::kAttrReadOnly | fs::kAttrArchive));

  ASSERT_TRUE(fs::CopyFile("D:\\源.doc", "D:\\copy.doc", true));
  EXPECT_EQ(velmora::test::ReadFile(D("copy.doc")), data);
  fs::FileTimes c;
  ASSERT_TRUE(fs::GetFileTimes("D:\\copy.doc", c));
  EXPECT_EQ(c.lastWrite, t.lastWrite);
  uint32_t attrs = fs::GetAttributes("D:\\copy.doc");
  EXPECT_TRUE(attrs & fs::kAttrReadOnly);

  // The last argument decides about an existing target: true refuses it, found here in another
  // case, while false may overwrite it unless it is read-only.
  EXPECT_FALSE(fs::CopyFile("D:\\源.doc", "D:\\COPY.doc", true));
  EXPECT_EQ(fs::LastError(), fs::kErrorFileExists);
  EXPECT_FALSE(fs::CopyFile("D:\\源.doc", "D:\\copy.doc", false));  // the copy is read-only now
  EXPECT_EQ(fs::LastError(), fs::kErrorAccessDenied);
  velmora::test::WriteFile(D("other.doc"), "old and longer");
  EXPECT_TRUE(fs::CopyFile("D:\\copy.doc", "D:\\other.doc", false));
  EXPECT_EQ(velmora::test::ReadFile(D("other.doc")), data);
  EXPECT_FALSE(fs::CopyFile("D:\\none.doc", "D:\\x.doc", false));
  EXPECT_EQ(fs::LastError(), fs::kErrorFileNotFound);
  // A missing source must not leave an empty target behind.
  EXPECT_FALSE(fsys::exists(D("x.doc")));
  EXPECT_FALSE(fs::CopyFile("D:\\other.doc", "D:\\other.doc", false));  // onto itself
  EXPECT_EQ(velmora::test::ReadFile(D("other.doc")), data);
}

TEST_F(Whole, MovingNeverReplaces) {
  velmora::test::WriteFile(D("a.txt"), "a");
  velmora::test::WriteFile(D("b.txt"), "b");
  EXPECT_FALSE(fs::MoveFile("D:\\a.txt", "D:\\B.TXT"));
  EXPECT_EQ(fs::LastError(), fs::kErrorAlreadyExists);
  EXPECT_EQ(velmora::test::ReadFile(D("b.txt")), "b");
  // Only the case changes.
  EXPECT_TRUE(fs::MoveFile("D:\\a.txt", "D:\\A.TXT"));
  // Both spellings are checked on disk, since asking fs would find the file under either one.
  EXPECT_TRUE(fsys::exists(D("A.TXT")));
  EXPECT_FALSE(fsys::exists(D("a.txt")));
  EXPECT_TRUE(fs::MoveFile("D:\\a.txt", "D:\\sub.txt"));
  EXPECT_EQ(velmora::test::ReadFile(D("sub.txt")), "a");
  ASSERT_TRUE(fs::CreateDirectories("D:\\dir\\inner"));
  // A whole folder moves to another drive together with what is inside it.
  EXPECT_TRUE(fs::MoveFile("D:\\dir", "C:\\moved"));
  EXPECT_TRUE(fsys::is_directory(root.drive('c') / "moved" / "inner"));
  // A missing source and a missing target folder give different errors, here and in the last case.
  EXPECT_FALSE(fs::MoveFile("D:\\none", "D:\\x"));
  EXPECT_EQ(fs::LastError(), fs::kErrorFileNotFound);
  EXPECT_FALSE(fs::MoveFile("D:\\sub.txt", "D:\\no\\x.txt"));
  EXPECT_EQ(fs::LastError(), fs::kErrorPathNotFound);
}

TEST_F(Whole, SizesAndWholeReads) {
  // The length is passed because a plain literal would end at the zero byte and store one byte
  // instead of three.
  velmora::test::WriteFile(D("f.bin"), std::string("a\0b", 3));
  EXPECT_EQ(fs::FileSize("D:\\F.bin"), 3u);
  std::string data;
  ASSERT_TRUE(fs::ReadWholeFile("D:\\f.bin", data));
  EXPECT_EQ(data, std::string("a\0b", 3));
  EXPECT_FALSE(fs::FileSize("D:\\none"));
  EXPECT_FALSE(fs::ReadWholeFile("D:\\none", data));
  EXPECT_EQ(data, std::string("a\0b", 3));  // untouched on failure
}

TEST_F(Whole, AtomicWritesReplaceWholeAndLeaveNoTemporaries) {
  EXPECT_TRUE(fs::WriteFileAtomic("D:\\cfg.ini", "first"));
  EXPECT_EQ(velmora::test::ReadFile(D("cfg.ini")), "first");
  ASSERT_TRUE(fs::SetAttributes("D:\\cfg.ini", fs::kAttrHidden));
  // Written under another case, the file keeps its first spelling, as the listing shows, and its
  // hidden attribute.
  EXPECT_TRUE(fs::WriteFileAtomic("D:\\CFG.INI", "second, longer"));
  EXPECT_EQ(velmora::test::ReadFile(D("cfg.ini")), "second, longer");
  EXPECT_EQ(fs_test::Listing(root.drive('d')), std::vector<std::string>{"cfg.ini"});
  char probe[8];
  // The attribute check runs only if this extended attribute can be read; a negative result, as on
  // a file system without user attributes, skips it.
  if (getxattr(D("cfg.ini").c_str(), "user.DOSATTRIB", probe, sizeof probe) >= 0) {
    EXPECT_EQ(fs::GetAttributes("D:\\cfg.ini"), static_cast<uint32_t>(fs::kAttrHidden));
  }
  // On Linux a rename over a file needs rights on the folder only, so the refusal has to come from
  // an explicit check of the attribute.
  ASSERT_TRUE(fs::SetAttributes("D:\\cfg.ini", fs::kAttrReadOnly));
  EXPECT_FALSE(fs::WriteFileAtomic("D:\\cfg.ini", "third"));
  EXPECT_EQ(fs::LastError(), fs::kErrorAccessDenied);
  EXPECT_EQ(velmora::test::ReadFile(D("cfg.ini")), "second, longer");
  EXPECT_FALSE(fs::WriteFileAtomic("D:\\none\\cfg.ini", "x"));
  EXPECT_EQ(fs::LastError(), fs::kErrorPathNotFound);
  // An exclusive open elsewhere keeps its file.
  ASSERT_TRUE(fs::SetAttributes("D:\\cfg.ini", fs::kAttrNormal));
  fs::File f;
  // Shares reading only, and has to stay open across the next write for the sharing violation to
  // occur.
  ASSERT_TRUE(f.Open("D:\\cfg.ini", fs::kAccessRead, fs::kShareRead, fs::kOpenExisting));
  EXPECT_FALSE(fs::WriteFileAtomic("D:\\cfg.ini", "third"));
  EXPECT_EQ(fs::LastError(), fs::kErrorSharingViolation);
}

}  // namespace
