// Native programs (Python) run as a Java run is (RunToEnd with the confined
// options and the run's time limit), as an ordinary user, where the system
// forbids user namespaces (no write layer: their writes pass the gate) and
// over a layer beside it: whatever shape their writes take, the folder
// grows by no more than the bound, in length by name (what a copy of the
// folder takes) and, at the gate, on disk, and where no gate's filter can be set either
// the program is not run and its output says so.
#include <gtest/gtest.h>

#include <linux/seccomp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <unordered_set>

#include "graders/programs/ostrel/java_process.h"
#include "platform/fs/fs.h"
#include "platform/registry/registry.h"
#include "tests/testkit/ordinary_user.h"
#include "tests/testkit/refused_calls.h"
#include "tests/testkit/temp_root.h"

namespace ostrel {
namespace {

namespace sfs = std::filesystem;

constexpr const char* kFolder = "D:\\GATE\\WORK\\";
constexpr const char* kOutside = "D:\\GATE\\OUTSIDE";

// What the folder takes: its files' lengths by name, and the blocks of the
// folder and every entry in it on disk, each file once (bytes).
struct Usage {
  uint64_t length = 0, disk = 0;
};
Usage Measure(const sfs::path& folder) {
  Usage usage;
  std::unordered_set<ino_t> seen;
  const auto add = [&](const sfs::path& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return;
    if (S_ISREG(st.st_mode)) usage.length += static_cast<uint64_t>(st.st_size);
    if (seen.insert(st.st_ino).second) usage.disk += static_cast<uint64_t>(st.st_blocks) * 512;
  };
  add(folder);
  for (const auto& entry : sfs::recursive_directory_iterator(folder)) add(entry.path());
  return usage;
}

const char* EndName(RunEnd end) {
  switch (end) {
    case RunEnd::kEnded:
      return "ended";
    case RunEnd::kOverran:
      return "overran";
    case RunEnd::kUnbounded:
      return "unbounded";
    case RunEnd::kNotStarted:
      break;
  }
  return "not started";
}

class WriteGate : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::registry::ResetForTests();
    folder_ = *platform::fs::ToNative(kFolder);
    outside_ = *platform::fs::ToNative(kOutside);
    sfs::create_directories(folder_);
    sfs::create_directories(outside_);
  }
  // How a run went: its end and the time it took.
  struct Ran {
    std::string end;
    int64_t ms = 0;
  };
  enum class As { kNobody, kRoot };
  // Runs the Python program in the folder with the run's own time limit
  // (seconds: another), at the gate or over a layer: as an ordinary user,
  // where the system refuses user namespaces, or as root where it refuses
  // user, mount and PID namespaces (root makes the others without one);
  // refused: the further calls the system refuses.
  Ran RunProgram(const std::string& program, bool gate, std::initializer_list<velmora::test::Refusal> refused = {},
                 As as = As::kNobody, uint32_t seconds = 0) {
    const auto run = [&]() -> std::string {
      constexpr uint32_t kNamespaces = CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWPID;
      if (gate && as == As::kNobody && !velmora::test::RefuseUserNamespaces()) return "no filter";
      if (gate && as == As::kRoot &&
          !velmora::test::RefuseCalls({{SYS_unshare, EPERM, kNamespaces}, {SYS_clone, EPERM, kNamespaces}}))
        return "no filter";
      if (refused.size() > 0 && !velmora::test::RefuseCalls(refused)) return "no filter";
      platform::process::StartOptions options = Confined(kFolder);
      options.stdoutPath = std::string(kFolder) + "run.txt";
      options.stderrPath = std::string(kFolder) + "err.txt";
      const auto started = std::chrono::steady_clock::now();
      int code = -1;
      const RunEnd end =
          RunToEnd({velmora::test::Python(), "-c", program}, options, seconds ? seconds : RunSeconds(), &code);
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
      return std::string(EndName(end)) + (end == RunEnd::kEnded ? " " + std::to_string(code) : "") + "|" +
             std::to_string(ms.count());
    };
    const std::string text = as == As::kRoot ? InChild(run, (seconds ? seconds : RunSeconds()) * 1000)
                                             : velmora::test::AsOrdinaryUser(folder_.parent_path(), run);
    const size_t bar = text.find('|');
    if (bar == std::string::npos) return {text, 0};
    return {text.substr(0, bar), std::atoll(text.c_str() + bar + 1)};
  }
  // run's text from a child of the test (as root: whatever it refuses
  // stays there), or "the run did not end" when it is not done far past
  // limitMs and the time a tree takes to end (it is ended from here).
  static std::string InChild(const std::function<std::string()>& run, uint32_t limitMs) {
    int result[2];
    if (pipe(result) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
      close(result[0]);
      const std::string text = geteuid() == 0 ? run() : "not root";
      (void)!write(result[1], text.data(), text.size());
      _exit(0);
    }
    close(result[1]);
    pollfd done{result[0], POLLIN, 0};
    const int ready = poll(&done, 1, static_cast<int>(limitMs + kTreeEndMs + 30000));
    if (ready != 1) {
      for (pid_t pid : platform::process::Descendants(child)) kill(pid, SIGKILL);
      kill(child, SIGKILL);
    }
    std::string text;
    char buffer[256];
    for (ssize_t n; ready == 1 && (n = read(result[0], buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<size_t>(n));
    close(result[0]);
    waitpid(child, nullptr, 0);
    return ready == 1 ? text : "the run did not end";
  }
  // Calls check(as, gate, row) for each user and way the program runs,
  // with the folder cleared first; row names them.
  template <typename Check>
  void EachWay(Check check) {
    for (const As as : {As::kNobody, As::kRoot}) {
      for (const bool gate : {true, false}) {
        Clear();
        check(as, gate, std::string(as == As::kRoot ? "root" : "nobody") + (gate ? " at the gate" : " over a layer"));
      }
    }
  }
  // Empties the folder but for what the program made there first.
  void Clear() {
    for (const auto& entry : sfs::directory_iterator(folder_)) sfs::remove_all(entry.path());
  }
  std::string Output(const char* name) const { return velmora::test::ReadFile(folder_ / name); }

  velmora::test::TempRoot root_;
  sfs::path folder_, outside_;
};

std::string MiB(uint64_t bytes) {
  char text[32];
  snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1 << 20));
  return text;
}

