#include "client/examscreen/screen/hosts_block.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "client/examscreen/screen/site_settings.h"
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
