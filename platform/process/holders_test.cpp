// Holders of a file: another process's open file is found under the
// file's path text, whatever name it was opened under; this process's own
// opens and files nobody holds are not.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/fs/fs.h"
#include "platform/process/process.h"
#include "platform/text/text.h"
#include "platform/time/clock.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"

namespace platform::process {
namespace {

namespace fsys = std::filesystem;

// Names on disk are UTF-8; the texts of this file are GBK.
fsys::path Utf8(const char* gbk) { return fsys::path(text::GbkToUtf8Lossy(gbk)); }

bool Names(const std::vector<ProcessInfo>& holders, pid_t pid) {
  return std::any_of(holders.begin(), holders.end(), [&](const ProcessInfo& p) { return p.pid == pid; });
}

class HoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    held_ = root_.drive('D') / "KS" / Utf8("考生") / "a.doc";
    velmora::test::WriteFile(held_, "alpha");
    velmora::test::WriteFile(root_.drive('D') / "KS" / "free.txt", "bravo");
  }
  void TearDown() override {
    if (holder_) {
      holder_->Terminate();
      holder_->Wait(5000);
    }
  }

  // Starts a process that opens the native file twice and keeps it open;
  // waits until it has.
  void StartHolder(const fsys::path& file) {
    holder_ = Start({velmora::test::Python(), "-c",
                     "import sys,time\nf=open(sys.argv[1],'rb')\ng=open(sys.argv[1],'rb')\ntime.sleep(60)",
                     file.string()});
    ASSERT_TRUE(holder_);
    int open = 0;
    velmora::test::WaitFor([&] {
      open = 0;
      std::error_code ec;
      for (auto it = fsys::directory_iterator("/proc/" + std::to_string(holder_->pid()) + "/fd", ec);
           !ec && it != fsys::directory_iterator(); it.increment(ec)) {
        std::error_code e2;
        if (fsys::equivalent(it->path(), file, e2)) ++open;
      }
      return open >= 2;
    });
    ASSERT_EQ(open, 2);
  }

  velmora::test::TempRoot root_;
  fsys::path held_;
  std::optional<Process> holder_;
};

TEST_F(HoldersTest, NamesAnotherProcessThatHoldsTheFileOnce) {
  StartHolder(held_);
  std::vector<ProcessInfo> holders = HoldersOf("d:\\ks\\考生\\A.DOC");
  EXPECT_EQ(std::count_if(holders.begin(), holders.end(),
                          [&](const ProcessInfo& p) { return p.pid == holder_->pid(); }),
            1);
  EXPECT_TRUE(HoldersOf("D:\\KS\\free.txt").empty());
  // The independent view agrees: fuser names the holder.
  if (fsys::exists("/usr/bin/fuser")) {
    std::string fuser;
    velmora::test::Run({"/usr/bin/fuser", held_.string()}, &fuser);
    EXPECT_NE(fuser.find(std::to_string(holder_->pid())), std::string::npos) << fuser;
  }
  holder_->Terminate();
  ASSERT_EQ(holder_->Wait(velmora::test::kEventWaitMs), kWaitObject0);
  holder_.reset();
  EXPECT_TRUE(HoldersOf("D:\\KS\\考生\\a.doc").empty());
}

TEST_F(HoldersTest, ThisProcessIsNeverAHolder) {
  fs::File own;
  ASSERT_TRUE(own.Open("D:\\KS\\free.txt", fs::kAccessRead, fs::kShareNone, fs::kOpenExisting));
  EXPECT_TRUE(HoldersOf("D:\\KS\\free.txt").empty());
}

TEST_F(HoldersTest, EachPathGetsItsOwnHolders) {
  StartHolder(held_);
  std::vector<std::vector<ProcessInfo>> holders =
      HoldersOfEach({"D:\\KS\\free.txt", "D:\\KS\\考生\\a.doc", "D:\\KS\\missing.txt", "Q:\\nodrive.txt",
                     "D:\\KS\\考生\\a.doc"});
  ASSERT_EQ(holders.size(), 5u);
  EXPECT_TRUE(holders[0].empty());
  EXPECT_TRUE(Names(holders[1], holder_->pid()));
  EXPECT_TRUE(holders[2].empty());
  EXPECT_TRUE(holders[3].empty());
  EXPECT_TRUE(Names(holders[4], holder_->pid()));
  EXPECT_TRUE(HoldersOfEach({}).empty());
}

}  // namespace
}  // namespace platform::process