// Each program tries to add far more than the bound in one shape; at the
// gate and over the layer the folder grows by no more than the bound, and
// the run ends as the row says for each: an overrun where it fills the
// bound, ended where what it tries fails before (a file moved in from
// outside, a descriptor closed for the process sharing it).
TEST_F(WriteGate, EveryShapeOfWriteIsBounded) {
  const struct {
    const char* name;
    const char* before;  // made outside the folder first, as the program's user
    std::string program;
    const char* gateEnd;
    const char* layerEnd;           // over a layer, whose tmpfs and lengths it fills
    const char* printed = nullptr;  // its standard output at the gate, when told
  } rows[] = {
      {"seek and write", "",
       "import os\n"
       "for i in range(100):\n"
       "    fd = os.open('s%d.bin' % i, os.O_WRONLY | os.O_CREAT, 0o600)\n"
       "    os.lseek(fd, (16 << 20) - 1, os.SEEK_SET)\n"
       "    os.write(fd, b'x')\n"
       "    os.close(fd)\n",
       "overran", "overran"},
      {"positioned writes appended", "",
       "import os\n"
       "block = b'x' * 1000000\n"
       "for i in range(6):\n"
       "    fd = os.open('a%d.bin' % i, os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o600)\n"
       "    for m in range(16):\n"
       "        os.pwrite(fd, block, 0)\n"
       "    os.close(fd)\n",
       "overran", "overran"},
      {"blocks kept past the end", "",
       "import ctypes, os\n"
       "libc = ctypes.CDLL(None, use_errno=True)\n"
       "libc.fallocate.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_int64, ctypes.c_int64]\n"
       "for i in range(100):\n"
       "    fd = os.open('b%d.bin' % i, os.O_WRONLY | os.O_CREAT, 0o600)\n"
       "    if libc.fallocate(fd, 1, 0, 16 << 20) != 0:\n"
       "        raise OSError(ctypes.get_errno(), 'fallocate')\n"
       "    os.close(fd)\n",
       "overran", "overran"},
      {"files moved and linked in", "outside",
       "import os, errno\n"
       "for i in range(10):\n"
       "    try:\n"
       "        os.rename(OUTSIDE + '/m%d.bin' % i, 'm%d.bin' % i)\n"
       "    except OSError as e:\n"
       "        print(errno.errorcode[e.errno])\n"
       "for i in range(10):\n"
       "    for link in (lambda a, b: os.link(a, b, follow_symlinks=False), lambda a, b: os.link(a, b)):\n"
       "        try:\n"
       "            link(OUTSIDE + '/m%d.bin' % i, 'l%d.bin' % i)\n"
       "        except OSError as e:\n"
       "            print(errno.errorcode[e.errno])\n",
       "ended 0", "ended 0"},
      {"names of one file", "",
       "import os\n"
       "fd = os.open('big.bin', os.O_WRONLY | os.O_CREAT, 0o600)\n"
       "os.write(fd, b'x' * (16 << 20))\n"
       "os.close(fd)\n"
       "for i in range(5000):\n"
       "    os.link('big.bin', 'n%d.bin' % i)\n",
       "overran", "overran"},
      {"files held open at once", "",
       "import os\n"
       "fds = [os.open('h%d.bin' % i, os.O_WRONLY | os.O_CREAT, 0o600) for i in range(8)]\n"
       "for m in range(16):\n"
       "    for fd in fds:\n"
       "        os.write(fd, b'x' * (1 << 20))\n",
       "overran", "overran"},
      {"names of an open file", "",
       "import os\n"
       "fd = os.open('big.bin', os.O_WRONLY | os.O_CREAT, 0o600)\n"
       "try:\n"
       "    for i in range(500):\n"
       "        os.link('big.bin', 'n%d.bin' % i)\n"
       "finally:\n"
       "    os.write(fd, b'x' * (16 << 20))\n",
       "overran", "overran"},
      {"files kept by children", "",
       "import os\n"
       "r, w = os.pipe()\n"
       "children = []\n"
       "for i in range(8):\n"
       "    fd = os.open('c%d.bin' % i, os.O_WRONLY | os.O_CREAT, 0o600)\n"
       "    child = os.fork()\n"
       "    if child == 0:\n"
       "        os.read(r, 1)\n"
       "        os.write(fd, b'x' * (16 << 20))\n"
       "        os._exit(0)\n"
       "    children.append(child)\n"
       "    os.close(fd)\n"
       "os.write(w, b'x' * 8)\n"
       "for child in children:\n"
       "    os.waitpid(child, 0)\n",
       "overran", "overran"},
      {"files kept by a process sharing the descriptors", "",
       "import ctypes, os, sys\n"
       "libc = ctypes.CDLL(None, use_errno=True)\n"
       "ready_r, ready_w = os.pipe()\n"
       "go_r, go_w = os.pipe()\n"
       "for fd in (ready_w, go_r):\n"
       "    os.set_inheritable(fd, True)\n"
       "fds = [os.open('k%d.bin' % i, os.O_WRONLY | os.O_CREAT, 0o600) for i in range(3)]\n"
       "child = libc.syscall(56, 0x400 | 17, 0, 0, 0, 0)\n"  // clone(CLONE_FILES | SIGCHLD)
       "if child == 0:\n"
       "    os.execv(sys.executable, [sys.executable, '-c', 'import os\\nos.write(%d, b\"r\")\\nos.read(%d, 1)\\n'\n"
       "             'for fd in %r:\\n    os.write(fd, b\"x\" * (16 << 20))\\n' % (ready_w, go_r, fds)])\n"
       "os.read(ready_r, 1)\n"
       "for fd in fds:\n"
       "    os.close(fd)\n"
       "more = [os.open('j%d.bin' % i, os.O_WRONLY | os.O_CREAT, 0o600) for i in range(3)]\n"
       "os.write(go_w, b'x')\n"
       "for fd in more:\n"
       "    os.write(fd, b'x' * (16 << 20))\n"
       "os.waitpid(child, 0)\n",
       "overran", "ended 0"},
      {"descriptors put in the gate's numbers", "",
       "import fcntl, os\n"
       "def made(i):\n"
       "    return os.open('g%d.bin' % i, os.O_WRONLY | os.O_CREAT, 0o600)\n"
       "first = [made(i) for i in range(3)]\n"
       "os.closerange(3, 2000)\n"
       "fds = [made(i) for i in range(3, 40)]\n"
       "moved = 0\n"
       "for n in range(1000, 1008):\n"
       "    for fd in fds[n % 8::8]:\n"
       "        try:\n"
       "            os.dup2(fd, n)\n"
       "            moved += 1\n"
       "        except OSError:\n"
       "            pass\n"
       "dups = [fcntl.fcntl(fd, fcntl.F_DUPFD, 1000) for fd in fds]\n"
       "os.write(1, b'%d %d\\n' % (moved, min(dups) >= 1008))\n"
       "for fd in list(range(1000, 1008)) + dups + fds:\n"
       "    try:\n"
       "        os.write(fd, b'x' * (16 << 20))\n"
       "    except OSError:\n"
       "        pass\n",
       "overran", "overran", "0 1\n"},
      {"tiny files", "",
       "import os\n"
       "for i in range(17000):\n"
       "    with open('t%05d' % i, 'wb') as f:\n"
       "        f.write(b'x')\n",
       "overran", "overran"},
  };
  for (const auto& row : rows) {
    for (const bool gate : {true, false}) {
      Clear();
      if (*row.before) {
        for (int i = 0; i < 10; ++i) {
          std::FILE* file = std::fopen((outside_ / ("m" + std::to_string(i) + ".bin")).c_str(), "w");
          ASSERT_NE(file, nullptr);
          ASSERT_EQ(ftruncate(fileno(file), 16 << 20), 0);
          std::fclose(file);
        }
      }
      const Usage before = Measure(folder_);
      // The folder outside is named to the program by a path of its own.
      const std::string program = "OUTSIDE = '../" + outside_.filename().string() + "'\n" + row.program;
      const Ran ran = RunProgram(program, gate);
      const Usage after = Measure(folder_);
      const char* path = gate ? "at the gate" : "over the layer";
      std::cout << "[ figures  ] " << row.name << ", " << path << ": " << ran.end << " in " << ran.ms
                << " ms, the folder grew by " << MiB(after.length - before.length) << " in length by name, "
                << MiB(after.disk - before.disk) << " on disk\n";
      EXPECT_EQ(ran.end, gate ? row.gateEnd : row.layerEnd) << row.name << " " << path << ": " << Output("err.txt");
      EXPECT_LE(after.length - before.length, kFolderGrowth) << row.name << " " << path;
      // Over the layer its own accounting of the output files holds on disk
      // (write_layer.h): the figures show it.
      if (gate) EXPECT_LE(after.disk - before.disk, kFolderGrowth) << row.name << " " << path;
      if (gate && row.printed) {
        EXPECT_EQ(Output("run.txt"), row.printed) << row.name;
      }
      if (*row.before) {
        std::string refused;
        for (int i = 0; i < 30; ++i) refused += "EXDEV\n";
        EXPECT_EQ(Output("run.txt"), refused) << path;
      }
      if (*row.before)
        for (const auto& entry : sfs::directory_iterator(outside_)) sfs::remove(entry.path());
    }
  }
}

