#include "client/examscreen/screen/hosts_block.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "client/examscreen/screen/site_settings.h"
#include "platform/fs/fs.h"
#include "platform/registry/registry.h"
#include "tests/testkit/temp_root.h"

namespace velmora::examscreen {
namespace {

namespace fsys = std::filesystem;

class HostsBlockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = root_.root() / "etc" / "hosts";
    fsys::create_directories(path_.parent_path());
    SetHostsFilePath(path_);
  }
  void TearDown() override { SetHostsFilePath({}); }
  std::string Read() { return test::ReadFile(path_); }
  test::TempRoot root_;
  fsys::path path_;
};

TEST_F(HostsBlockTest, AddGrowReplaceRemove) {
  const std::string original = "127.0.0.1 localhost\n";
  test::WriteFile(path_, original);
  ASSERT_TRUE(AddHostsBlock("10.0.0.5=>FTP.EXAM.CN\r\n junk \n10.0.0.6=>WWW.EXAM.CN", "0001"));
  const std::string header = "# 考试系统START 学号:0001******************\r\n";
  EXPECT_EQ(Read(), original + "\r\n" + header + "10.0.0.5 FTP.EXAM.CN\r\n10.0.0.6 WWW.EXAM.CN\r\n" + kHostsFooter);
  // The same candidate's block grows (a line already there comes again).
  ASSERT_TRUE(AddHostsBlock("10.0.0.5=>FTP.EXAM.CN", "0001"));
  EXPECT_EQ(Read(), original + "\r\n" + header +
                        "10.0.0.5 FTP.EXAM.CN\r\n10.0.0.6 WWW.EXAM.CN\r\n10.0.0.5 FTP.EXAM.CN\r\n" + kHostsFooter);
  // Another candidate's block is replaced.
  ASSERT_TRUE(AddHostsBlock("10.1.1.1=>MAIL.EXAM.CN", "0002"));
  EXPECT_EQ(Read(), original + "\r\n# 考试系统START 学号:0002******************\r\n10.1.1.1 MAIL.EXAM.CN\r\n" +
                        kHostsFooter);
  test::WriteFile(path_, Read() + "\n192.168.0.1 after\n");
  ASSERT_TRUE(RemoveHostsBlock());
  EXPECT_EQ(Read(), original + "\r\n\n192.168.0.1 after\n");
  EXPECT_FALSE(RemoveHostsBlock()) << "no block left";
}

TEST_F(HostsBlockTest, DamagedBlocksAreLeftAlone) {
  const std::string noEnd = "x\r\n# 考试系统START 学号:0001******************\r\n1.2.3.4 A\r\n";
  test::WriteFile(path_, noEnd);
  EXPECT_FALSE(RemoveHostsBlock());
  EXPECT_EQ(Read(), noEnd);
  const std::string footerFirst = std::string(kHostsFooter) + "\r\nmid\r\n# 考试系统START 学号:9\r\n";
  EXPECT_EQ(RemoveHostsBlockText(footerFirst), std::nullopt);
}

TEST_F(HostsBlockTest, TheSameCandidatesBlockWithoutItsEndIsClosedSoItCanBeRemoved) {
  // A block cut after its header (its last line without a line end) that
  // the same candidate adds to: the new lines go last, the footer closes
  // the block, and removing it leaves the text before the block.
  const std::string cut = "x\r\n# 考试系统START 学号:0001******************\r\n1.2.3.4 A";
  test::WriteFile(path_, cut);
  ASSERT_TRUE(AddHostsBlock("5.6.7.8=>B", "0001"));
  EXPECT_EQ(Read(), cut + "\r\n5.6.7.8 B\r\n" + kHostsFooter);
  ASSERT_TRUE(RemoveHostsBlock());
  EXPECT_EQ(Read(), "x\r\n");
}

TEST_F(HostsBlockTest, MissingFileIsCreatedByAdd) {
  ASSERT_TRUE(AddHostsBlock("1.2.3.4=>A.B", "7"));
  EXPECT_EQ(Read(), "\r\n# 考试系统START 学号:7******************\r\n1.2.3.4 A.B\r\n" + std::string(kHostsFooter));
}

