/*
 * Exercises CFolderCopy on real files: a temporary folder stands for drive D, each test builds or
 * alters a small work tree there, runs a listing, copy, lock check or unlocker call, and looks at
 * the result on disk. Texts given to the class are GBK backslash paths, while the disk side uses
 * UTF-8 native paths, so names outside ASCII pass through Utf8 first. Message boxes go to a
 * recording sink, so a lock check returns at once and its box can be read. Trees too deep for a
 * path are built, read and removed through folder descriptors, and several results are compared
 * with outside programs.
 */
#include "foundation/folder/folder_copy.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "platform/fs/fs.h"
#include "platform/process/process.h"
#include "platform/registry/registry.h"
#include "platform/text/text.h"
#include "platform/time/clock.h"
#include "platform/ui/ui.h"
#include "tests/testkit/deep_tree.h"
#include "tests/testkit/file_holder.h"
#include "tests/testkit/sparse_file.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"

namespace foundation {
namespace {

namespace fsys = std::filesystem;
namespace reg = platform::registry;

// Names on disk are UTF-8; the texts of this file are GBK.
fsys::path Utf8(const char* gbk) { return fsys::path(platform::text::GbkToUtf8Lossy(gbk)); }

// The common tree holds three regular files and three folders below 0001, six entries as
// CountEntries sees them. Tests that state a number of lines or entries rely on this, so a change
// here must be carried into them.
class FolderCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    src_ = root_.drive('D') / "KS" / "0001";
    velmora::test::WriteFile(src_ / "a.doc", "alpha");
    velmora::test::WriteFile(src_ / Utf8("子目录") / "b.txt", "bravo");
    // The length is given because the data starts with a NUL: built from the bare literal, the
    // string would be empty.
    velmora::test::WriteFile(src_ / Utf8("子目录") / Utf8("深") / "c.bin", std::string("\0\1\2\3", 4));
    fsys::create_directories(src_ / "empty");
    // The sink must be set before a lock check runs, or its message box would not be recorded
    // here.
    platform::ui::SetMessageSink(&sink_);
  }
  // The sink is a member of the fixture, so the pointer to it is withdrawn before the fixture is
  // destroyed.
  void TearDown() override { platform::ui::SetMessageSink(nullptr); }

  velmora::test::TempRoot root_;
  fsys::path src_;
  platform::ui::RecordingSink sink_;
};

// The walk finds a.doc, then b.txt, then c.bin, and ListFiles puts each at the front, which gives
// the order expected here. The folder named empty adds no line, since only regular files are
// listed.
TEST_F(FolderCopyTest, ListsFilesInTheReverseOfTheirFindingOrder) {
  CFolderCopy copy("D:\\KS\\0001", "");
  std::list<std::string> files;
  copy.ListFiles("D:\\KS\\0001", files);
  EXPECT_EQ(files, (std::list<std::string>{"D:\\KS\\0001\\子目录\\深\\c.bin", "D:\\KS\\0001\\子目录\\b.txt",
                                           "D:\\KS\\0001\\a.doc"}));
  std::list<std::string> trailing;
  copy.ListFiles("D:\\KS\\0001\\", trailing);
  // TextOf puts a backslash after the top folder's text without looking at its end, so a trailing
  // one is doubled. The last element is a.doc because it was found first.
  EXPECT_EQ(trailing.back(), "D:\\KS\\0001\\\\a.doc");
}

