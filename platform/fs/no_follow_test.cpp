// Links, pipes and huge files a candidate can make in an answer folder on a
// drive: nothing outside is read, written or re-attributed through them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include <gtest/gtest.h>

#include "platform/fs/entries_at.h"
#include "platform/fs/fs.h"
#include "platform/fs/fs_test_util.h"
#include "platform/fs/write_leftovers.h"
#include "tests/testkit/outside_file.h"

namespace {

namespace fs = platform::fs;
namespace fsys = std::filesystem;

// Sets up a folder on a simulated drive with links leading out of it, then runs the path layer's
// calls on them and checks both their results and that the targets stayed as they were. Each test
// gets a new fixture, whose members give the paths before SetUp makes the links. The table-driven
// tests either make their link afresh for each case or compare with a listing taken beforehand, so
// one case cannot mask another. Calls on plain files beside the links serve as controls.
class NoFollow : public ::testing::Test {
 protected:
  // The same outside file is reachable in two ways: link.txt is a link as the last component,
  // while folder\secret.txt passes a link in the middle. The two positions are stopped at
  // different steps, so tests try both.
  void SetUp() override {
    fsys::create_directories(answer);
    fsys::create_symlink(outside.path(), answer / "link.txt");
    fsys::create_directory_symlink(outside.path().parent_path(), answer / "folder");
    velmora::test::WriteFile(answer / "plain.txt", "plain");
  }
  // is_symlink looks at the entry itself and does not follow it.
  bool IsLink(const char* name) const { return fsys::is_symlink(answer / name); }
  // CopyFileAt of name from the folder from (made when missing) into the
  // answer folder, or from the answer folder into the folder to.
  bool CopyAt(const fsys::path& from, const char* name, const fsys::path& to) const {
    fsys::create_directories(from);
    fsys::create_directories(to);
    // Both folders are opened with a plain open, so only the entry called name is under test, not
    // the way to the folders.
    const int a = open(from.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int b = open(to.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // When an open fails the chain stops before CopyFileAt and the result is false; close(-1) then
    // merely fails.
    const bool copied = a >= 0 && b >= 0 && fs::CopyFileAt(a, name, b);
    close(a);
    close(b);
    return copied;
  }

  // Must stay declared before answer and outside: their initialisers call it, and members are
  // initialised in order of declaration.
  velmora::test::TempRoot root;
  fsys::path answer = root.drive('d') / "KS" / "0001";
  // Lies beside the drive's folder, not below it, so a drive path can only get here through a
  // link.
  velmora::test::OutsideFile outside{root.root() / "outside" / "secret.txt", "outside text"};
};

TEST_F(NoFollow, NothingIsReadThroughALink) {
  const std::string link = "D:\\KS\\0001\\link.txt", inFolder = "D:\\KS\\0001\\folder\\secret.txt";
  for (const std::string& path : {link, inFolder}) {
    // Filled in beforehand so that a failed read can be seen to leave the caller's string alone.
    std::string data = "kept";
    EXPECT_FALSE(fs::ReadWholeFile(path, data)) << path;
    // ELOOP, the errno for a refused link, maps to this code in ErrorFromErrno.
    EXPECT_EQ(fs::LastError(), fs::kErrorAccessDenied) << path;
    EXPECT_EQ(data, "kept");
    fs::File file;
    EXPECT_FALSE(file.Open(path, fs::kAccessRead, fs::kShareRead, fs::kOpenExisting)) << path;
    EXPECT_EQ(fs::OpenStdio(path, "rb"), nullptr) << path;
    EXPECT_FALSE(fs::CopyFile(path, "D:\\KS\\0001\\copy.txt", false)) << path;
    EXPECT_FALSE(fsys::exists(answer / "copy.txt"));
  }
  EXPECT_FALSE(CopyAt(answer, "link.txt", root.root() / "copy"));
  EXPECT_FALSE(fsys::exists(root.root() / "copy" / "link.txt"));
  EXPECT_TRUE(fs::FindFiles("D:\\KS\\0001\\folder\\*").empty());
  // The plain file beside the links still reads.
  std::string data;
  // Without this control a layer that refused every path would pass the test too.
  EXPECT_TRUE(fs::ReadWholeFile("D:\\KS\\0001\\plain.txt", data));
  EXPECT_EQ(data, "plain");
  EXPECT_TRUE(outside.Unchanged());
  // Asked separately because a read would leave the content the same.
  EXPECT_FALSE(outside.WasRead());
}

// A write that puts a new file at the name should succeed and leave a real file where the link
// was. A call that needs the existing entry, or that passes the linked folder, should fail and
// leave link.txt a link.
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
         // The null check comes first so that a failed open never reaches fputs.
         bool ok = f && std::fputs("new", f) >= 0;
         return fs::CloseStdio(f) == 0 && ok;
       },
       true},
      {"atomic write", [] { return fs::WriteFileAtomic("D:\\KS\\0001\\link.txt", "new"); }, true},
      {"copy over", [] { return fs::CopyFile("D:\\KS\\0001\\plain.txt", "D:\\KS\\0001\\link.txt", false); }, true},
      {"copy over by descriptors",
       [this] {
         // CopyAt uses one name on both sides, so the source has to be called link.txt as well.
         velmora::test::WriteFile(root.root() / "from" / "link.txt", "new");
         return CopyAt(root.root() / "from", "link.txt", answer);
       },
       true},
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
         // The link itself occupies the name, so create-new is expected to fail even though
         // nothing is followed.
         fs::File f;
         return f.Open("D:\\KS\\0001\\link.txt", fs::kAccessWrite, fs::kShareNone, fs::kCreateNew);
       },
       false},
      {"create in a folder link",
       [] {
         fs::File f;
         // The last component does not exist here; the refusal has to come from the link in the
         // middle of the path.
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
    // Deletes the link, or the file that an earlier case put in its place, and never the link's
    // target. Each case so starts from the same link.
    fsys::remove(answer / "link.txt");
    fsys::create_symlink(outside.path(), answer / "link.txt");
    EXPECT_EQ(c.write(), c.replaces) << c.what;
    EXPECT_EQ(IsLink("link.txt"), !c.replaces) << c.what;
    EXPECT_TRUE(outside.Unchanged()) << c.what;
    // Only secret.txt may be in the outside folder. The count catches a new file, a new folder or
    // a forgotten temporary, which a look at secret.txt alone would not show.
    EXPECT_EQ(std::distance(fsys::directory_iterator(outside.path().parent_path()), fsys::directory_iterator()), 1)
        << c.what;
  }
  // A link under the fixed temporary name is removed, not written through.
  fsys::create_symlink(outside.path(), answer / "list.save");
  // The arguments are the final name and then the temporary one. A write through list.save would
  // have landed in the outside file.
  EXPECT_TRUE(fs::ReplaceNativeFile(answer / "list.dat", answer / "list.save", "new"));
  EXPECT_EQ(velmora::test::ReadFile(answer / "list.dat"), "new");
  EXPECT_TRUE(outside.Unchanged());
}

