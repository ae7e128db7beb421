#include "platform/process/process.h"

#include <fcntl.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "platform/fs/fs.h"
#include "platform/text/text.h"
#include "tests/testkit/ordinary_user.h"
#include "tests/testkit/refused_calls.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"

namespace platform::process {
namespace {

using velmora::test::Python;
using velmora::test::ReadFile;
using velmora::test::TempRoot;

// Waits until the file has content (a child writes it) or time runs out.
std::string AwaitFile(const std::filesystem::path& file) {
  velmora::test::WaitFor([&] {
    std::error_code ec;
    return std::filesystem::file_size(file, ec) > 0 && !ec;
  });
  return ReadFile(file);
}

class ProcessTest : public ::testing::Test {
 protected:
  TempRoot temp_;
};

TEST_F(ProcessTest, PassesArgumentsAsTheyAreWithoutAShell) {
  std::filesystem::path out = temp_.root() / "argv.txt";
  const std::vector<std::string> args = {"two words", "$HOME", "; rm -rf /", "quote\"inside", "", "汉字"};
  std::vector<std::string> argv = {Python(), "-c",
                                   "import os, sys\n"
                                   "with open(sys.argv[1], 'w') as f:\n"
                                   "    f.write(repr([os.fsencode(a) for a in sys.argv[2:]]))\n",
                                   out.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::optional<Process> p = Start(argv);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Wait(velmora::test::kEventWaitMs), kWaitObject0);
  EXPECT_EQ(p->exitCode(), 0);
  // The GBK bytes of "汉字" arrive unchanged.
  EXPECT_EQ(ReadFile(out), "[b'two words', b'$HOME', b'; rm -rf /', b'quote\"inside', b'', b'\\xba\\xba\\xd7\\xd6']");
}

TEST_F(ProcessTest, RunsInTheWorkFolderWithExtraEnvironment) {
  ASSERT_TRUE(fs::CreateDirectory("C:\\Work"));
  std::filesystem::path out = temp_.root() / "cwd.txt";
  StartOptions options;
  options.workDir = "c:\\WORK";
  options.extraEnv = {"VELMORA_PROBE=yes", "HOME=/nowhere"};
  std::optional<Process> p =
      Start({Python(), "-c",
             "import os, sys\n"
             "open(sys.argv[1], 'w').write(os.getcwd() + '|' + os.environ['VELMORA_PROBE'] + '|' + os.environ['HOME'])",
             out.string()},
            options);
  ASSERT_TRUE(p);
  ASSERT_EQ(p->Wait(velmora::test::kEventWaitMs), kWaitObject0);
  EXPECT_EQ(ReadFile(out), (temp_.drive('c') / "Work").string() + "|yes|/nowhere");
}

TEST_F(ProcessTest, ReportsExitCodesTimeOutsAndStartFailures) {
  std::optional<Process> p = Start({Python(), "-c", "import sys; sys.exit(7)"});
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Wait(0xFFFFFFFFu), kWaitObject0);
  EXPECT_EQ(p->exitCode(), 7);
  EXPECT_EQ(p->Wait(0), kWaitObject0) << "stays signalled";

  std::optional<Process> sleeper = Start({"sleep", "30"});  // found in PATH
  ASSERT_TRUE(sleeper);
  EXPECT_EQ(sleeper->Wait(50), kWaitTimeout);
  EXPECT_FALSE(sleeper->exitCode());
  EXPECT_TRUE(sleeper->Terminate());
  EXPECT_EQ(sleeper->Wait(velmora::test::kEventWaitMs), kWaitObject0);
  EXPECT_EQ(sleeper->exitCode(), 128 + SIGKILL);