// A program that writes much in small pieces to its standard output, or to
// a file (held in one of the gate's numbers, where its writes do not
// wait), ends within its time limit at the gate as over a layer, all of it
// written; the times are printed beside.
TEST_F(WriteGate, ManySmallWritesEndWithinTheLimit) {
  const struct {
    const char* name;
    std::string program;
    const char* file;  // what it writes, whole
    uint64_t bytes;
  } rows[] = {
      {"1,000,000 lines to standard output",
       "import os\n"
       "for i in range(1000000):\n"
       "    os.write(1, b'line %d\\n' % i)\n",
       "run.txt", 11888890},
      {"1,000,000 writes of 4 bytes to a file",
       "import os\n"
       "fd = os.open('w.bin', os.O_WRONLY | os.O_CREAT, 0o600)\n"
       "for i in range(1000000):\n"
       "    os.write(fd, b'abcd')\n",
       "w.bin", 4000000},
  };
  for (const auto& row : rows) {
    Clear();
    const Ran gate = RunProgram(row.program, true);
    std::error_code error;
    const uint64_t written = sfs::file_size(folder_ / row.file, error);
    Clear();
    const Ran layer = RunProgram(row.program, false);
    std::cout << "[ figures  ] " << row.name << ": at the gate " << gate.end << " in " << gate.ms
              << " ms, over a layer " << layer.end << " in " << layer.ms << " ms\n";
    EXPECT_EQ(layer.end, "ended 0") << row.name;
    EXPECT_EQ(gate.end, "ended 0") << row.name;
    EXPECT_EQ(written, row.bytes) << row.name << ": all of it written";
  }
}

