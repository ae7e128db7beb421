// A contained tree ends whole whatever its program does to the process that
// holds it (kills it, stops it, kills all it may) and whatever state that
// process is in, also where the system forbids user namespaces.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/process/process.h"
#include "tests/testkit/ordinary_user.h"
#include "tests/testkit/refused_calls.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"

namespace platform::process {
namespace {

// Processes whose command line holds the argument.
std::vector<pid_t> With(const std::string& argument) {
  std::vector<pid_t> pids;
  for (const ProcessInfo& p : List())
    if (std::find(p.commandLine.begin(), p.commandLine.end(), argument) != p.commandLine.end()) pids.push_back(p.pid);
  return pids;
}

StartOptions Contained() {
  StartOptions options;
  options.ownGroup = true;
  options.containTree = true;
  options.nullStdin = true;
  return options;
}

class TreeEnd : public ::testing::Test {
 protected:
  // A sleeper argument no other test uses.
  const std::string sleeper_ = "4997." + std::to_string(getpid());
  void TearDown() override {
    for (pid_t pid : With(sleeper_)) kill(pid, SIGKILL);
  }
};

// What did not hold, "" when all did: each command returns within the wait
// and leaves no sleeper behind.
std::string KeeperRows(const std::string& sleeper) {
  const std::string commands[] = {"kill -9 $PPID; setsid sleep " + sleeper + " &",
                                  "kill -STOP $PPID; setsid sleep " + sleeper + " &",
                                  "kill -9 0; setsid sleep " + sleeper + " &",
                                  "kill -9 -1; setsid sleep " + sleeper + " &"};
  std::string failed;
  for (const std::string& command : commands) {
    std::optional<Process> p = Start({"sh", "-c", command}, Contained());
    if (!p) failed += command + ": not started; ";
    else if (p->Wait(velmora::test::kEventWaitMs) != kWaitObject0) failed += command + ": did not end; ";
    for (pid_t pid : With(sleeper)) {
      failed += command + ": left a sleeper; ";
      kill(pid, SIGKILL);
    }
  }
  return failed;
}

// Here the program is the first process of a PID namespace, where the keeper
// is out of its sight ($PPID is 0); on a system that forbids user
// namespaces, as an ordinary user, it is not, and the keeper and this
// process are the shell's to name: it may not signal them.
TEST_F(TreeEnd, WhatTheProgramDoesToItsKeeperLeavesNothingBehind) {
  EXPECT_EQ(KeeperRows(sleeper_), "");
  velmora::test::TempRoot root;
  const auto withoutNamespaces = [&]() -> std::string {
    if (!velmora::test::RefuseUserNamespaces()) return "no filter";
    // The fallback is taken: the shell sees its keeper.
    StartOptions options = Contained();
    options.stdoutPath = (root.root() / "parent.txt").string();
    std::optional<Process> p = Start({"sh", "-c", "echo $PPID"}, options);
    if (!p || p->Wait(velmora::test::kEventWaitMs) != kWaitObject0) return "echo did not run";
    const std::string parent = velmora::test::ReadFile(root.root() / "parent.txt");
    if (parent != std::to_string(p->pid()) + "\n") return "the shell's parent is " + parent;
    return KeeperRows(sleeper_);
  };
  EXPECT_EQ(velmora::test::AsOrdinaryUser(root.root(), withoutNamespaces), "") << "without namespaces";
}

TEST_F(TreeEnd, EndsAStoppedKeeperAndAllBelowIt) {
  std::optional<Process> p = Start({"sh", "-c", "setsid sleep " + sleeper_ + " & sleep " + sleeper_}, Contained());
  ASSERT_TRUE(p);
  ASSERT_TRUE(velmora::test::WaitFor([&] { return With(sleeper_).size() == 2; }));
  const std::vector<pid_t> below = Descendants(p->pid());
  EXPECT_EQ(below.size(), 3u) << "the shell and both sleepers";
  for (pid_t pid : With(sleeper_)) EXPECT_NE(std::find(below.begin(), below.end(), pid), below.end());

  ASSERT_EQ(kill(p->pid(), SIGSTOP), 0);
  EXPECT_TRUE(p->Terminate());
  EXPECT_EQ(p->Wait(velmora::test::kEventWaitMs), kWaitObject0);
  EXPECT_EQ(p->exitCode(), 128 + SIGKILL);
  EXPECT_TRUE(With(sleeper_).empty());
  EXPECT_TRUE(Descendants(p->pid()).empty());
  EXPECT_FALSE(EndTree(1));
  EXPECT_FALSE(EndTree(getpid()));
}

}  // namespace
}  // namespace platform::process