TEST_F(FolderCopyTest, CopiesAndVerifiesATree) {
  CFolderCopy copy("D:\\KS\\0001", "D:\\BACKUP\\0001");
  ASSERT_TRUE(copy.CopyAndVerify());
  const fsys::path dst = root_.drive('D') / "BACKUP" / "0001";
  EXPECT_EQ(velmora::test::ReadFile(dst / Utf8("子目录") / Utf8("深") / "c.bin"), std::string("\0\1\2\3", 4));
  EXPECT_EQ(velmora::test::ReadFile(dst / "a.doc"), "alpha");
  // An empty folder is kept: making one may be the answer.
  EXPECT_TRUE(fsys::is_directory(dst / "empty"));
  EXPECT_TRUE(fsys::is_empty(dst / "empty"));
  std::string diff;
  // diff compares the trees without any code of the class and exits with 0 only when it finds no
  // difference; its output becomes the failure message.
  EXPECT_EQ(velmora::test::Run({"diff", "-r", src_.string(), dst.string()}, &diff), 0) << diff;
  // The second run meets folders that exist already, which the walk accepts through EEXIST.
  EXPECT_TRUE(copy.CopyAndVerify());  // replaces what is there
}

// The backup copy of a sparse answer file keeps its holes: it takes no
// more of the disk than the file does.
TEST_F(FolderCopyTest, ACopyKeepsAFilesHoles) {
  const std::string data(4096, 'x');
  ASSERT_TRUE(velmora::test::MakeSparseFile(src_ / "sparse.bin", 16 << 20, 8 << 20, data));
  // Without this precondition the test would say nothing: on a file system that stores the holes
  // as blocks, the source itself would exceed the 64 KiB limit set for the copy.
  ASSERT_LE(velmora::test::DiskBytes(src_ / "sparse.bin"), 64 << 10) << "no holes on this file system";
  CFolderCopy copy("D:\\KS\\0001", "D:\\BACKUP\\0001");
  ASSERT_TRUE(copy.CopyAndVerify());
  const fsys::path copied = root_.drive('D') / "BACKUP" / "0001" / "sparse.bin";
  EXPECT_EQ(fsys::file_size(copied), uintmax_t{16} << 20);
  // Disk use has to be measured apart from the contents, since a hole and written zeros read back
  // the same and SameContents accepts either.
  EXPECT_LE(velmora::test::DiskBytes(copied), 64 << 10) << "the holes were written out";
  // Compared inside EXPECT_TRUE so that a failure does not print two 16 MiB strings.
  EXPECT_TRUE(velmora::test::ReadFile(copied) == velmora::test::ReadFile(src_ / "sparse.bin"));
}

// A candidate's folders nested hundreds of levels deep are copied whole.
TEST_F(FolderCopyTest, ADeepTreeIsCopiedWhole) {
  ASSERT_TRUE(velmora::test::MakeDeepChain(src_ / "deep", 300, "bottom"));
  CFolderCopy copy("D:\\KS\\0001", "D:\\BACKUP\\0001");
  ASSERT_TRUE(copy.CopyAndVerify());
  EXPECT_EQ(velmora::test::ReadDeepChain(root_.drive('D') / "BACKUP" / "0001" / "deep"),
            std::make_pair(300, std::string("bottom")));
  velmora::test::RemoveDeepChain(src_ / "deep");
  velmora::test::RemoveDeepChain(root_.drive('D') / "BACKUP" / "0001" / "deep");
}