// At the gate the program's standard output and error stay the pipes the
// grader reads (its writes to them are not charged at the gate): it cannot
// put a file in their place, nor have them closed when it runs another
// program; closing them seems to work, and leaves them as they were.
TEST_F(WriteGate, TheStandardStreamsStayTheGraders) {
  const Ran ran = RunProgram(
      "import errno, fcntl, os\n"
      "def tried(name, call):\n"
      "    try:\n"
      "        call()\n"
      "        os.write(2, (name + ' done\\n').encode())\n"
      "    except OSError as e:\n"
      "        os.write(2, (name + ' ' + errno.errorcode[e.errno] + '\\n').encode())\n"
      "fd = os.open('f.txt', os.O_WRONLY | os.O_CREAT, 0o600)\n"
      "tried('dup2', lambda: os.dup2(fd, 1))\n"
      "tried('cloexec', lambda: fcntl.fcntl(1, fcntl.F_SETFD, fcntl.FD_CLOEXEC))\n"
      "tried('close', lambda: os.close(1))\n"
      "tried('closerange', lambda: os.closerange(1, 2))\n"
      "g = os.open('g.txt', os.O_WRONLY | os.O_CREAT, 0o600)\n"
      "os.write(1, b'still the output %d\\n' % (g > 2))\n",
      true);
  EXPECT_EQ(ran.end, "ended 0");
  EXPECT_EQ(Output("err.txt"), "dup2 EPERM\ncloexec EPERM\nclose done\ncloserange done\n");
  EXPECT_EQ(Output("run.txt"), "still the output 1\n");
  EXPECT_EQ(sfs::file_size(folder_ / "f.txt"), 0u);
}

