// What writers killed in the middle of an atomic rewrite leave beside the
// file, and who removes it: the next rewrite of the same file.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

#include "platform/fs/fs.h"
#include "platform/fs/fs_test_util.h"
#include "platform/fs/write_leftovers.h"

namespace {

namespace fs = platform::fs;
namespace fsys = std::filesystem;

class AtomicWriteLeftovers : public ::testing::Test {
 protected:
  void SetUp() override { fsys::create_directories(folder_); }
  // The hidden temporary names beside the mailbox file, sorted.
  std::vector<std::string> Temporaries() const {
    std::vector<std::string> names;
    for (const auto& entry : fsys::directory_iterator(folder_)) {
      const std::string name = entry.path().filename().string();
      if (name.find(".vtmp-") != std::string::npos) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // The pid of a process that has ended (and been reaped).
  static pid_t GonePid() {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
  }

  velmora::test::TempRoot root_;
  const fsys::path folder_ = root_.drive('d') / "mail";
  const std::string file_ = "D:\\mail\\MailboxManger.xml";
};

// Writers are killed at random moments while they save the mailbox: the
// temporaries they leave go with the next save, and the file is whole.
TEST_F(AtomicWriteLeftovers, AKilledWritersTemporaryGoesWithTheNextWrite) {
  std::mt19937 random(11);
  const std::string content(2 << 20, 'm');
  int kills = 0;
  for (int round = 0; round < 200 && (kills < 20 || Temporaries().empty()); ++round) {
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      for (;;) fs::WriteFileAtomic(file_, content);
    }
    // Kill it once a temporary of it exists, after a random moment more.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      bool writing = false;
      for (const std::string& name : Temporaries()) writing |= name.find("-" + std::to_string(child) + "-") != std::string::npos;
      if (writing) break;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    kills += WIFSIGNALED(status);
  }
  ASSERT_FALSE(Temporaries().empty()) << "no kill left a temporary";
  ASSERT_TRUE(fs::WriteFileAtomic(file_, "<mailbox/>"));
  EXPECT_EQ(Temporaries(), std::vector<std::string>{});
  EXPECT_EQ(velmora::test::ReadFile(folder_ / "MailboxManger.xml"), "<mailbox/>");
}

// Only the writer's own leftovers go: not a live writer's file, not a
// link (nor what it points to), not another file's or another pattern.
TEST_F(AtomicWriteLeftovers, OnlyDeadWritersRegularTemporariesOfThisFile) {
  const std::string gone = std::to_string(GonePid()), self = std::to_string(getpid());
  const fsys::path outside = root_.root() / "outside.txt";
  velmora::test::WriteFile(outside, "outside");
  const std::vector<std::string> kept = {
      ".MailboxManger.xml.vtmp-" + self + "-3",          // this process writes it now
      ".MailboxManger.xml.vtmp-1-0",                      // a live process (init)
      ".MailboxManger.xml.vtmp-" + gone + "-5-1",         // not the pattern
      ".MailboxManger.xml.vtmp-" + gone + "-x",           // not the pattern
      ".MailboxManger.xml.vtmp-" + gone,                  // not the pattern
      ".Other.xml.vtmp-" + gone + "-1",                   // another file's
      "MailboxManger.xml.vtmp-" + gone + "-1",            // not hidden
      ".MailboxManger.xml.vtmp-" + gone + "-7",           // a link (below)
      ".MailboxManger.xml.vtmp-" + gone + "-8",           // a folder (below)
  };
  for (size_t i = 0; i + 2 < kept.size(); ++i) velmora::test::WriteFile(folder_ / kept[i], "keep");
  fsys::create_symlink(outside, folder_ / kept[kept.size() - 2]);
  fsys::create_directory(folder_ / kept.back());
  const std::string stale = ".MailboxManger.xml.vtmp-" + gone + "-2";
  velmora::test::WriteFile(folder_ / stale, "cut");

  ASSERT_TRUE(fs::WriteFileAtomic(file_, "<mailbox/>"));
  EXPECT_FALSE(fsys::exists(fsys::symlink_status(folder_ / stale)));
  for (const std::string& name : kept) EXPECT_TRUE(fsys::exists(fsys::symlink_status(folder_ / name))) << name;
  EXPECT_EQ(velmora::test::ReadFile(outside), "outside");
  EXPECT_TRUE(fsys::is_symlink(folder_ / kept[kept.size() - 2]));

  // Asked alone, for a file that is not written.
  velmora::test::WriteFile(folder_ / stale, "cut");
  fs::RemoveAtomicWriteLeftovers(file_);
  EXPECT_FALSE(fsys::exists(folder_ / stale));
  fs::RemoveAtomicWriteLeftovers("D:\\missing\\file.xml");  // no folder: nothing to do
}

// Names up to the longest a folder entry takes (255 bytes on disk, in
// ASCII and in Chinese, cut or not in the middle of a character) are
// written whole, and what a writer killed while writing them leaves goes
// with the next write.
TEST_F(AtomicWriteLeftovers, TheLongestNamesAreWrittenAndTheirLeftoversGo) {
  std::string chinese255, mixed253;
  for (int i = 0; i < 85; ++i) chinese255 += "\xCC\xE2";  // 题 in GBK, three bytes in UTF-8
  mixed253 = "a" + chinese255.substr(2);
  const std::string names[] = {std::string(255, 'n'), std::string(245, 'n'), std::string(228, 'n'), chinese255, mixed253};
  for (const std::string& name : names) {
    const std::string path = "D:\\mail\\" + name;
    const fsys::path native = folder_ / fs_test::Utf8(name);
    ASSERT_LE(native.filename().string().size(), 255u);
    fsys::remove_all(folder_);
    fsys::create_directories(folder_);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) _exit(fs::WriteFileAtomic(path, [](fs::File&) -> bool { _exit(0); }) ? 1 : 2);
    int status = -1;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << native.filename();
    EXPECT_EQ(WEXITSTATUS(status), 0) << "no temporary for " << native.filename().string().size() << " bytes";
    std::vector<std::string> left;
    for (const auto& entry : fsys::directory_iterator(folder_)) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left.size(), 1u) << native.filename().string().size() << " bytes";
    for (const std::string& l : left) EXPECT_TRUE(platform::text::Utf8ToGbk(l)) << "a character cut: " << l;
    ASSERT_TRUE(fs::WriteFileAtomic(path, "whole")) << native.filename().string().size() << " bytes";
    EXPECT_EQ(velmora::test::ReadFile(native), "whole");
    left.clear();
    for (const auto& entry : fsys::directory_iterator(folder_)) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{native.filename().string()});
  }
}

}  // namespace
