// A contained tree ends whole whatever its program does to the process that
// holds it (kills it, stops it) and whatever state that process is in.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/process/process.h"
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

TEST_F(TreeEnd, WhatTheProgramDoesToItsKeeperLeavesNothingBehind) {
  const std::string commands[] = {"kill -9 $PPID; setsid sleep " + sleeper_ + " &",
                                  "kill -STOP $PPID; setsid sleep " + sleeper_ + " &",
                                  "kill -9 0; setsid sleep " + sleeper_ + " &"};
  for (const std::string& command : commands) {
    std::optional<Process> p = Start({"sh", "-c", command}, Contained());
    ASSERT_TRUE(p) << command;
    EXPECT_EQ(p->Wait(velmora::test::kEventWaitMs), kWaitObject0) << command;
    EXPECT_TRUE(With(sleeper_).empty()) << command;
  }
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