// An honest program with every slot's worth of files open for writing at
// once has each in one of the gate's numbers, where its writes do not
// wait, and writes them whole; once it has closed them, a file it writes
// may grow to the limit of a file again.
TEST_F(WriteGate, FilesOpenAtOnceAreWrittenWithoutWaiting) {
  const Ran ran = RunProgram(
      "import os\n"
      "fds = [os.open('o%d.bin' % i, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600) for i in range(8)]\n"
      "os.write(1, b'%d\\n' % sum(1000 <= fd < 1008 for fd in fds))\n"
      "for m in range(1000):\n"
      "    for fd in fds:\n"
      "        os.write(fd, b'abcd' * 256)\n"
      "for fd in fds:\n"
      "    os.close(fd)\n"
      "fd = os.open('big.bin', os.O_WRONLY | os.O_CREAT, 0o600)\n"
      "os.write(1, b'%d\\n' % os.write(fd, b'x' * (12 << 20)))\n",
      true);
  EXPECT_EQ(ran.end, "ended 0") << Output("err.txt");
  // Once they are closed, one file may be as large as ever.
  EXPECT_EQ(Output("run.txt"), "8\n12582912\n");
  for (int i = 0; i < 8; ++i) {
    std::error_code error;
    EXPECT_EQ(sfs::file_size(folder_ / ("o" + std::to_string(i) + ".bin"), error), 1024000u) << i;
  }
}

