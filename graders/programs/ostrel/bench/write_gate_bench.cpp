// Benchmark (not a test): how long honest programs take at the write gate
// (write_watch.h: user namespaces refused, so no write layer) against over
// the write layer, in the same run, as the ordinary user "nobody": files
// held open for writing at once (1, 4 and 8, each written in turn with
// 100,000 four-byte writes, Java's RandomAccessFile.writeInt and Python's
// os.write), one 16 KiB file saved 10,000 times, and four files opened for
// appending a line each and closed again, round after round (Java's
// FileWriter). Each row runs at the
// gate, over the layer and, for what the disk itself costs (the layer is a
// tmpfs), unbounded in the folder, in turn; the median of its runs given.
// Run as root. Usage: ostrel_write_gate_bench [runs per row, default 3]
// [only the rows whose name has this text].
#include <sys/syscall.h>
#include <unistd.h>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "graders/programs/ostrel/java_process.h"
#include "platform/fs/fs.h"
#include "tests/testkit/ordinary_user.h"
#include "tests/testkit/refused_calls.h"
#include "tests/testkit/temp_root.h"

namespace {

namespace sfs = std::filesystem;

constexpr const char* kFolder = "D:\\BENCH\\WORK\\";
constexpr uint32_t kSeconds = 300;  // far past any row: the times are what counts

const char* const kJava =
    "import java.io.*;\n"
    "public class Bench {\n"
    "  public static void main(String[] a) throws Exception {\n"
    "    if (a[0].equals(\"open\")) {\n"
    "      int n = Integer.parseInt(a[1]);\n"
    "      RandomAccessFile[] f = new RandomAccessFile[n];\n"
    "      for (int i = 0; i < n; ++i) f[i] = new RandomAccessFile(\"f\" + i + \".bin\", \"rw\");\n"
    "      for (int i = 0; i < n; ++i) for (int k = 0; k < 100000; ++k) f[i].writeInt(k);\n"
    "      for (RandomAccessFile r : f) r.close();\n"
    "    } else if (a[0].equals(\"rounds\")) {\n"
    "      int n = Integer.parseInt(a[1]);\n"
    "      for (int r = 0; r < n; ++r) {\n"
    "        FileWriter[] w = new FileWriter[4];\n"
    "        for (int i = 0; i < 4; ++i) w[i] = new FileWriter(\"r\" + i + \".txt\", true);\n"
    "        for (int i = 0; i < 4; ++i) w[i].write(\"round \" + r + \"\\n\");\n"
    "        for (FileWriter f : w) f.close();\n"
    "      }\n"
    "    } else {\n"
    "      byte[] data = new byte[16384];\n"
    "      for (int k = 0; k < 10000; ++k) try (FileOutputStream o = new FileOutputStream(\"save.bin\")) { o.write(data); }\n"
    "    }\n"
    "  }\n"
    "}\n";

std::string PythonOpen(int files) {
  return "import os\n"
         "fds = [os.open('f%d.bin' % i, os.O_RDWR | os.O_CREAT, 0o600) for i in range(" +
         std::to_string(files) +
         ")]\n"
         "for fd in fds:\n"
         "    for k in range(100000):\n"
         "        os.write(fd, k.to_bytes(4, 'big'))\n"
         "for fd in fds:\n"
         "    os.close(fd)\n";
}

const char* const kPythonSaves =
    "data = bytes(16384)\n"
    "for k in range(10000):\n"
    "    with open('save.bin', 'wb') as f:\n"
    "        f.write(data)\n";

struct Row {
  std::string name;
  std::vector<std::string> argv;
};

enum class Way { kGate, kLayer, kPlain };

// One run in a child as "nobody": its end and the milliseconds it took,
// "end|ms".
std::string RunOnce(const sfs::path& folder, const std::vector<std::string>& argv, Way way) {
  const bool gate = way == Way::kGate;
  for (const auto& entry : sfs::directory_iterator(folder)) sfs::remove_all(entry.path());
  return velmora::test::AsOrdinaryUser(folder.parent_path(), [&]() -> std::string {
    // A system that forbids user namespaces, clone3 as it is.
    if (gate && !velmora::test::RefuseCalls({{SYS_unshare, EPERM, CLONE_NEWUSER}, {SYS_clone, EPERM, CLONE_NEWUSER}}))
      return "no filter|0";
    platform::process::StartOptions options = ostrel::Confined(kFolder);
    options.stdoutPath = std::string(kFolder) + "run.txt";
    options.stderrPath = std::string(kFolder) + "err.txt";
    if (way == Way::kPlain) options.writeLayerBytes = 0, options.writeGate = false;
    const auto started = std::chrono::steady_clock::now();
    int code = -1;
    const ostrel::RunEnd end = ostrel::RunToEnd(argv, options, kSeconds, &code);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    const std::string how = end == ostrel::RunEnd::kEnded ? "ended " + std::to_string(code) : "not ended";
    return how + "|" + std::to_string(ms);
  });
}

long Median(std::vector<long> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (geteuid() != 0) {
    std::fprintf(stderr, "run as root: the programs run as nobody\n");
    return 2;
  }
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const char* only = argc > 2 ? argv[2] : nullptr;
  velmora::test::TempRoot root;
  const sfs::path folder = *platform::fs::ToNative(kFolder);
  sfs::create_directories(folder);
  // Java's classes compiled once, outside the folder, readable by nobody.
  const sfs::path classes = root.root() / "classes";
  sfs::create_directories(classes);
  velmora::test::WriteFile(classes / "Bench.java", kJava);
  if (velmora::test::Run({"javac", "-d", classes.string(), (classes / "Bench.java").string()}) != 0) {
    std::fprintf(stderr, "javac failed\n");
    return 1;
  }
  for (sfs::path up = classes; up != up.parent_path(); up = up.parent_path())
    sfs::permissions(up, sfs::perms::others_exec | sfs::perms::others_read, sfs::perm_options::add);
  sfs::permissions(classes / "Bench.class", sfs::perms::others_read, sfs::perm_options::add);
  std::vector<std::string> java = {"java"};
  for (const std::string& o : ostrel::JvmOptions(false)) java.push_back(o);
  java.push_back("-cp");
  java.push_back(classes.string());
  java.push_back("Bench");
  const auto withArgs = [](std::vector<std::string> v, std::initializer_list<const char*> more) {
    for (const char* m : more) v.push_back(m);
    return v;
  };
  const std::string python = velmora::test::Python();
  const std::vector<Row> rows = {
      {"Java, 1 file open, writeInt x100,000", withArgs(java, {"open", "1"})},
      {"Java, 4 files open, writeInt x100,000 each", withArgs(java, {"open", "4"})},
      {"Java, 8 files open, writeInt x100,000 each", withArgs(java, {"open", "8"})},
      {"Java, 10,000 saves of a 16 KiB file", withArgs(java, {"saves"})},
      {"Java, 4 files opened to append a line, 500 rounds", withArgs(java, {"rounds", "500"})},
      {"Java, 4 files opened to append a line, 1,000 rounds", withArgs(java, {"rounds", "1000"})},
      {"Python, 1 file open, 100,000 writes of 4 bytes", {python, "-c", PythonOpen(1)}},
      {"Python, 4 files open, 100,000 writes of 4 bytes each", {python, "-c", PythonOpen(4)}},
      {"Python, 8 files open, 100,000 writes of 4 bytes each", {python, "-c", PythonOpen(8)}},
      {"Python, 10,000 saves of a 16 KiB file", {python, "-c", kPythonSaves}},
  };
  std::printf("%-55s %9s %9s %9s %11s %11s\n", "row (median of runs)", "gate ms", "layer ms", "plain ms",
              "gate/layer", "gate/plain");
  for (const Row& row : rows) {
    if (only && row.name.find(only) == std::string::npos) continue;
    std::vector<long> times[3];
    std::string ends;
    for (int i = 0; i < runs; ++i) {
      for (const Way way : {Way::kGate, Way::kLayer, Way::kPlain}) {
        const std::string result = RunOnce(folder, row.argv, way);
        const size_t bar = result.find('|');
        const std::string end = result.substr(0, bar);
        const char* names[] = {" gate: ", " layer: ", " plain: "};
        if (end != "ended 0") ends += names[static_cast<int>(way)] + end;
        times[static_cast<int>(way)].push_back(bar == std::string::npos ? 0 : std::atol(result.c_str() + bar + 1));
      }
    }
    const long g = Median(times[0]), l = Median(times[1]), p = Median(times[2]);
    std::printf("%-55s %9ld %9ld %9ld %11.2f %11.2f%s\n", row.name.c_str(), g, l, p,
                l > 0 ? static_cast<double>(g) / l : 0.0, p > 0 ? static_cast<double>(g) / p : 0.0, ends.c_str());
    std::fflush(stdout);
  }
  return 0;
}
