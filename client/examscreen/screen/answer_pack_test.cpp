#include "client/examscreen/screen/answer_pack.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <future>
#include <random>
#include <set>
#include <thread>

#include "grading/dispatcher/dispatcher_testutil.h"
#include "helpers/squale/squale.h"
#include "platform/module/module.h"
#include "tests/testkit/deep_tree.h"
#include "tests/testkit/outside_file.h"
#include "tests/testkit/unix_socket.h"
#include "tests/testkit/wait.h"

namespace velmora::examscreen {
namespace {

namespace fsys = std::filesystem;
using quillon::test::DispatcherEnv;

class AnswerPackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.CopyLibrary("Squale", "Squale");
    fsys::create_directories(env_.exam() / "sub");
    test::WriteFile(env_.exam() / "answer.txt", "candidate's answer");
    test::WriteFile(env_.exam() / "sub" / "doc.bin", std::string(5000, 'x'));
  }
  fsys::path Native(const std::string& path) { return *platform::fs::ToNative(path); }
  // Unpacks an archive with Squale's own reader into a fresh folder.
  bool Unpack(const std::string& archive, const std::string& into) {
    platform::module::Library squale("Squale.dll");
    auto unpack = squale.Function<HlUnCompressFunction>("HlUnCompress");
    return unpack && unpack(archive.c_str(), into.c_str(), 102);
  }
  DispatcherEnv env_;
};

TEST_F(AnswerPackTest, PathsBesideThePaperFolder) {
  EXPECT_EQ(AnswerArchivePath("D:\\KS\\EXAM\\", "0001"), "D:\\KS\\EXAMPB\\0001.HLC");
  EXPECT_EQ(BackupCopyPath("D:\\KS\\EXAM", "0001"), "D:\\KS\\EXAMPB\\BK\\0001");
  EXPECT_EQ(BackupArchivePath("D:\\KS\\EXAM", "0001"), "D:\\KS\\EXAMPB\\BK\\0001.HLC");
}

TEST_F(AnswerPackTest, PacksTheAnswersAndReplacesAnOldArchive) {
  fsys::create_directories(Native("D:\\KS\\0001PB"));
  test::WriteFile(Native("D:\\KS\\0001PB\\0001.HLC"), "old archive");
  ASSERT_EQ(PackAnswers("D:\\KS\\0001", "0001"), kPackWritten);
  ASSERT_TRUE(Unpack("D:\\KS\\0001PB\\0001.HLC", "D:\\OUT"));
  EXPECT_EQ(test::ReadFile(Native("D:\\OUT\\answer.txt")), "candidate's answer");
  EXPECT_EQ(test::ReadFile(Native("D:\\OUT\\sub\\doc.bin")), std::string(5000, 'x'));
}

// A candidate's program may nest folders hundreds of levels deep: the
// hand-in packs them whole (the backup's copy of such a tree is shown in
// the folder copy's own tests).
TEST_F(AnswerPackTest, ADeepTreeIsPackedWhole) {
  ASSERT_TRUE(test::MakeDeepChain(env_.exam() / "deep", 300, "bottom"));
  ASSERT_EQ(PackAnswers("D:\\KS\\0001", "0001"), kPackWritten);
  ASSERT_TRUE(Unpack("D:\\KS\\0001PB\\0001.HLC", "D:\\OUT"));
  EXPECT_EQ(test::ReadDeepChain(Native("D:\\OUT\\deep")), std::make_pair(300, std::string("bottom")));
  for (const char* deep : {"D:\\KS\\0001\\deep", "D:\\OUT\\deep"}) test::RemoveDeepChain(Native(deep));
}

TEST_F(AnswerPackTest, MissingLibraryOrExport) {
  env_.RemoveLibrary("Squale");
  EXPECT_EQ(PackAnswers("D:\\KS\\0001", "0001"), kPackNoLibrary);
  env_.CopyLibrary("Ravelle", "Squale");
  EXPECT_EQ(PackAnswers("D:\\KS\\0001", "0001"), kPackNoExport);
  EXPECT_FALSE(fsys::exists(Native("D:\\KS\\0001PB\\0001.HLC")));
}

TEST_F(AnswerPackTest, ArchiveFolderThatCannotBeMade) {
  test::WriteFile(Native("D:\\KS\\0001PB"), "a file where the folder goes");
  EXPECT_EQ(PackAnswers("D:\\KS\\0001", "0001"), kPackNoFolder);
}