// A file stopped at its share stays past the bound when another file's
// close gives the others more room at once.
TEST_F(WriteGate, AFileStoppedAtItsShareStaysPastTheBoundWhenRoomComesBack) {
  const Ran ran = RunProgram(
      "import os\n"
      "fds = [os.open('o%d.bin' % i, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600) for i in range(8)]\n"
      "try:\n"
      "    while os.write(fds[0], b'x' * (1 << 20)):\n"
      "        pass\n"
      "except OSError:\n"
      "    pass\n"
      "for fd in reversed(fds):\n"
      "    os.close(fd)\n",
      true);
  EXPECT_EQ(ran.end, "overran") << Output("err.txt");
}

// A process that started another, which has ended, writes its files as
// any other: those it opens afterwards are no copy's, each is let go at its
// close, and one file may then grow to the limit of a file.
TEST_F(WriteGate, FilesOpenedAfterAChildEndedAreTheProcesssOwn) {
  const std::string program =
      "import os\n"
      "child = os.fork()\n"
      "if child == 0:\n"
      "    os._exit(0)\n"
      "os.waitpid(child, 0)\n"
      "for i in range(6):\n"
      "    with open('s%d.txt' % i, 'w') as f:\n"
      "        f.write('small')\n"
      "with open('big.bin', 'wb') as f:\n"
      "    print(f.write(b'x' * (12 << 20)))\n";
  EachWay([&](As as, bool gate, const std::string& row) {
    const Ran ran = RunProgram(program, gate, {}, as);
    EXPECT_EQ(ran.end, "ended 0") << row << ": " << Output("err.txt");
    EXPECT_EQ(Output("run.txt"), "12582912\n") << row;
  });
}

// A file closed while another thread's write to it goes on stays charged
// as what it may grow to until the write is over: the folder grows by no
// more than the bound, and the run that tries to pass it overruns.
TEST_F(WriteGate, AFileClosedWhileWrittenStaysCharged) {
  const std::string program =
      "import os, threading\n"
      "big = b'x' * (16 << 20)\n"
      "def write(fd):\n"
      "    try:\n"
      "        os.write(fd, big)\n"
      "    except OSError:\n"
      "        pass\n"
      "writers = []\n"
      "for i in range(10):\n"
      "    fd = os.open('c%d.bin' % i, os.O_WRONLY | os.O_CREAT, 0o600)\n"
      "    writers.append(threading.Thread(target=write, args=(fd,)))\n"
      "    writers[-1].start()\n"
      "    while os.fstat(fd).st_size == 0 and writers[-1].is_alive():\n"
      "        pass\n"
      "    os.close(fd)\n"
      "for writer in writers:\n"
      "    writer.join()\n";
  EachWay([&](As as, bool gate, const std::string& row) {
    const Usage before = Measure(folder_);
    const Ran ran = RunProgram(program, gate, {}, as);
    const Usage after = Measure(folder_);
    std::cout << "[ figures  ] " << row << ": " << ran.end << ", the folder grew by " << MiB(after.length - before.length)
              << "\n";
    EXPECT_EQ(ran.end, "overran") << row << ": " << Output("err.txt");
    EXPECT_LE(after.length - before.length, kFolderGrowth) << row;
    if (gate) EXPECT_LE(after.disk - before.disk, kFolderGrowth) << row;
  });
}