  EXPECT_FALSE(Start({}));
  EXPECT_FALSE(Start({"velmora-no-such-program"}));
  EXPECT_FALSE(Start({"C:\\missing\\prog.exe"}));
  StartOptions badDir;
  badDir.workDir = "C:\\no such folder";
  EXPECT_FALSE(Start({"true"}, badDir));
  EXPECT_EQ(Process().Wait(0), kWaitFailed);
}

// Processes of this user whose command line holds the argument.
int ProcessesWith(const std::string& argument) {
  int n = 0;
  for (const ProcessInfo& p : List())
    n += p.uid == getuid() && std::find(p.commandLine.begin(), p.commandLine.end(), argument) != p.commandLine.end();
  return n;
}

// A program that leaves processes in sessions of their own: one started
// with setsid, one a daemon by double fork. Each sleeps for the marker's
// seconds; the program writes "started" into the file once both run.
std::vector<std::string> Escaper(const std::string& marker, const std::filesystem::path& started, bool stay) {
  return {Python(), "-c",
          "import os, subprocess, sys, time\n"
          "subprocess.Popen(['setsid', 'sleep', sys.argv[1]])\n"
          "if os.fork() == 0:\n"
          "    os.setsid()\n"
          "    if os.fork() == 0:\n"
          "        os.execvp('sleep', ['sleep', sys.argv[1]])\n"
          "    os._exit(0)\n"
          "os.wait()\n"
          "open(sys.argv[2], 'w').write('started')\n"
          "while sys.argv[3] == '1': time.sleep(1)\n"
          "sys.exit(7)\n",
          marker, started.string(), stay ? "1" : "0"};
}

// Ends, by id, the processes of this user that hold the marker when the
// test leaves, however it leaves: a failed check must not leave sleepers
// behind for their full time.
class MarkedProcesses {
 public:
  explicit MarkedProcesses(std::string marker) : marker_(std::move(marker)) {}
  ~MarkedProcesses() {
    for (const ProcessInfo& p : List())
      if (p.uid == getuid() && std::find(p.commandLine.begin(), p.commandLine.end(), marker_) != p.commandLine.end())
        ::kill(p.pid, SIGKILL);
  }
  const std::string& marker() const { return marker_; }

 private:
  std::string marker_;
};

TEST_F(ProcessTest, AContainedTreeEndsWithItsProgramWhateverSessionItMovedTo) {
  const MarkedProcesses marked("1000." + std::to_string(getpid()));
  const std::string& marker = marked.marker();
  StartOptions options;
  options.ownGroup = true;
  options.containTree = true;
  // Nothing of the tree holds the test's own output open.
  options.stdoutPath = options.stderrPath = "NUL";

  // The program ends by itself: its exit code, and nothing left.
  std::optional<Process> p = Start(Escaper(marker, temp_.root() / "ended", false), options);
  ASSERT_TRUE(p);
  ASSERT_EQ(p->Wait(velmora::test::kEventWaitMs), kWaitObject0);
  EXPECT_EQ(p->exitCode(), 7);
  EXPECT_EQ(ReadFile(temp_.root() / "ended"), "started");
  EXPECT_EQ(ProcessesWith(marker), 0);

  // The program is stopped while it and what it started run.
  p = Start(Escaper(marker, temp_.root() / "stopped", true), options);
  ASSERT_TRUE(p);
  ASSERT_EQ(AwaitFile(temp_.root() / "stopped"), "started");
  EXPECT_EQ(ProcessesWith(marker), 3) << "the program and both sleepers";
  EXPECT_EQ(p->Wait(0), kWaitTimeout);
  EXPECT_TRUE(p->TerminateGroup());
  ASSERT_EQ(p->Wait(velmora::test::kEventWaitMs), kWaitObject0);
  EXPECT_EQ(p->exitCode(), 128 + SIGKILL);
  EXPECT_EQ(ProcessesWith(marker), 0);

  EXPECT_FALSE(Start({"velmora-no-such-program"}, options));
}

// Output files are made anew: a link, a file with another name outside and
// a FIFO at their paths are replaced, and what they led to keeps its bytes.
TEST_F(ProcessTest, OutputFilesAreNeverWrittenThroughWhatWasThere) {
  ASSERT_TRUE(fs::CreateDirectories("C:\\run"));
  const std::filesystem::path run = temp_.drive('c') / "run";
  const std::filesystem::path outside = temp_.root() / "outside.txt", shared = temp_.root() / "shared.txt";
  velmora::test::WriteFile(outside, "outside bytes");
  velmora::test::WriteFile(shared, "shared bytes");
  std::filesystem::create_symlink(outside, run / "link.txt");
  std::filesystem::create_hard_link(shared, run / "hard.txt");
  ASSERT_EQ(mkfifo((run / "fifo.txt").c_str(), 0644), 0);
  const std::pair<const char*, const char*> cases[] = {{"link.txt", "hard.txt"}, {"fifo.txt", "link.txt"}};
  for (const auto& [out, err] : cases) {
    StartOptions options;
    options.stdoutPath = std::string("C:\\run\\") + out;
    options.stderrPath = std::string("C:\\run\\") + err;
    std::optional<Process> p = Start({"/bin/sh", "-c", "echo out; echo err >&2"}, options);
    ASSERT_TRUE(p) << out;
    ASSERT_EQ(p->Wait(velmora::test::kEventWaitMs), kWaitObject0);
    EXPECT_EQ(ReadFile(run / out), "out\n");
    EXPECT_EQ(ReadFile(run / err), "err\n");
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(run / out)));
    ASSERT_EQ(ReadFile(outside), "outside bytes");
    ASSERT_EQ(ReadFile(shared), "shared bytes");
  }
  EXPECT_EQ(std::filesystem::hard_link_count(shared), 1u);

  // A linked folder on the way is never passed.
  const std::filesystem::path away = temp_.root() / "away";
  std::filesystem::create_directory(away);
  std::filesystem::create_directory_symlink(away, run / "away");
  StartOptions through;
  through.stdoutPath = "C:\\run\\away\\out.txt";
  EXPECT_FALSE(Start({"/bin/sh", "-c", "echo out"}, through));
  EXPECT_TRUE(std::filesystem::is_empty(away));
}