TEST_F(AnswerPackTest, BackupKeepsAnArchiveAndDropsTheCopy) {
  ASSERT_TRUE(BackupAnswerPack("D:\\KS\\0001", "0001"));
  EXPECT_FALSE(fsys::exists(Native("D:\\KS\\0001PB\\BK\\0001")));
  ASSERT_TRUE(Unpack("D:\\KS\\0001PB\\BK\\0001.HLC", "D:\\OUT"));
  EXPECT_EQ(test::ReadFile(Native("D:\\OUT\\answer.txt")), "candidate's answer");
  EXPECT_TRUE(fsys::exists(env_.exam() / "answer.txt")) << "the paper folder stays";
}

// An empty folder may be an answer ("make the folder WIN1\\备份"): the
// backup archive holds it just as the answer archive does.
TEST_F(AnswerPackTest, TheBackupKeepsEmptyFoldersAsTheAnswerArchiveDoes) {
  const std::string backupFolder = "\xe5\xa4\x87\xe4\xbb\xbd";  // 备份, as the name is on disk
  fsys::create_directories(env_.exam() / "WIN1" / backupFolder);
  ASSERT_EQ(PackAnswers("D:\\KS\\0001", "0001"), kPackWritten);
  ASSERT_TRUE(BackupAnswerPack("D:\\KS\\0001", "0001"));
  ASSERT_TRUE(Unpack("D:\\KS\\0001PB\\0001.HLC", "D:\\ANSWER"));
  ASSERT_TRUE(Unpack("D:\\KS\\0001PB\\BK\\0001.HLC", "D:\\BACKUP"));
  for (const char* out : {"D:\\ANSWER", "D:\\BACKUP"}) {
    SCOPED_TRACE(out);
    const fsys::path folder = Native(out) / "WIN1" / backupFolder;
    EXPECT_TRUE(fsys::is_directory(folder));
    EXPECT_TRUE(fsys::is_directory(folder) && fsys::is_empty(folder));
  }
}

// The hand-in's pack and backup of an answer folder 3,000 levels deep
// (paths past 4,096 bytes): both end in time and hold the tree whole.
TEST_F(AnswerPackTest, ATreeDeeperThanAPathCanNameIsPackedAndBackedUpInTime) {
  constexpr int kLevels = 3000;
  ASSERT_TRUE(test::MakeDeepChain(env_.exam() / "deep", kLevels, "bottom"));
  int packed = -1;
  bool backedUp = false;
  test::EndsWithin("the pack and backup of 3,000 levels", [&] {
    packed = PackAnswers("D:\\KS\\0001", "0001");
    backedUp = BackupAnswerPack("D:\\KS\\0001", "0001");
  });
  EXPECT_EQ(packed, kPackWritten);
  EXPECT_TRUE(backedUp);
  EXPECT_FALSE(fsys::exists(Native("D:\\KS\\0001PB\\BK\\0001"))) << "the copy stays";
  ASSERT_TRUE(Unpack("D:\\KS\\0001PB\\BK\\0001.HLC", "D:\\OUT"));
  EXPECT_EQ(test::ReadDeepChain(Native("D:\\OUT\\deep")), std::make_pair(kLevels, std::string("bottom")));
  EXPECT_EQ(test::ReadFile(Native("D:\\OUT\\answer.txt")), "candidate's answer");
  for (const char* deep : {"D:\\KS\\0001\\deep", "D:\\OUT\\deep"}) test::RemoveDeepChain(Native(deep));
}