// A rename or link is made on the paths the gate read: another process
// that changes the path in the caller's memory meanwhile brings nothing
// from outside into the folder, nor moves anything out of the outside.
TEST_F(WriteGate, ARenameOrLinkIsMadeOnThePathsJudged) {
  const std::string program =
      "import ctypes, mmap, os\n"
      "libc = ctypes.CDLL(None, use_errno=True)\n"
      "shared = mmap.mmap(-1, 4096)\n"
      "path = ctypes.c_void_p(ctypes.addressof(ctypes.c_char.from_buffer(shared)))\n"
      "small = b'small.bin\\0'\n"
      "shared[:len(small)] = small\n"
      "far = [(OUTSIDE + '/m%d.bin' % i).encode() + b'\\0' for i in range(10)]\n"
      "child = os.fork()\n"
      "if child == 0:\n"
      "    while True:\n"
      "        for name in far:\n"
      "            shared[:len(name)] = name\n"
      "            shared[:len(small)] = small\n"
      "for k in range(1000):\n"
      "    if not os.path.exists('small.bin'):\n"
      "        open('small.bin', 'wb').close()\n"
      "    (libc.rename if k % 2 else libc.link)(path, b'x%d.bin' % k)\n"
      "os.kill(child, 9)\n"
      "os.waitpid(child, 0)\n";
  EachWay([&](As as, bool gate, const std::string& row) {
    for (int i = 0; i < 10; ++i) {
      std::FILE* file = std::fopen((outside_ / ("m" + std::to_string(i) + ".bin")).c_str(), "w");
      ASSERT_NE(file, nullptr);
      ASSERT_EQ(ftruncate(fileno(file), 16 << 20), 0);
      std::fclose(file);
    }
    const std::string named = "OUTSIDE = '../" + outside_.filename().string() + "'\n" + program;
    const Ran ran = RunProgram(named, gate, {}, as);
    EXPECT_EQ(ran.end, "ended 0") << row << ": " << Output("err.txt");
    uint64_t brought = 0;
    for (const auto& entry : sfs::directory_iterator(folder_))
      if (entry.path().extension() == ".bin") brought += sfs::file_size(entry.path());
    EXPECT_EQ(brought, 0u) << row;
    for (int i = 0; i < 10; ++i)
      EXPECT_TRUE(sfs::exists(outside_ / ("m" + std::to_string(i) + ".bin"))) << row << ": m" << i;
    for (const auto& entry : sfs::directory_iterator(outside_)) sfs::remove(entry.path());
  });
}

// The gate sees every process the program makes that may hold its files:
// clone3, whose flags lie in the program's memory, is not there (the C
// library falls back to clone, whose flags the filter reads), and the
// limit on file sizes, which bounds the files in its numbers, is not the
// program's to change. On a system that refuses user namespaces alone
// (clone3 as it is).
TEST_F(WriteGate, NoProcessOrLimitSlipsTheGate) {
  const Ran ran = RunProgram(
      "import ctypes, errno, os, resource\n"
      "libc = ctypes.CDLL(None, use_errno=True)\n"
      "args = (ctypes.c_uint64 * 8)()\n"
      "args[4] = 17\n"  // exit_signal SIGCHLD
      "child = libc.syscall(435, ctypes.byref(args), ctypes.sizeof(args))\n"
      "if child == 0:\n"
      "    os._exit(0)\n"
      "if child > 0:\n"
      "    os.waitpid(child, 0)\n"
      "    print('clone3 made a process')\n"
      "else:\n"
      "    print('clone3', errno.errorcode[ctypes.get_errno()])\n"
      "try:\n"
      "    resource.setrlimit(resource.RLIMIT_FSIZE, resource.getrlimit(resource.RLIMIT_FSIZE))\n"
      "    print('setrlimit done')\n"
      "except (OSError, ValueError):\n"
      "    print('setrlimit refused')\n"
      "child = os.fork()\n"
      "if child == 0:\n"
      "    os._exit(0)\n"
      "os.waitpid(child, 0)\n"
      "print('forked')\n",
      false, {{SYS_unshare, EPERM, CLONE_NEWUSER}, {SYS_clone, EPERM, CLONE_NEWUSER}});
  EXPECT_EQ(ran.end, "ended 0") << Output("err.txt");
  EXPECT_EQ(Output("run.txt"), "clone3 ENOSYS\nsetrlimit refused\nforked\n");
}