TEST_F(HostsBlockTest, ReadOnlyFileOrFolderGivesFalseAndTouchesNothing) {
  test::WriteFile(path_, "keep\n");
  fsys::permissions(path_, fsys::perms::owner_read);
  EXPECT_FALSE(AddHostsBlock("1.2.3.4=>A", "1"));
  EXPECT_EQ(Read(), "keep\n");
  EXPECT_FALSE(RemoveHostsBlock());
  EXPECT_EQ(fsys::status(path_).permissions(), fsys::perms::owner_read);
}

// A hosts file another program holds open without sharing its writes
// (the locked file of a Windows install; share modes are the platform's
// advisory locks here): both operations give false and the file stays.
TEST_F(HostsBlockTest, LockedFileGivesFalseAndTouchesNothing) {
  const std::string text = "keep\r\n# 考试系统START 学号:9******************\r\n1.2.3.4 A\r\n" +
                           std::string(kHostsFooter);
  test::WriteFile(path_, text);
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    platform::fs::File file;
    const bool held = file.Open(platform::fs::FromNative(path_), platform::fs::kAccessRead,
                                platform::fs::kShareRead, platform::fs::kOpenExisting);
    (void)!write(ready[1], held ? "1" : "0", 1);
    char c;
    (void)!read(release[0], &c, 1);
    _exit(0);
  }
  char held = 0;
  ASSERT_EQ(read(ready[0], &held, 1), 1);
  ASSERT_EQ(held, '1');
  const auto before = fsys::last_write_time(path_);
  EXPECT_FALSE(AddHostsBlock("5.6.7.8=>B", "1"));
  EXPECT_FALSE(RemoveHostsBlock());
  EXPECT_EQ(Read(), text);
  EXPECT_EQ(fsys::last_write_time(path_), before);
  EXPECT_FALSE(fsys::exists(path_.string() + ".velmora-new"));
  // Let go, the same calls go through.
  (void)!write(release[1], "x", 1);
  int status = 0;
  waitpid(holder, &status, 0);
  for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
  EXPECT_TRUE(RemoveHostsBlock());
  EXPECT_EQ(Read(), "keep\r\n");
}