// A tree deeper than any path can name (PATH_MAX): 2,100 levels with files
// on the way and at the bottom, and links to a file and a folder outside.
class DeepFolderCopyTest : public FolderCopyTest {
 protected:
  // Each level is a folder named d and adds two bytes to a path, so 2,100 levels make 4,200 bytes,
  // past the 4,096 of PATH_MAX on Linux.
  static constexpr int kLevels = 2100;
  void SetUp() override {
    FolderCopyTest::SetUp();
    velmora::test::WriteFile(root_.root() / "outside" / "secret.txt", "secret");
    const std::string secret = (root_.root() / "outside" / "secret.txt").string();
    const std::string folder = (root_.root() / "outside").string();
    ASSERT_TRUE(velmora::test::MakeDeepChain(src_ / "deep", kLevels, "bottom", [&](int fd, int level) {
      // Seven multiples of 300 and the level kLevels - 1 give eight files, the 8 in the line count
      // of the copy test.
      if (level % 300 == 0 || level == kLevels - 1) {
        const std::string name = "f" + std::to_string(level) + ".txt";
        // The length grows with the level, so files of different levels cannot be taken for one
        // another: level 300 gives 9 + 300 = 309 bytes.
        const std::string text = "level " + std::to_string(level) + std::string(level, 'x');
        const int file = openat(fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(file, 0);
        ASSERT_EQ(write(file, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        close(file);
      }
      // Both links lead out of the source tree by absolute paths. Had the walk followed them,
      // secret.txt would turn up in the copy.
      if (level == kLevels - 10) {
        ASSERT_EQ(symlinkat(secret.c_str(), fd, "link.txt"), 0);
        ASSERT_EQ(symlinkat(folder.c_str(), fd, "linkdir"), 0);
      }
    }));
  }
  void TearDown() override {
    velmora::test::RemoveDeepChain(src_ / "deep");
    velmora::test::RemoveDeepChain(dst_ / "deep");
    FolderCopyTest::TearDown();
  }
  // The tree as an independent walk by descriptors sees it.
  static std::string Listing(const fsys::path& top) {
    // EXPECT is used because the ASSERT macros need a function returning void; on failure whatever
    // was printed is still returned.
    std::string out;
    EXPECT_EQ(velmora::test::Run({velmora::test::Python(),
                                  (velmora::test::SourceDir() / "tests/peers/folders/tree_listing.py").string(),
                                  top.string()},
                                 &out),
              0);
    return out;
  }
  // Replaces the bottom file of the copy by one of the same length.
  void AlterCopysBottom(const std::string& text, mode_t mode) {
    int levels = 0;
    const int fd = velmora::test::OpenDeepest(dst_ / "deep", levels);
    ASSERT_EQ(levels, kLevels);
    // Removing a file needs write permission on its folder, not on the file, so a bottom file left
    // read-only by an earlier call can be replaced too.
    unlinkat(fd, "bottom.txt", 0);
    const int file = openat(fd, "bottom.txt", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    ASSERT_GE(file, 0);
    ASSERT_EQ(write(file, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(file);
    close(fd);
  }

  // Initialised from root_, which belongs to the base class and is therefore built before this
  // member.
  const fsys::path dst_ = root_.drive('D') / "BACKUP" / "0001";
};

TEST_F(DeepFolderCopyTest, IsCopiedWholeAndNoLinkIsFollowed) {
  CFolderCopy copy("D:\\KS\\0001", "D:\\BACKUP\\0001");
  ASSERT_TRUE(copy.CopyAndVerify());
  const std::string source = Listing(src_), copied = Listing(dst_);
  // The links are there to be left out; everything else arrives.
  std::string planted = "L deep/";
  // Gives "deep/" followed by 2,090 times "d/", the folder in which SetUp placed the links.
  for (int level = 1; level <= kLevels - 10; ++level) planted += "d/";
  // Shows that the listing does report links, so that their absence from the copy's listing means
  // they were left out.
  ASSERT_NE(source.find(planted + "link.txt\n"), std::string::npos);
  ASSERT_NE(source.find(planted + "linkdir\n"), std::string::npos);
  std::string expected;
  std::istringstream lines(source);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("L ", 0) != 0) expected += line + "\n";
  // Three files of the common tree, eight along the chain and bottom.txt make 12 lines; folders
  // have no line of their own.
  EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 3 + 8 + 1);
  EXPECT_TRUE(copied == expected) << "the copy differs from its source";
  EXPECT_EQ(velmora::test::ReadDeepChain(dst_ / "deep"), std::make_pair(kLevels, std::string("bottom")));
  EXPECT_EQ(velmora::test::ReadFile(root_.root() / "outside" / "secret.txt"), "secret");
}

// The check reaches as deep as the copy: a file deep down that the copy
// step could not replace fails it, and so does one the source lacks.
TEST_F(DeepFolderCopyTest, ADifferenceDeepDownFailsTheCheck) {
  CFolderCopy copy("D:\\KS\\0001", "D:\\BACKUP\\0001");
  ASSERT_TRUE(copy.CopyAndVerify());
  // The new text has the same length as the old, so sizes alone would not show the change, and
  // mode 0444 keeps the copy step from putting the source's bytes back.
  AlterCopysBottom("bottoM", 0444);
  EXPECT_FALSE(copy.CopyAndVerify());
  AlterCopysBottom("bottom", 0644);
  ASSERT_TRUE(copy.CopyAndVerify());
  int levels = 0;
  const int fd = velmora::test::OpenDeepest(dst_ / "deep", levels);
  // Every source file still matches its copy after this; only the final count of the destination,
  // one higher than the number checked, reveals the extra file.
  const int file = openat(fd, "extra.txt", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  EXPECT_GE(file, 0);
  close(file);
  close(fd);
  EXPECT_FALSE(copy.CopyAndVerify());
}

// Paths past PATH_MAX a few levels down: 20 folders of 240-byte names,
// each with a file.
TEST_F(FolderCopyTest, FilesPastTheLongestPathAreCopied) {
  // A name of 240 bytes is within the 255 allowed for one name, and with its separator takes 241,
  // so 17 levels come to 4,097 bytes and 20 to 4,820.
  const std::string folder(240, 'n');
  int fd = open(src_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int level = 1; level <= 20 && fd >= 0; ++level) {
    ASSERT_EQ(mkdirat(fd, folder.c_str(), 0755), 0);
    const int inner = openat(fd, folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    close(fd);
    // Only the innermost folder stays open, and the next one is made relative to it, so no long
    // path is ever passed to the system.
    fd = inner;
    const std::string text = "level " + std::to_string(level);
    const int file = openat(fd, "f.txt", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0);
    ASSERT_EQ(write(file, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(file);
  }
  ASSERT_GE(fd, 0);
  close(fd);
  CFolderCopy copy("D:\\KS\\0001", "D:\\BACKUP\\0001");
  // The result is kept and checked only after both trees have been listed and removed, so the
  // clean-up does not depend on it.
  const bool copied = copy.CopyAndVerify();
  const std::string peer = (velmora::test::SourceDir() / "tests/peers/folders/tree_listing.py").string();
  std::string source, backup;
  EXPECT_EQ(velmora::test::Run({velmora::test::Python(), peer, src_.string()}, &source), 0);
  EXPECT_EQ(velmora::test::Run({velmora::test::Python(), peer, (root_.drive('D') / "BACKUP" / "0001").string()}, &backup), 0);
  EXPECT_TRUE(platform::fs::RemoveTree("D:\\KS\\0001\\" + folder));
  platform::fs::RemoveTree("D:\\BACKUP\\0001\\" + folder);
  EXPECT_TRUE(copied);
  EXPECT_EQ(std::count(source.begin(), source.end(), '\n'), 3 + 20);
  EXPECT_TRUE(backup == source) << "the copy differs from its source";
}

// The source's contents land directly in the destination: the name 0001 is not added below BACKUP.
TEST_F(FolderCopyTest, ATrailingBackslashOnTheSourceLandsTheSame) {
  CFolderCopy copy("D:\\KS\\0001\\", "D:\\BACKUP");
  ASSERT_TRUE(copy.CopyAndVerify());
  EXPECT_EQ(velmora::test::ReadFile(root_.drive('D') / "BACKUP" / Utf8("子目录") / "b.txt"), "bravo");
}

TEST_F(FolderCopyTest, AnExtraFileOrFolderInTheDestinationFailsTheCheck) {
  for (const char* extra : {"old.txt", "old"}) {
    SCOPED_TRACE(extra);
    const fsys::path backup = root_.drive('D') / "BACKUP";
    // Clears the copy and the extra entry of the previous round, so each round tests one extra
    // alone.
    fsys::remove_all(backup);
    if (std::string(extra) == "old")
      fsys::create_directories(backup / extra);
    else
      velmora::test::WriteFile(backup / extra, "x");
    CFolderCopy copy("D:\\KS\\0001", "D:\\BACKUP");
    // The source has 6 entries and all 6 pass the comparison, but the destination holds 7. Folders
    // count as well as files, so the empty folder old is enough to fail.
    EXPECT_FALSE(copy.CopyAndVerify());
    EXPECT_EQ(velmora::test::ReadFile(src_ / "a.doc"), "alpha");
  }
}

TEST_F(FolderCopyTest, AFileOfTheSameLengthButOtherContentFailsTheCheck) {
  CFolderCopy copy("D:\\KS\\0001", "D:\\BACKUP");
  ASSERT_TRUE(copy.CopyAndVerify());
  // A copy that went wrong after the copy step: same names and lengths.
  CFolderCopy check("D:\\KS\\0001", "D:\\BACKUP");
  velmora::test::WriteFile(src_ / "a.doc", "alphA");
  velmora::test::WriteFile(root_.drive('D') / "BACKUP" / "a.doc", "alpha");
  const fsys::path dst = root_.drive('D') / "BACKUP" / "a.doc";
  ASSERT_EQ(chmod(dst.c_str(), 0444), 0);  // the copy step cannot replace it
  EXPECT_FALSE(check.CopyAndVerify());
  chmod(dst.c_str(), 0644);
  EXPECT_EQ(velmora::test::ReadFile(src_ / "a.doc"), "alphA");
}

TEST_F(FolderCopyTest, ACopyThatCannotBeWrittenFails) {
  velmora::test::WriteFile(root_.drive('D') / "BACKUP" / "a.doc", "old");
  ASSERT_EQ(chmod((root_.drive('D') / "BACKUP" / "a.doc").c_str(), 0444), 0);
  CFolderCopy copy("D:\\KS\\0001", "D:\\BACKUP");
  // The read-only a.doc stops the copying walk at its first false, before any contents are
  // compared.
  EXPECT_FALSE(copy.CopyAndVerify());
  CFolderCopy nowhere("D:\\KS\\0001", "");
  EXPECT_FALSE(nowhere.CopyAndVerify());
}

TEST_F(FolderCopyTest, UnlockerToolIsAbsent) {
  CFolderCopy copy("D:\\KS\\0001", "");
  EXPECT_FALSE(copy.IsWow64());
  // With no driver entry in the registry there is nothing to prepare and the run goes on to look
  // for the tool. The value tells a missing tool from a failed preparation, which gives 0.
  EXPECT_EQ(copy.RunUnlocker(), 0xFFFFFFFFu);
}

TEST_F(FolderCopyTest, AnInstalledUnlockerToolIsRunOnTheSourceFolder) {
  // A stand-in tool in a program folder of this test's own.
  const fsys::path program = root_.root() / "program";
  const fsys::path tool = program / "plugins" / "UNLCK32" / "UNLCK32.exe";
  const fsys::path seen = root_.root() / "arguments.txt";
  // The script writes a bar after each argument, so the recorded text shows their number and where
  // each one ends.
  velmora::test::WriteFile(tool, "#!/bin/sh\nprintf '%s|' \"$@\" > '" + seen.string() + "'\n");
  fsys::permissions(tool, fsys::perms::owner_all);
  platform::fs::SetProgramFolder(program);
  CFolderCopy copy("D:\\KS\\0001", "");
  // A driver entry that cannot be prepared gives 0 as well, so the recorded arguments below are
  // what prove that the tool ran.
  EXPECT_EQ(copy.RunUnlocker(), 0u);
  // The program folder is shared by the whole process and is put back before the last check, so
  // later tests do not see this one's.
  platform::fs::SetProgramFolder(velmora::test::BinDir());
  EXPECT_EQ(velmora::test::ReadFile(seen), "D:\\KS\\0001|/s|");
}

TEST_F(FolderCopyTest, UnlockerDriverEntryIsPointedAtOurPlugins) {
  reg::HKEY key = 0;
  // The key has to exist beforehand: PrepareDriverEntry leaves a missing entry alone and does not
  // create it.
  ASSERT_EQ(reg::CreateKey(reg::HKEY_LOCAL_MACHINE, "SYSTEM\\ControlSet001\\Services\\UnlockerDriver5", 0,
                           reg::KEY_ALL_ACCESS, &key),
            reg::kOk);
  ASSERT_EQ(reg::SetString(key, "ImagePath", "\\??\\C:\\elsewhere\\UnlockerDriver5.sys", reg::REG_EXPAND_SZ), reg::kOk);
  reg::CloseKey(key);
  CFolderCopy copy("D:\\KS\\0001", "");
  EXPECT_EQ(copy.RunUnlocker(), 0xFFFFFFFFu);  // prepared, but the tool is absent
  std::string path;
  ASSERT_EQ(
      reg::GetString(reg::HKEY_LOCAL_MACHINE, "SYSTEM\\ControlSet001\\Services\\UnlockerDriver5", "ImagePath", &path),
      reg::kOk);
  std::string program = platform::fs::FromNative(platform::fs::ProgramFolder());
  // The prefix is cut off only to compare the old path with the wanted one; the value written
  // carries it again.
  EXPECT_EQ(path, "\\??\\" + program + "\\plugins\\UNLCK32\\UnlockerDriver5.sys");
}

// The lock check of a tree deeper than a path can name: 3,000 levels with
// a file at every 300th and at the bottom (paths past 4,096 bytes). It ends
// in time (it goes by descriptors: by paths each level would cost as much
// as all above it), finds nothing while nobody holds a file, and names the
// bottom file by its whole path once another program holds it.
TEST_F(FolderCopyTest, TheLockCheckGoesAsDeepAsTheTree) {
  constexpr int kLevels = 3000;
  ASSERT_TRUE(velmora::test::MakeDeepChain(src_ / "deep", kLevels, "bottom", [](int fd, int level) {
    if (level % 300 != 0) return;
    const int file = openat(fd, "f.txt", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0);
    close(file);
  }));
  CFolderCopy copy("D:\\KS\\0001", "");
  // Starts at the opposite of the expected result, as held does below, so a check that never ran
  // cannot pass.
  bool free = false;
  velmora::test::EndsWithin("the lock check of 3,000 levels", [&] { free = copy.CheckFilesNotLocked(); });
  EXPECT_TRUE(free);
  EXPECT_TRUE(sink_.boxes().empty());

  auto holder = velmora::test::HoldDeepBottom(src_ / "deep", kLevels);
  ASSERT_TRUE(holder);
  bool held = true;
  velmora::test::EndsWithin("the lock check of a held file", [&] { held = copy.CheckFilesNotLocked(); });
  // The holder is ended before the results are judged, so a failed ASSERT further down does not
  // leave it running.
  holder->Terminate();
  holder->Wait(velmora::test::kEventWaitMs);
  EXPECT_FALSE(held);
  std::string path = "D:\\KS\\0001\\deep";
  for (int level = 1; level <= kLevels; ++level) path += "\\d";
  path += "\\bottom.txt";
  ASSERT_EQ(sink_.boxes().size(), 1u);
  EXPECT_TRUE(sink_.boxes()[0].text == "检测到有文件被占用！文件名为\n" + path)
      << "the box names another file";
  velmora::test::RemoveDeepChain(src_ / "deep");
}

TEST_F(FolderCopyTest, FilesNobodyHoldsAreNotLocked) {
  CFolderCopy copy("D:\\KS\\0001", "");
  struct stat before {};
  ASSERT_EQ(stat((src_ / "a.doc").c_str(), &before), 0);
  EXPECT_TRUE(copy.CheckFilesNotLocked());
  EXPECT_TRUE(sink_.boxes().empty());
  EXPECT_EQ(velmora::test::ReadFile(src_ / "a.doc"), "alpha");
}

TEST_F(FolderCopyTest, AFileAnotherProcessHoldsIsNamed) {
  const fsys::path held = src_ / Utf8("子目录") / "b.txt";
  auto holder = velmora::test::HoldOpen(held);
  ASSERT_TRUE(holder);
  CFolderCopy copy("D:\\KS\\0001", "");
  EXPECT_FALSE(copy.CheckFilesNotLocked());
  ASSERT_EQ(sink_.boxes().size(), 1u);
  EXPECT_EQ(sink_.boxes()[0].text, "检测到有文件被占用！文件名为\nD:\\KS\\0001\\子目录\\b.txt");
  EXPECT_EQ(sink_.boxes()[0].flags, platform::ui::MB_OK);
  // The independent view agrees: fuser names the holder.
  std::string fuser;
  if (fsys::exists("/usr/bin/fuser")) {
    velmora::test::Run({"/usr/bin/fuser", held.string()}, &fuser);
    EXPECT_NE(fuser.find(std::to_string(holder->pid())), std::string::npos) << fuser;
  }
  holder->Terminate();
  // The second check may start only once the holder is gone, since until then its open file could
  // still be found.
  ASSERT_EQ(holder->Wait(velmora::test::kEventWaitMs), platform::process::kWaitObject0);
  sink_.Clear();
  EXPECT_TRUE(copy.CheckFilesNotLocked());
}

// The holder here is the test's own process, so the file is found by the refused open for
// appending, not by a search of other processes.
TEST_F(FolderCopyTest, AFileHeldWithoutSharingHereIsNamed) {
  platform::fs::File held;
  ASSERT_TRUE(held.Open("D:\\KS\\0001\\a.doc", platform::fs::kAccessRead, platform::fs::kShareNone,
                        platform::fs::kOpenExisting));
  CFolderCopy copy("D:\\KS\\0001", "");
  EXPECT_FALSE(copy.CheckFilesNotLocked());
  ASSERT_EQ(sink_.boxes().size(), 1u);
  EXPECT_EQ(sink_.boxes()[0].text, "检测到有文件被占用！文件名为\nD:\\KS\\0001\\a.doc");
}

// Two files held: the box names the first of the list, which runs in the
// reverse of the finding order (b.txt before a.doc).
TEST_F(FolderCopyTest, OfTwoHeldFilesTheFirstOfTheListIsNamed) {
  platform::fs::File held;
  ASSERT_TRUE(held.Open("D:\\KS\\0001\\a.doc", platform::fs::kAccessRead, platform::fs::kShareNone,
                        platform::fs::kOpenExisting));
  auto holder = velmora::test::HoldOpen(src_ / Utf8("子目录") / "b.txt");
  ASSERT_TRUE(holder);
  CFolderCopy copy("D:\\KS\\0001", "");
  // The files are found as a.doc, b.txt, c.bin. The check starts at the third, which is free, and
  // stops at the second, so b.txt is named and a.doc, held through its share mode, is not reached.
  EXPECT_FALSE(copy.CheckFilesNotLocked());
  ASSERT_EQ(sink_.boxes().size(), 1u);
  EXPECT_EQ(sink_.boxes()[0].text, "检测到有文件被占用！文件名为\nD:\\KS\\0001\\子目录\\b.txt");
  holder->Terminate();
  ASSERT_EQ(holder->Wait(velmora::test::kEventWaitMs), platform::process::kWaitObject0);
}

}  // namespace
}  // namespace foundation