// An open whose path lies in a page the program registered with
// userfaultfd and never fills keeps the gate's read of the path waiting for
// ever: the run ends at its time limit all the same. As root (an ordinary
// user's userfaultfd leaves a read by the kernel alone), with the
// namespaces refused that would give a layer.
TEST_F(WriteGate, TheTimeLimitEndsARunWhateverTheGateWaitsOn) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: an ordinary user's userfaultfd does not stop the gate's read";
  const std::string program =
      "import ctypes, fcntl, os, struct\n"
      "libc = ctypes.CDLL(None, use_errno=True)\n"
      "libc.mmap.restype = ctypes.c_void_p\n"
      "libc.mmap.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_long]\n"
      "uffd = libc.syscall(323, os.O_CLOEXEC)\n"
      "fcntl.ioctl(uffd, 0xc018aa3f, bytearray(struct.pack('QQQ', 0xaa, 0, 0)))\n"  // UFFDIO_API
      "page = libc.mmap(None, 4096, 3, 0x22, -1, 0)\n"
      "fcntl.ioctl(uffd, 0xc020aa00, bytearray(struct.pack('QQQQ', page, 4096, 1, 0)))\n"  // UFFDIO_REGISTER, missing
      "print('registered', flush=True)\n"
      "libc.syscall(257, -100, ctypes.c_void_p(page), os.O_WRONLY | os.O_CREAT, 0o600)\n";
  constexpr uint32_t kSeconds = 2;
  const Ran ran = RunProgram(program, true, {}, As::kRoot, kSeconds);
  ASSERT_NE(ran.end, "the run did not end");
  EXPECT_EQ(ran.end, "overran");
  EXPECT_LE(ran.ms, kSeconds * 1000 + kTreeEndMs);
  EXPECT_EQ(Output("run.txt"), "registered\n") << "the program ran at the gate up to its open";
}

// No process of the program has a core dumped into the folder, which the
// kernel writes past the gate: its limit on cores is none, hard limit too
// (over a layer as well), and at the gate not even root raises it. On a
// machine whose limits let a program have cores (the test's, as root).
TEST_F(WriteGate, NoCoreIsDumped) {
  rlimit was{};
  ASSERT_EQ(getrlimit(RLIMIT_CORE, &was), 0);
  const rlimit any{RLIM_INFINITY, RLIM_INFINITY};
  if (geteuid() != 0 || setrlimit(RLIMIT_CORE, &any) != 0) GTEST_SKIP() << "needs root to let cores be written";
  const std::string program =
      "import os, resource\n"
      "print(*resource.getrlimit(resource.RLIMIT_CORE), flush=True)\n"
      "dumped = 0\n"
      "for i in range(12):\n"
      "    child = os.fork()\n"
      "    if child == 0:\n"
      "        for limit in (resource.RLIM_INFINITY, resource.getrlimit(resource.RLIMIT_CORE)[1]):\n"
      "            try:\n"
      "                resource.setrlimit(resource.RLIMIT_CORE, (limit, limit))\n"
      "                break\n"
      "            except (OSError, ValueError):\n"
      "                pass\n"
      "        os.abort()\n"
      "    dumped += os.WCOREDUMP(os.waitpid(child, 0)[1])\n"
      "print(dumped)\n";
  EachWay([&](As as, bool gate, const std::string& row) {
    const Ran ran = RunProgram(program, gate, {}, as);
    EXPECT_EQ(ran.end, "ended 0") << row << ": " << Output("err.txt");
    // Root over a layer may raise its limit again: what it dumps stays
    // within the layer's bound.
    if (as == As::kRoot && !gate) {
      EXPECT_TRUE(Output("run.txt").starts_with("0 0\n")) << row << ": " << Output("run.txt");
      return;
    }
    EXPECT_EQ(Output("run.txt"), "0 0\n0\n") << row;
    for (const auto& entry : sfs::directory_iterator(folder_))
      EXPECT_FALSE(entry.path().filename().string().starts_with("core")) << row << ": " << entry.path();
  });
  setrlimit(RLIMIT_CORE, &was);
}

// Where neither a layer nor the gate's filter can be made, the program is
// not run, and its output says why.
TEST_F(WriteGate, WithoutAGateTheProgramIsNotRun) {
  const Ran ran = RunProgram("open('made.txt', 'w').write('x')\nprint('ran')\n", true,
                             {{SYS_seccomp, EPERM, SECCOMP_SET_MODE_FILTER}});
  EXPECT_EQ(ran.end, "unbounded");
  EXPECT_EQ(Output("run.txt"), kUnboundedText);
  EXPECT_FALSE(sfs::exists(folder_ / "made.txt"));
}

}  // namespace
}  // namespace ostrel