// A rewrite killed at any moment leaves the old or the new file whole. A
// child alternates two candidates' blocks over a large file (so each
// rewrite takes a while); it is killed with SIGKILL while its temporary
// file is there, or right after a rewrite it reported.
TEST_F(HostsBlockTest, KillDuringARewriteLeavesTheOldOrTheNewFileWhole) {
  std::string base = "127.0.0.1 localhost\n";
  // No digits in the filler: a candidate number found anywhere in the file
  // makes its block grow rather than replace the other's.
  while (base.size() < (1u << 20)) base += "# a filler line of the site's own hosts\n";
  const std::string withA = base + "\r\n# 考试系统START 学号:0001******************\r\n10.0.0.1 A.TEST\r\n" + kHostsFooter;
  const std::string withB = base + "\r\n# 考试系统START 学号:0002******************\r\n10.0.0.2 B.TEST\r\n" + kHostsFooter;
  const fsys::path temp = path_.string() + ".velmora-new";
  constexpr int kRounds = 12;
  int killedMidWrite = 0;
  for (int round = 0; round < kRounds; ++round) {
    // Each child starts from the site's file: its first block is then A's
    // (the same candidate again would grow its block instead).
    test::WriteFile(path_, base);
    int progress[2];
    ASSERT_EQ(pipe(progress), 0);
    const pid_t child = fork();
    if (child == 0) {
      close(progress[0]);
      for (;;) {
        if (!AddHostsBlock("10.0.0.1=>A.TEST", "0001")) _exit(1);
        (void)!write(progress[1], "a", 1);
        if (!AddHostsBlock("10.0.0.2=>B.TEST", "0002")) _exit(1);
        (void)!write(progress[1], "b", 1);
      }
    }
    close(progress[1]);
    char c = 0;
    ASSERT_EQ(read(progress[0], &c, 1), 1) << "the child's first rewrite failed";
    if (round % 2 == 0) {
      // Wait for the next rewrite's temporary file (bounded: a fast child
      // may slip by; the kill then lands elsewhere, which proves as much).
      for (int spin = 0; spin < 2000000 && !fsys::exists(temp); ++spin) {
      }
    }
    const bool tempThere = fsys::exists(temp);
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(progress[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself: " << status;
    if (tempThere) ++killedMidWrite;
    const std::string now = Read();
    ASSERT_TRUE(now == withA || now == withB) << "round " << round << ": " << now.size() << " bytes, not a whole file; it ends "
                                         << now.substr(now.size() > 200 ? now.size() - 200 : 0);
  }
  // A temporary file a killed rewrite left behind is no obstacle.
  test::WriteFile(path_, base);
  ASSERT_TRUE(AddHostsBlock("10.0.0.1=>A.TEST", "0001"));
  EXPECT_TRUE(Read() == withA);
  ASSERT_TRUE(RemoveHostsBlock());
  EXPECT_TRUE(Read() == base + "\r\n");
  EXPECT_FALSE(fsys::exists(temp));
  std::cout << "kills that found a temporary file: " << killedMidWrite << " of " << kRounds << "\n";
}

// Without a path set by the program, the site setting names the file; with
// neither, it is the system's.
TEST_F(HostsBlockTest, PathIsASiteSetting) {
  SetHostsFilePath({});
  EXPECT_EQ(HostsFilePath(), fsys::path("/etc/hosts"));
  platform::registry::HKEY key = 0;
  ASSERT_EQ(platform::registry::CreateKey(platform::registry::HKEY_LOCAL_MACHINE, kClientSettingsKey, 0,
                                          platform::registry::KEY_ALL_ACCESS, &key),
            platform::registry::kOk);
  platform::registry::SetString(key, "HostsFile", "C:\\WINDOWS\\system32\\drivers\\etc\\hosts");
  platform::registry::CloseKey(key);
  ASSERT_EQ(HostsFilePath(), root_.drive('c') / "WINDOWS" / "system32" / "drivers" / "etc" / "hosts");
  fsys::create_directories(HostsFilePath().parent_path());
  ASSERT_TRUE(AddHostsBlock("1.2.3.4=>A.B", "7"));
  EXPECT_NE(test::ReadFile(HostsFilePath()).find("1.2.3.4 A.B"), std::string::npos);
  SetHostsFilePath(path_);
  EXPECT_EQ(HostsFilePath(), path_) << "the program's choice comes first";
  // A setting that names no file here is no licence to write the system's.
  SetHostsFilePath({});
  ASSERT_EQ(platform::registry::OpenKey(platform::registry::HKEY_LOCAL_MACHINE, kClientSettingsKey,
                                        platform::registry::KEY_ALL_ACCESS, &key),
            platform::registry::kOk);
  platform::registry::SetString(key, "HostsFile", "Q:\\unmapped\\hosts");
  platform::registry::CloseKey(key);
  EXPECT_EQ(HostsFilePath(), fsys::path());
  EXPECT_FALSE(AddHostsBlock("1.2.3.4=>A.B", "7"));
  EXPECT_FALSE(RemoveHostsBlock());
}

// A real resolver reads the block: getent inside a private mount namespace
// with the file bound over /etc/hosts.
TEST_F(HostsBlockTest, GetentResolvesTheBlock) {
  if (std::system("unshare -m --map-root-user true >/dev/null 2>&1") != 0 &&
      std::system("unshare -m true >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "no mount namespace here";
  }
  test::WriteFile(path_, "127.0.0.1 localhost\n");
  ASSERT_TRUE(AddHostsBlock("10.9.8.7=>FTP.EXAMHOST.TEST\n10.9.8.6=>WWW.EXAMHOST.TEST", "0001"));
  const fsys::path out = root_.root() / "getent.txt";
  const std::string cmd = "unshare -m sh -c 'mount --bind " + path_.string() +
                          " /etc/hosts && getent hosts ftp.examhost.test www.examhost.test' > " + out.string();
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::string got = test::ReadFile(out);
  EXPECT_NE(got.find("10.9.8.7"), std::string::npos) << got;
  EXPECT_NE(got.find("10.9.8.6"), std::string::npos) << got;
}

}  // namespace
}  // namespace velmora::examscreen