TEST_F(NoFollow, AttributesAndTimesChangeNoTarget) {
  fs::FileTimes times;
  // A time far from that of files just created, so finding it on a file proves that it was set.
  times.lastWrite = fs::UnixToFileTime(1000000000, 0);
  for (const char* path : {"D:\\KS\\0001\\link.txt", "D:\\KS\\0001\\folder\\secret.txt"}) {
    EXPECT_FALSE(fs::SetAttributes(path, fs::kAttrNormal)) << path;
    EXPECT_EQ(fs::LastError(), fs::kErrorAccessDenied) << path;
    EXPECT_FALSE(fs::SetAttributes(path, fs::kAttrReadOnly | fs::kAttrSystem)) << path;
    EXPECT_FALSE(fs::SetFileTimes(path, times)) << path;
  }
  EXPECT_TRUE(outside.Unchanged());
  struct stat st {};
  // st starts zeroed, so after a failed stat the inequality below would hold for no reason; the
  // assertion rules that out.
  ASSERT_EQ(stat(outside.path().c_str(), &st), 0);
  EXPECT_NE(st.st_mtim.tv_sec, 1000000000);
  // A plain file still takes them.
  EXPECT_TRUE(fs::SetAttributes("D:\\KS\\0001\\plain.txt", fs::kAttrReadOnly | fs::kAttrHidden));
  // The mask leaves out the hidden bit that was set in the same call.
  EXPECT_EQ(fs::GetAttributes("D:\\KS\\0001\\plain.txt") & fs::kAttrReadOnly, fs::kAttrReadOnly);
  EXPECT_TRUE(fs::SetAttributes("D:\\KS\\0001\\plain.txt", fs::kAttrNormal));
  EXPECT_TRUE(fs::SetFileTimes("D:\\KS\\0001\\plain.txt", times));
  ASSERT_EQ(stat((answer / "plain.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
}

// A second name of a file is a link too: what is written or re-attributed
// goes to a file of the answer folder's own, with the bytes the name showed.
TEST_F(NoFollow, HardLinksAreReplacedNeverWrittenOrReattributed) {
  // The outside name and hard.txt will be two names of one inode, so a write in place through
  // either would show in both.
  velmora::test::OutsideFile shared{root.root() / "outside" / "shared.txt", "shared text", 0644};
  const fsys::path hard = answer / "hard.txt";
  const std::string path = "D:\\KS\\0001\\hard.txt";
  // Opens, moves to offset 0 from whence (0 is the start, 2 the end) and writes the text. True
  // only when the full length was written. On "shared text", "SH" at the start gives "SHared text"
  // and "+" at the end gives "shared text+".
  const auto open = [&](uint32_t access, fs::Disposition disposition, const char* write, int whence) {
    fs::File f;
    const size_t n = std::strlen(write);
    return f.Open(path, access, fs::kShareNone, disposition) && f.Seek(0, whence) >= 0 &&
           f.Write(write, n) == static_cast<int64_t>(n);
  };
  const auto stdio = [&](const char* mode) {
    // Mode "wb" empties the file first, leaving just "+", while "ab" must keep the old bytes in
    // front of it.
    std::FILE* f = fs::OpenStdio(path, mode);
    const bool ok = f && std::fputs("+", f) >= 0;
    return fs::CloseStdio(f) == 0 && ok;
  };
  fs::FileTimes times;
  times.lastWrite = fs::UnixToFileTime(1000000000, 0);
  const struct Case {
    const char* what;
    std::function<bool()> write;
    // Shows whether the replacement kept the old bytes: calls that discard content end with the
    // new text alone, the others still carry "shared text".
    const char* after;  // the answer folder's file afterwards
  } cases[] = {
      {"create always", [&] { return open(fs::kAccessWrite, fs::kCreateAlways, "new", 0); }, "new"},
      {"truncate existing", [&] { return open(fs::kAccessWrite, fs::kTruncateExisting, "new", 0); }, "new"},
      {"open always, at the end", [&] { return open(fs::kAccessRead | fs::kAccessWrite, fs::kOpenAlways, "+", 2); },
       "shared text+"},
      {"open existing, at the start", [&] { return open(fs::kAccessWrite, fs::kOpenExisting, "SH", 0); },
       "SHared text"},
      {"stdio wb", [&] { return stdio("wb"); }, "+"},
      {"stdio ab", [&] { return stdio("ab"); }, "shared text+"},
      {"copy over", [] { return fs::CopyFile("D:\\KS\\0001\\plain.txt", "D:\\KS\\0001\\hard.txt", false); }, "plain"},
      {"copy over by descriptors",
       [&] {
         velmora::test::WriteFile(root.root() / "from" / "hard.txt", "plain");
         return CopyAt(root.root() / "from", "hard.txt", answer);
       },
       "plain"},
      {"atomic write", [&] { return fs::WriteFileAtomic(path, "new"); }, "new"},
      {"attributes", [&] { return fs::SetAttributes(path, fs::kAttrReadOnly | fs::kAttrSystem); }, "shared text"},
      {"times", [&] { return fs::SetFileTimes(path, times); }, "shared text"},
  };
  for (const Case& c : cases) {
    // The previous case left a separate file under this name. Removing it and linking again brings
    // the shared inode back to two names.
    fsys::remove(hard);
    fsys::create_hard_link(shared.path(), hard);
    EXPECT_TRUE(c.write()) << c.what;
    EXPECT_EQ(velmora::test::ReadFile(hard), c.after) << c.what;
    EXPECT_TRUE(shared.Unchanged()) << c.what;
    // The count falls from 2 to 1 when the name moves to a file of its own; a write in place would
    // leave it at 2.
    EXPECT_EQ(fsys::hard_link_count(shared.path()), 1u) << c.what;
    struct stat st {};
    ASSERT_EQ(stat(shared.path().c_str(), &st), 0);
    // Matters for the times case: the new time must land on the replacement and not on the shared
    // inode.
    EXPECT_NE(st.st_mtim.tv_sec, 1000000000) << c.what;
  }
  // The name's own file took what was asked of it.
  EXPECT_EQ(fs::GetAttributes(path) & fs::kAttrReadOnly, 0u);
  // hard.txt is still the single-named file left by the times case, so the mark can be set with no
  // second name involved.
  ASSERT_TRUE(fs::SetAttributes(path, fs::kAttrReadOnly));
  EXPECT_EQ(fs::GetAttributes(path) & fs::kAttrReadOnly, fs::kAttrReadOnly);

  // Reading stays allowed and changes nothing, not even which file the
  // name holds.
  fsys::remove(hard);
  fsys::create_hard_link(shared.path(), hard);
  std::string data;
  EXPECT_TRUE(fs::ReadWholeFile(path, data));
  EXPECT_EQ(data, "shared text");
  fs::File reader;
  // Open-always could create a file, but here the name exists and only reading is asked for, so no
  // replacement may happen.
  EXPECT_TRUE(reader.Open(path, fs::kAccessRead, fs::kShareRead, fs::kOpenAlways));
  // Closed here so that the sharing violation below can come from holder alone.
  reader.Close();
  EXPECT_EQ(fsys::hard_link_count(shared.path()), 2u);

  // An open that refuses the shared file refuses the replacement too.
  fs::File holder;
  // Opened by the outside name and sharing reads only. The refusal must still be noticed through
  // hard.txt, because both names lead to the same inode.
  ASSERT_TRUE(holder.Open(shared.path().string(), fs::kAccessRead, fs::kShareRead, fs::kOpenExisting));
  EXPECT_FALSE(open(fs::kAccessWrite, fs::kCreateAlways, "new", 0));
  EXPECT_EQ(fs::LastError(), fs::kErrorSharingViolation);
  // Still 2, so the refusal came before the name was given a new file.
  EXPECT_EQ(fsys::hard_link_count(shared.path()), 2u);
  holder.Close();
  EXPECT_TRUE(shared.Unchanged());
}

// A read-only file shared with a name outside: the name's read-only mark is
// cleared on a file of its own, and an open descriptor of the shared file
// (the packer's) changes nothing of it.
TEST_F(NoFollow, AReadOnlyHardLinkIsNeverReModed) {
  // Mode 0444 has no owner write bit, which is what IsReadOnlyMode takes as the read-only mark.
  velmora::test::OutsideFile shared{root.root() / "outside" / "kept.txt", "kept text", 0444};
  const fsys::path hard = answer / "kept.txt";
  fsys::create_hard_link(shared.path(), hard);
  fs::File writer;
  // Even create-always, which would discard the content, has to respect the read-only mark.
  EXPECT_FALSE(writer.Open("D:\\KS\\0001\\kept.txt", fs::kAccessWrite, fs::kShareNone, fs::kCreateAlways));
  EXPECT_EQ(fs::LastError(), fs::kErrorAccessDenied);

  // A plain open gives a descriptor of the shared inode itself. A descriptor names no folder entry
  // that could be replaced, so the expected answer is a refusal.
  const int fd = open(hard.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(fs::SetOpenFileAttributes(fd, fs::kAttrNormal));
  EXPECT_EQ(fs::LastError(), fs::kErrorAccessDenied);
  close(fd);
  EXPECT_TRUE(shared.Unchanged());

  // By path the same change is possible, since the entry can first be given its own copy; the
  // bytes must survive that.
  EXPECT_TRUE(fs::SetAttributes("D:\\KS\\0001\\kept.txt", fs::kAttrNormal));
  // Compared without a mask: no other attribute bit may remain.
  EXPECT_EQ(fs::GetAttributes("D:\\KS\\0001\\kept.txt"), fs::kAttrNormal);
  EXPECT_EQ(velmora::test::ReadFile(hard), "kept text");
  EXPECT_TRUE(fs::DeleteFile("D:\\KS\\0001\\kept.txt"));
  EXPECT_TRUE(shared.Unchanged());

  // A file with one name is still re-attributed through its descriptor.
  const int plain = open((answer / "plain.txt").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(plain, 0);
  // The control for the refusal above: with a single name nothing is shared and the descriptor is
  // enough.
  EXPECT_TRUE(fs::SetOpenFileAttributes(plain, fs::kAttrReadOnly));
  close(plain);
  EXPECT_EQ(fs::GetAttributes("D:\\KS\\0001\\plain.txt") & fs::kAttrReadOnly, fs::kAttrReadOnly);
}

// Deleting, moving and removing a tree reach nothing through a linked
// folder, whether it leads to a folder outside or to the file system's root;
// the same calls still work on the answer folder's own files and folders.
TEST_F(NoFollow, DeleteMoveAndRemoveTreeNeverPassALinkedFolder) {
  const fsys::path away = root.root() / "away";
  velmora::test::OutsideFile victim{away / "victim.txt", "victim", 0644};
  velmora::test::WriteFile(away / "sub" / "deep.txt", "deep");
  // Bait for the leftovers case, whose path is x.HLC in this folder.
  velmora::test::WriteFile(away / "x.HLC.part", "left by someone else");
  // Empty on purpose. Removing a filled folder would fail anyway, so only an empty one shows that
  // the link is what stopped the call.
  fsys::create_directory(away / "empty");
  fsys::create_directory_symlink(away, answer / "away");
  fsys::create_directory_symlink("/", answer / "top");
  // Taken once everything in the folder has been made, as each case is compared with it.
  const std::vector<std::string> before = fs_test::Listing(away);
  // The same outside folder reached through the link to "/".
  const std::string viaTop = "D:\\KS\\0001\\top" + away.string();
  // A real folder for the case that tries to move a folder through the link.
  fsys::create_directory(answer / "mine");

  const struct Case {
    const char* what;
    std::function<bool()> call;
  } cases[] = {
      {"delete", [] { return fs::DeleteFile("D:\\KS\\0001\\away\\victim.txt"); }},
      {"delete via /", [&] { return fs::DeleteFile(viaTop + "\\victim.txt"); }},
      {"remove tree", [] { return fs::RemoveTree("D:\\KS\\0001\\away\\sub"); }},
      {"remove tree via /", [&] { return fs::RemoveTree(viaTop + "\\sub"); }},
      {"remove folder", [] { return fs::RemoveDirectory("D:\\KS\\0001\\away\\empty"); }},
      {"move into", [] { return fs::MoveFile("D:\\KS\\0001\\plain.txt", "D:\\KS\\0001\\away\\moved.txt"); }},
      {"move a folder into", [] { return fs::MoveFile("D:\\KS\\0001\\mine", "D:\\KS\\0001\\away\\mine"); }},
      {"move out of", [] { return fs::MoveFile("D:\\KS\\0001\\away\\victim.txt", "D:\\KS\\0001\\got.txt"); }},
      {"move out via /", [&] { return fs::MoveFile(viaTop + "\\victim.txt", "D:\\KS\\0001\\got.txt"); }},
      {"leftovers", [] {
         // The predicate accepts every name, so each regular file in the folder would go if the
         // link were passed. The call returns nothing; the lambda gives false to fit the table,
         // and the listing is the real check.
         fs::RemoveLeftovers("D:\\KS\\0001\\away\\x.HLC", [](std::string_view) { return true; });
         return false;
       }},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(c.call()) << c.what;
    EXPECT_EQ(fs_test::Listing(away), before) << c.what;
    EXPECT_TRUE(victim.Unchanged()) << c.what;
    EXPECT_EQ(velmora::test::ReadFile(away / "sub" / "deep.txt"), "deep") << c.what;
  }
  // A refused move must also leave its source where it was.
  EXPECT_TRUE(fsys::exists(answer / "plain.txt"));
  EXPECT_TRUE(fsys::is_directory(answer / "mine"));
  EXPECT_FALSE(fsys::exists(answer / "got.txt"));

  // The answer folder's own entries: a folder holding a link to the outside
  // folder and a second name of an outside file goes whole, and only it.
  fsys::create_directory_symlink(away, answer / "mine" / "inner");
  // Only this name may go: the victim's inode lives on under its outside name.
  fsys::create_hard_link(victim.path(), answer / "mine" / "hard.txt");
  velmora::test::WriteFile(answer / "mine" / "sub" / "f.txt", "f");
  EXPECT_TRUE(fs::MoveFile("D:\\KS\\0001\\plain.txt", "D:\\KS\\0001\\mine\\Plain.txt"));
  // The names differ only in case, and LookUp resolves PLAIN.TXT to the existing Plain.txt. Source
  // and target are thus one entry, which must be renamed and not refused as already existing.
  EXPECT_TRUE(fs::MoveFile("D:\\KS\\0001\\mine\\Plain.txt", "D:\\KS\\0001\\mine\\PLAIN.TXT"));
  // Read by its native name, which is case-sensitive on Linux, so this shows that the rename
  // really took place.
  EXPECT_EQ(velmora::test::ReadFile(answer / "mine" / "PLAIN.TXT"), "plain");
  EXPECT_TRUE(fs::DeleteFile("D:\\KS\\0001\\mine\\PLAIN.TXT"));
  EXPECT_TRUE(fs::RemoveTree("D:\\KS\\0001\\mine"));
  EXPECT_FALSE(fsys::exists(answer / "mine"));
  // A link standing for a folder goes itself, never what it leads to.
  EXPECT_TRUE(fs::RemoveTree("D:\\KS\\0001\\away"));
  // symlink_status examines the link itself, while exists on the bare path would follow it.
  EXPECT_FALSE(fsys::exists(fsys::symlink_status(answer / "away")));
  fsys::create_directory(answer / "empty");
  EXPECT_TRUE(fs::RemoveDirectory("D:\\KS\\0001\\empty"));
  EXPECT_EQ(fs_test::Listing(away), before);
  EXPECT_TRUE(victim.Unchanged());
  // Removes just the link, so that no way to "/" is left in the tree when the fixture is torn
  // down.
  fsys::remove(answer / "top");
}

TEST_F(NoFollow, HugeFilesAndPipesAreNotReadWhole) {
  const fsys::path huge = answer / "huge.txt";
  velmora::test::WriteFile(huge, "");
  // 4 << 30 is 4294967296 bytes, too large for a 32-bit int, hence the uint64_t operand.
  fsys::resize_file(huge, uint64_t{4} << 30);  // sparse: takes no room
  // A blocking open of a pipe for reading waits for a writer. None ever comes here, so such a read
  // would hang the test instead of failing it.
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
  // plain.txt holds 5 bytes: a limit of 4 refuses it and a limit of 5 lets it through, so the
  // bound is inclusive.
  EXPECT_TRUE(fs::ReadWholeFile("D:\\KS\\0001\\plain.txt", data, 5));
  EXPECT_EQ(data, "plain");
  // 256 << 20 is 268435456 bytes. With the 4 GiB file refused above, this pins the default limit
  // from both sides.
  EXPECT_GE(fs::kWholeFileLimit, uint64_t{256} << 20);
}

TEST_F(NoFollow, OutsideTheDrivesAnInstallationsLinksStillRead) {
  // The name has the seven characters that SplitBelowDrive looks for, but not the "drive_" prefix,
  // so this folder counts as outside the drives and its links are followed.
  const fsys::path program = root.root() / "program";
  fsys::create_directories(program);
  velmora::test::WriteFile(root.root() / "shared.ini", "[x]");
  fsys::create_symlink(root.root() / "shared.ini", program / "HLVMConfig.ini");
  std::string data;
  EXPECT_TRUE(fs::ReadWholeFile((program / "HLVMConfig.ini").string(), data));
  EXPECT_EQ(data, "[x]");
}

}  // namespace