// Links (to a file and a folder outside, to a file inside), a FIFO and a
// socket a candidate made in the answer folder: the backup is still made,
// holds the folder's own files only, never waits on the FIFO, and the file
// outside is neither read nor changed.
TEST_F(AnswerPackTest, BackupLeavesOutLinksFifosAndSockets) {
  velmora::test::OutsideFile outside(env_.exam().parent_path() / "outside" / "theirs.txt", "someone else's");
  fsys::create_symlink(outside.path(), env_.exam() / "link.txt");
  fsys::create_directory_symlink(outside.path().parent_path(), env_.exam() / "linked");
  fsys::create_symlink("../answer.txt", env_.exam() / "sub" / "inside.txt");
  ASSERT_EQ(mkfifo((env_.exam() / "pipe").c_str(), 0600), 0);
  const int listening = test::BindUnixSocket((env_.exam() / "sock").string());
  ASSERT_GE(listening, 0);

  auto backup = std::async(std::launch::async, [] { return BackupAnswerPack("D:\\KS\\0001", "0001"); });
  // A backup that waits on the FIFO is let go (and fails) rather than hanging.
  ASSERT_EQ(backup.wait_for(std::chrono::milliseconds(test::kEventWaitMs)), std::future_status::ready);
  close(listening);
  ASSERT_TRUE(backup.get());
  EXPECT_FALSE(fsys::exists(Native("D:\\KS\\0001PB\\BK\\0001")));
  ASSERT_TRUE(Unpack("D:\\KS\\0001PB\\BK\\0001.HLC", "D:\\OUT"));
  std::set<std::string> unpacked;
  for (const auto& e : fsys::recursive_directory_iterator(Native("D:\\OUT")))
    unpacked.insert(fsys::relative(e.path(), Native("D:\\OUT")).string());
  EXPECT_EQ(unpacked, (std::set<std::string>{"answer.txt", "sub", "sub/doc.bin"}));
  EXPECT_EQ(test::ReadFile(Native("D:\\OUT\\answer.txt")), "candidate's answer");
  EXPECT_TRUE(outside.Unchanged());
  EXPECT_FALSE(outside.WasRead());
}

// The worker is killed while it packs (the PC loses power, the client is
// ended): every archive in the archive folder, the one at the archive's
// path above all, is whole; a cut one would be uploaded by the server's
// re-collection.
TEST_F(AnswerPackTest, AKillWhilePackingLeavesNoCutArchive) {
  const fsys::path folder = Native("D:\\KS\\0001PB");
  const fsys::path archive = folder / "0001.HLC";
  ASSERT_EQ(PackAnswers("D:\\KS\\0001", "0001"), kPackWritten);
  // Kill it once coded bytes of the new pack are on disk. A pack that ended
  // before it was seen writing (the machine too busy to look in time) is
  // made again, of twice as much.
  const fsys::path part = archive.string() + ".part";
  std::mt19937 random(7);
  std::string noise;
  bool writing = false;
  for (int attempt = 0; attempt < 5 && !writing; ++attempt) {
    noise.assign(size_t{3} << (20 + attempt), '\0');
    for (char& c : noise) c = static_cast<char>(random());
    test::WriteFile(env_.exam() / "sub" / "noise.bin", noise);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) _exit(PackAnswers("D:\\KS\\0001", "0001"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    bool ended = false;
    while (!writing && !ended && std::chrono::steady_clock::now() < deadline) {
      std::error_code ec;
      if (fsys::exists(part, ec) && fsys::file_size(part, ec) > 4096 && !ec) writing = true;
      else if (waitpid(child, nullptr, WNOHANG) == child) ended = true;
      else std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!ended) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
  }
  ASSERT_TRUE(writing) << "packing ended before it could be interrupted";
  int archives = 0;
  for (const fsys::directory_entry& entry : fsys::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name.size() < 4 || name.substr(name.size() - 4) != ".HLC") continue;
    ++archives;
    EXPECT_TRUE(Unpack("D:\\KS\\0001PB\\" + entry.path().filename().string(),
                       "D:\\OUT" + std::to_string(archives)))
        << "a cut archive was left: " << entry.path();
  }
  EXPECT_LE(archives, 1);
  // The next pack replaces what the killed one left behind.
  ASSERT_EQ(PackAnswers("D:\\KS\\0001", "0001"), kPackWritten);
  ASSERT_TRUE(Unpack("D:\\KS\\0001PB\\0001.HLC", "D:\\OUT"));
  EXPECT_EQ(test::ReadFile(Native("D:\\OUT\\sub\\noise.bin")), noise);
  EXPECT_FALSE(fsys::exists(part));
}

TEST(AnswerPackMessages, ByCode) {
  int seconds = 0;
  EXPECT_STREQ(PackErrorMessage(1, &seconds), "无法打包试卷(LF)");
  EXPECT_EQ(seconds, -1);
  EXPECT_STREQ(PackErrorMessage(3, &seconds), "无法打包试卷(EF)");
  EXPECT_STREQ(PackErrorMessage(9, &seconds), "Unknow Pack Error.");
  EXPECT_EQ(seconds, 10);
}

}  // namespace
}  // namespace velmora::examscreen