// Runs a writer in folder, contained, with a write layer of layerBytes (0:
// none): it rewrites kept.txt, deletes gone.txt and writes 2 MiB into
// big.bin, printing what it reads back and how the writing ended. What did
// not hold, "" when all did: with a layer the write past it fails (ENOSPC)
// and the folder keeps what it held, the layer holding the changes (the
// deletion as a whiteout); without one (also when layered is false: none
// could be made) the folder itself changes.
std::string RunWriter(const std::filesystem::path& folder, const std::filesystem::path& out, uint64_t layerBytes,
                      bool layered = true) {
  const std::string script =
      "import errno, os\n"
      "open('kept.txt', 'w').write('changed')\n"
      "os.remove('gone.txt')\n"
      "try:\n"
      "    with open('big.bin', 'wb', buffering=0) as f:\n"
      "        for _ in range(32): f.write(b'x' * 65536)\n"
      "    result = 'written'\n"
      "except OSError as e:\n"
      "    result = errno.errorcode[e.errno]\n"
      "print(open('kept.txt').read(), result, end='')\n";
  std::error_code error;
  std::filesystem::remove(folder / "big.bin", error);
  velmora::test::WriteFile(folder / "kept.txt", "before");
  velmora::test::WriteFile(folder / "gone.txt", "gone");
  StartOptions options;
  options.containTree = true;
  options.workDir = folder.string();
  options.writeLayerBytes = layerBytes;
  options.stdoutPath = out.string();
  std::optional<Process> p = Start({Python(), "-c", script}, options);
  if (!p) return "not started";
  if (p->Wait(velmora::test::kEventWaitMs) != kWaitObject0 || p->exitCode() != 0) return "did not end well";
  const std::string printed = ReadFile(out);
  const int layer = p->writeLayer();
  struct stat st {};
  if (layerBytes == 0 || !layered) {
    if (printed != "changed written") return "printed " + printed;
    if (layer >= 0) return "a layer";
    if (ReadFile(folder / "kept.txt") != "changed" || std::filesystem::exists(folder / "gone.txt")) return "unchanged";
    return std::filesystem::file_size(folder / "big.bin", error) == (2u << 20) ? "" : "big.bin not whole";
  }
  if (printed != "changed ENOSPC") return "printed " + printed;
  if (layer < 0) return "no layer";
  if (ReadFile(folder / "kept.txt") != "before" || !std::filesystem::exists(folder / "gone.txt") ||
      std::filesystem::exists(folder / "big.bin"))
    return "the folder changed";
  if (fstatat(layer, "gone.txt", &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISCHR(st.st_mode) || st.st_rdev != 0)
    return "no whiteout";
  if (fstatat(layer, "big.bin", &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_size <= 0 ||
      static_cast<uint64_t>(st.st_size) > layerBytes)
    return "big.bin in the layer: " + std::to_string(st.st_size);
  const int kept = openat(layer, "kept.txt", O_RDONLY | O_CLOEXEC);
  char text[16] = {};
  const ssize_t n = kept < 0 ? -1 : read(kept, text, sizeof text - 1);
  if (kept >= 0) close(kept);
  return n == 7 && std::string(text) == "changed" ? "" : "kept.txt in the layer";
}

// A folder name with the separators of mount options in it; as this user
// and, when the test runs as root, as an ordinary one too, who mounts in a
// user namespace of its own.
TEST_F(ProcessTest, AContainedProgramWritesIntoABoundedLayerOverItsFolder) {
  const std::filesystem::path base = temp_.root() / "layer";
  const std::filesystem::path folder = base / "work, a:b";
  std::filesystem::create_directories(folder);
  const auto runs = [&] {
    std::string failed;
    for (uint64_t bytes : {uint64_t{1} << 20, uint64_t{0}}) {
      const std::string what = RunWriter(folder, base / "out.txt", bytes);
      if (!what.empty()) failed += (bytes ? "with a layer: " : "without: ") + what + "; ";
    }
    return failed;
  };
  EXPECT_EQ(runs(), "");

  // A layer that cannot be made: the program runs without it, or, with a
  // folder that is not there, does not start, as without the option.
  StartOptions options;
  options.writeLayerBytes = 1 << 20;
  options.workDir = folder.string();
  std::optional<Process> loose = Start({"true"}, options);  // not contained
  ASSERT_TRUE(loose);
  EXPECT_EQ(loose->Wait(velmora::test::kEventWaitMs), kWaitObject0);
  EXPECT_EQ(loose->writeLayer(), -1);
  options.containTree = true;
  options.workDir = (base / "missing").string();
  EXPECT_FALSE(Start({"true"}, options));

  if (geteuid() == 0) {
  EXPECT_EQ(velmora::test::AsOrdinaryUser(base, runs), "") << "as an ordinary user";
  }
}

// What the system offers is tried when the layer is made, each lack forced
// here as an ordinary user: a tmpfs that takes no user xattrs (before Linux
// 6.6) still gives a layer, without the marks of folders made anew; one that
// takes no whiteouts, or no user namespace (none of the keeper's own), gives
// none, and the program writes to the folder itself.
TEST_F(ProcessTest, ALayerIsMadeOfWhatTheSystemOffers) {
  const std::filesystem::path base = temp_.root() / "offers";
  const std::filesystem::path folder = base / "work";
  std::filesystem::create_directories(folder);
  // Removing a folder that was there, with a file in it: without marks the
  // overlay cannot (EIO); with them, or without a layer, it can.
  const auto removes = [&] {
    std::filesystem::create_directories(folder / "sub");
    velmora::test::WriteFile(folder / "sub" / "f.txt", "f");
    StartOptions options;
    options.containTree = true;
    options.workDir = folder.string();
    options.writeLayerBytes = 1 << 20;
    options.stdoutPath = options.stderrPath = "NUL";
    std::optional<Process> p = Start({"rm", "-r", "sub"}, options);
    const bool removed = p && p->Wait(velmora::test::kEventWaitMs) == kWaitObject0 && p->exitCode() == 0;
    std::error_code error;
    std::filesystem::remove_all(folder / "sub", error);
    return removed;
  };
  const struct {
    const char* lack;
    velmora::test::Refusal refusal;
    bool layered;
    bool removesFolders;
  } cases[] = {{"nothing", {SYS_clone3, ENOSYS}, true, true},
               {"no user xattrs", {SYS_fsetxattr, EOPNOTSUPP}, true, false},
               {"no whiteouts", {SYS_mknodat, EPERM}, false, true},
               {"no user namespaces", {SYS_unshare, EPERM, CLONE_NEWUSER}, false, true}};
  for (const auto& c : cases) {
    const std::string failed = velmora::test::AsOrdinaryUser(base, [&]() -> std::string {
      if (!velmora::test::RefuseCalls({c.refusal, {SYS_clone3, ENOSYS}})) return "no filter";
      std::string what = RunWriter(folder, base / "out.txt", 1 << 20, c.layered);
      if (removes() != c.removesFolders) what += c.removesFolders ? " a folder not removed" : " a folder removed";
      return what;
    });
    EXPECT_EQ(failed, "") << c.lack;
  }
}

// Where no layer can be made, a tree started with a write gate makes no
// entry and writes no byte until the gate's owner lets the call go on, and
// a call it fails fails with that error; as an ordinary user.
TEST_F(ProcessTest, WithoutALayerWritesWaitAtTheGate) {
  const std::filesystem::path base = temp_.root() / "gate";
  const std::filesystem::path folder = base / "work";
  std::filesystem::create_directories(folder);
  const std::string failed = velmora::test::AsOrdinaryUser(base, [&]() -> std::string {
    if (!velmora::test::RefuseUserNamespaces()) return "no filter";
    StartOptions options;
    options.containTree = true;
    options.workDir = folder.string();
    options.writeLayerBytes = 1 << 20;
    options.writeGate = true;
    options.stdoutPath = options.stderrPath = "NUL";
    std::optional<Process> p = Start({Python(), "-c",
                                      "import os\n"
                                      "fd = os.open('g.txt', os.O_WRONLY | os.O_CREAT, 0o600)\n"
                                      "try:\n"
                                      "    os.write(fd, b'x' * 12345)\n"
                                      "except OSError as e:\n"
                                      "    os._exit(e.errno)\n"},
                                     options);
    if (!p) return "not started";
    if (p->writeLayer() >= 0 || p->writeGate() < 0) return "no gate";
    std::string seen;
    for (;;) {
      pollfd wait{p->writeGate(), POLLIN, 0};
      if (poll(&wait, 1, static_cast<int>(velmora::test::kEventWaitMs)) != 1 || !(wait.revents & POLLIN))
        return "no call came to the gate; seen " + seen;
      seccomp_notif call{};
      if (ioctl(p->writeGate(), SECCOMP_IOCTL_NOTIF_RECV, &call) != 0) continue;
      const bool creates = call.data.nr == SYS_openat && (call.data.args[2] & O_CREAT);
      const bool writes = call.data.nr == SYS_write && call.data.args[2] == 12345;
      if (creates) seen += "create ";
      if (creates && std::filesystem::exists(folder / "g.txt")) return "made before it was let go";
      seccomp_notif_resp answer{};
      answer.id = call.id;
      if (writes) answer.error = -ENOSPC;
      else answer.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
      ioctl(p->writeGate(), SECCOMP_IOCTL_NOTIF_SEND, &answer);
      if (writes) break;
    }
    if (seen != "create ") return "seen " + seen;
    if (p->Wait(velmora::test::kEventWaitMs) != kWaitObject0 || p->exitCode() != ENOSPC) return "not failed";
    std::error_code error;
    return std::filesystem::file_size(folder / "g.txt", error) == 0 ? "" : "written";
  });
  EXPECT_EQ(failed, "");
}

TEST_F(ProcessTest, WaitsForAProcessItDidNotStart) {
  // A grandchild handed over to another parent: only its end can be seen.
  // It ends when this test closes the pipe it waits on.
  int fds[2], release[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t child = fork();
  if (child == 0) {
    pid_t grandchild = fork();
    if (grandchild == 0) {
      close(release[1]);
      char byte;
      (void)!read(release[0], &byte, 1);
      _exit(0);
    }
    (void)!write(fds[1], &grandchild, sizeof grandchild);
    _exit(0);
  }
  close(release[0]);
  pid_t grandchild = 0;
  ASSERT_EQ(read(fds[0], &grandchild, sizeof grandchild), static_cast<ssize_t>(sizeof grandchild));
  close(fds[0]);
  close(fds[1]);
  waitpid(child, nullptr, 0);
  Process p(grandchild);
  EXPECT_EQ(p.Wait(10), kWaitTimeout);
  close(release[1]);
  EXPECT_EQ(p.Wait(velmora::test::kEventWaitMs), kWaitObject0);
  EXPECT_FALSE(p.exitCode());
}

TEST_F(ProcessTest, ListsProcessesAndEndsThemByName) {
  // A name of its own, so that runs of this test side by side never meet.
  const std::string base = "VelmoraSleeper" + std::to_string(getpid());
  std::filesystem::path exe = temp_.root() / (base + ".exe");
  std::filesystem::copy_file("/bin/sleep", exe);
  std::optional<Process> a = Start({exe.string(), "30"});
  std::optional<Process> b = Start({exe.string(), "30"});
  ASSERT_TRUE(a && b);

  bool sawSelf = false;
  int sleepers = 0;
  for (const auto& info : List()) {
    if (info.pid == getpid()) {
      sawSelf = true;
      EXPECT_EQ(info.parentPid, getppid());
      EXPECT_EQ(info.uid, getuid());
      EXPECT_EQ(info.exePath, std::filesystem::read_symlink("/proc/self/exe"));
    }
    if (info.exeName == base + ".exe") {
      ++sleepers;
      EXPECT_EQ(info.parentPid, getpid());
      ASSERT_EQ(info.commandLine.size(), 2u);
      EXPECT_EQ(info.commandLine[1], "30");
    }
  }
  EXPECT_TRUE(sawSelf);
  EXPECT_EQ(sleepers, 2);

  EXPECT_EQ(TerminateByName(text::LowerAscii(base)), 2) << "any case, without .exe";
  EXPECT_EQ(a->Wait(velmora::test::kEventWaitMs), kWaitObject0);
  EXPECT_EQ(b->Wait(velmora::test::kEventWaitMs), kWaitObject0);
  std::optional<Process> c = Start({exe.string(), "30"});
  ASSERT_TRUE(c);
  EXPECT_EQ(TerminateByName(text::UpperAscii(base + ".exe")), 1);
  EXPECT_EQ(c->Wait(velmora::test::kEventWaitMs), kWaitObject0);
  EXPECT_EQ(TerminateByName(base + ".exe"), 0);
  EXPECT_EQ(TerminateByName(""), 0);
}

TEST_F(ProcessTest, EndsEveryNamedProcessOfAListInOnePass) {
  // Names of their own, so that runs of this test side by side never meet.
  const std::string tag = std::to_string(getpid());
  auto startAs = [&](const std::string& name) {
    std::filesystem::path exe = temp_.root() / name;
    if (!std::filesystem::exists(exe)) std::filesystem::copy_file("/bin/sleep", exe);
    return Start({exe.string(), "30"});
  };
  std::optional<Process> first = startAs("VelmoraWord" + tag + ".EXE");
  std::optional<Process> second = startAs("VelmoraWord" + tag + ".EXE");
  std::optional<Process> third = startAs("velmoraPaint" + tag);
  std::optional<Process> kept = startAs("VelmoraKept" + tag + ".exe");
  ASSERT_TRUE(first && second && third && kept);

  EXPECT_EQ(TerminateByNames({"velmoraword" + tag, "", "VELMORAPAINT" + tag + ".exe", "VelmoraAbsent" + tag}), 3)
      << "each named process once, any case, with or without .exe";
  EXPECT_EQ(first->Wait(5000), kWaitObject0);
  EXPECT_EQ(second->Wait(5000), kWaitObject0);
  EXPECT_EQ(third->Wait(5000), kWaitObject0);
  EXPECT_EQ(kept->Wait(200), kWaitTimeout);
  EXPECT_EQ(TerminateByNames({"VelmoraWord" + tag, "VelmoraWord" + tag + ".EXE"}), 0);
  EXPECT_EQ(TerminateByNames({}), 0);
  EXPECT_TRUE(kept->Terminate());
  EXPECT_EQ(kept->Wait(5000), kWaitObject0);
}

TEST_F(ProcessTest, EndsOnlyProcessesOfThisUser) {
  EXPECT_FALSE(Terminate(getpid()));
  EXPECT_FALSE(Terminate(1));
  EXPECT_FALSE(Terminate(0));
  if (geteuid() != 0) GTEST_SKIP() << "needs root to start a process of another user";
  pid_t other = fork();
  if (other == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(1);
    pause();
    _exit(0);
  }
  // Only once it is the other user's is the refusal meant.
  ASSERT_TRUE(velmora::test::WaitFor([&] {
    for (const ProcessInfo& info : List())
      if (info.pid == other) return info.uid == 65534;
    return false;
  }));
  EXPECT_FALSE(Terminate(other));
  EXPECT_EQ(kill(other, 0), 0) << "still running";
  kill(other, SIGKILL);
  waitpid(other, nullptr, 0);
}

// Run by CommandLineMatchesTheCRuntimeQuoting in a child of its own.
TEST(CommandLineProbe, WritesCommandLine) {
  const char* out = std::getenv("VELMORA_PROBE_OUT");
  if (!out) GTEST_SKIP() << "only run as a child";
  std::ofstream(out, std::ios::binary) << CommandLine();
}

TEST_F(ProcessTest, CommandLineMatchesTheCRuntimeQuoting) {
  std::filesystem::path out = temp_.root() / "cmdline.txt";
  std::vector<std::string> argv = {std::filesystem::read_symlink("/proc/self/exe").string(),
                                   "--gtest_filter=CommandLineProbe.*",
                                   "two words", "", "say \"hi\"", "C:\\dir\\", "C:\\my dir\\", "tab\there", "plain"};
  StartOptions options;
  options.extraEnv = {"VELMORA_PROBE_OUT=" + out.string()};
  std::optional<Process> p = Start(argv, options);
  ASSERT_TRUE(p);
  ASSERT_EQ(p->Wait(velmora::test::kEventWaitMs), kWaitObject0);
  // Python's subprocess.list2cmdline follows the same C runtime rules.
  std::vector<std::string> py = {Python(), "-c",
                                 "import subprocess, sys; sys.stdout.write(subprocess.list2cmdline(sys.argv[1:]))"};
  py.insert(py.end(), argv.begin(), argv.end());
  std::string expected;
  ASSERT_EQ(velmora::test::Run(py, &expected), 0);
  EXPECT_EQ(AwaitFile(out), expected);
  EXPECT_NE(expected.find("\"C:\\my dir\\\\\""), std::string::npos) << expected;

  SetCommandLine("prog.exe /x \"a b\"");
  EXPECT_EQ(CommandLine(), "prog.exe /x \"a b\"");
}

TEST_F(ProcessTest, UserNameIsThePasswordEntry) {
  std::string expected;
  ASSERT_EQ(velmora::test::Run({Python(), "-c", "import os, pwd; print(pwd.getpwuid(os.geteuid()).pw_name, end='')"},
                               &expected),
            0);
  EXPECT_EQ(UserName(), expected);
  EXPECT_FALSE(expected.empty());
}

}  // namespace
}  // namespace platform::process

namespace platform::process {
namespace {

// Streams into files, stdin from the null device, and the limits as the
// child sees them (its own /proc entry, read by the shell), a contained
// tree's from its keeper on.
TEST(ProcessStreams, FilesNullInputAndLimits) {
  velmora::test::TempRoot root;
  ASSERT_TRUE(fs::CreateDirectories("C:\\run"));
  StartOptions options;
  options.nullStdin = true;
  options.stdoutPath = "C:\\run\\out.txt";
  options.stderrPath = "C:\\run\\err.txt";
  options.fileSizeLimit = 1 << 20;
  options.addressSpaceLimit = 1ull << 32;
  options.processLimit = 64;
  // The shell waits a moment so that the limits are in place when it looks.
  auto p = Start({"/bin/sh", "-c",
                  "sleep 1; cat; echo out; echo err >&2; grep -E 'Max (file size|address space|processes)' /proc/$$/limits"},
                 options);
  ASSERT_TRUE(p);
  ASSERT_EQ(p->Wait(velmora::test::kEventWaitMs), kWaitObject0);
  std::string out, err;
  ASSERT_TRUE(fs::ReadWholeFile("C:\\run\\out.txt", out));
  ASSERT_TRUE(fs::ReadWholeFile("C:\\run\\err.txt", err));
  EXPECT_EQ(out.substr(0, 4), "out\n");
  EXPECT_NE(out.find("1048576"), std::string::npos) << out;
  EXPECT_NE(out.find("4294967296"), std::string::npos) << out;
  EXPECT_NE(out.find("Max processes             64"), std::string::npos) << out;
  EXPECT_EQ(err, "err\n");
  // A path that cannot be mapped starts nothing.
  options.stdoutPath = "\\\\server\\share\\x";
  EXPECT_FALSE(Start({"/bin/true"}, options));
  // A contained tree's limit on file sizes is the keeper's before the
  // program starts: no process of the tree, however early the program makes
  // it, is without it. The program stays until the test has looked at its
  // keeper.
  options = {};
  options.containTree = true;
  options.workDir = "C:\\run";
  options.stdoutPath = "C:\\run\\limits.txt";
  options.fileSizeLimit = 1 << 20;
  p = Start({"/bin/sh", "-c", "grep 'Max file size' /proc/self/limits; while [ ! -e stop ]; do sleep 0.01; done"},
            options);
  ASSERT_TRUE(p);
  const std::string limit = "Max file size             1048576              1048576              bytes     ";
  const std::filesystem::path folder = root.drive('c') / "run";
  EXPECT_EQ(AwaitFile(folder / "limits.txt"), limit + "\n");
  std::ifstream keeper("/proc/" + std::to_string(p->pid()) + "/limits");
  std::string line, seen;
  while (std::getline(keeper, line))
    if (line.starts_with("Max file size")) seen = line;
  EXPECT_EQ(seen, limit) << "the keeper's";
  std::ofstream(folder / "stop").close();
  EXPECT_EQ(p->Wait(velmora::test::kEventWaitMs), kWaitObject0);
}

}  // namespace
}  // namespace platform::process
