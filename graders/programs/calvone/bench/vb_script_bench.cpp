// Benchmark (not a test): the script interpreter on exam exercises (time to
// finish), on hostile scripts (time to stop at the limit, and by how much it
// is passed) and on scripts that fill memory (peak resident memory the run
// adds, against the budget; each in a fresh process of this program, so
// that memory freed earlier does not hide it). Usage:
// calvone_vb_script_bench [limit seconds for the hostile scripts, default
// the interpreter's own].
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "graders/programs/calvone/vb_script.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Script {
  const char* what;
  std::string code;
};

// Reads one figure of this process from Linux's status file. The field must include its colon;
// stol skips the blanks after it and stops before the unit. -1 means that no line starts with the
// field.
long StatusKBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
  }
  return -1;
}

// The outcome of one script. addedKBytes is the peak resident size during the run less the
// resident size just before it, so memory the process already held is not counted.
struct Run {
  bool ran;
  int number;
  double ms;
  long addedKBytes;
  std::string output;
};

Run RunOne(const std::string& code, std::chrono::milliseconds limit) {
  // Writing 5 resets the peak that VmHWM reports to the current resident size. The temporary
  // stream closes at the end of the statement, so the reset is done before the next line measures.
  std::ofstream("/proc/self/clear_refs") << "5";  // the peak from here on
  const long before = StatusKBytes("VmRSS:");
  calvone::VBScriptObject host;
  std::string errorLine;
  int number = 0;
  const Clock::time_point start = Clock::now();
  const bool ran = calvone::RunVbScript(code, host, errorLine, limit, &number);
  // The clock is read before the status file, which keeps that reading out of the measured time.
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  return {ran, number, ms, StatusKBytes("VmHWM:") - before, host.m_Output};
}

std::string Repeat(const std::string& item, int times, const char* between) {
  std::string out;
  for (int i = 0; i < times; ++i) out += (i ? between : "") + item;
  return out;
}

std::vector<Script> MemoryScripts() {
  std::string sums;
  // Each line is 403 bytes long (4 for "x = ", 397 for a hundred ones and their signs, 2 for CR
  // LF), so 2500 of them come to about 1 MB.
  for (int i = 0; i < 2500; ++i) sums += "x = " + Repeat("1", 100, " + ") + "\r\n";
  std::string names;
  for (int i = 0; i < 8000; ++i) names += (i ? ", v" : "v") + std::to_string(i);
  // Each script loads memory in another way. The first asks for 601 texts of 4 MiB, about 2.3 GiB
  // if each is a copy; 4194303 commas split into 4194304 parts; F(140) makes 141 nested calls with
  // 8000 locals each, over a million variables.
  return {
      {"600 texts of 4 MiB in an array",
       "s = String(4194304, \"x\")\r\nReDim a(600)\r\nFor i = 0 To 600\r\n  a(i) = s & \"\"\r\nNext"},
      {"a million small texts", "ReDim a(1000000)\r\nFor i = 0 To 1000000\r\n  a(i) = \"x\" & i\r\nNext"},
      {"Split of 4 million parts", "s = String(4194303, \",\")\r\na = Split(s, \",\")"},
      {"8000 locals, 140 calls deep",
       "Function F(n)\r\n  Dim " + names + "\r\n  If n > 0 Then F = F(n - 1)\r\nEnd Function\r\nx = F(140)"},
      {"1 MB of code", sums},
  };
}

}  // namespace

int main(int argc, char** argv) {
  // The mode in which the program starts itself: it runs the one memory script with the given
  // index, prints its line and ends.
  if (argc > 2 && std::strcmp(argv[1], "--memory") == 0) {
    const Script s = MemoryScripts().at(std::stoul(argv[2]));
    const Run r = RunOne(s.code, calvone::kRunTime);
    std::printf("  %-32s error %d after %6.0f ms, peak added %6ld KiB\n", s.what, r.number, r.ms, r.addedKBytes);
    return 0;
  }
  const std::chrono::milliseconds limit =
      argc > 1 ? std::chrono::milliseconds(std::atol(argv[1]) * 1000) : std::chrono::milliseconds(calvone::kRunTime);

  std::printf("memory (budget %zu MiB)\n", calvone::kMaxScriptBytes >> 20);
  // The children print to the same output. Unflushed, this heading could come out after their
  // lines when the output is a file or pipe.
  std::fflush(stdout);
  for (size_t i = 0; i < MemoryScripts().size(); ++i) {
    const pid_t pid = fork();
    if (pid == 0) {
      // Starting the program afresh, instead of going on in the forked copy, gives the script a
      // process without the parent's heap. The index picks the same script because MemoryScripts
      // builds the same list each time.
      execl("/proc/self/exe", argv[0], "--memory", std::to_string(i).c_str(), static_cast<char*>(nullptr));
      // Reached only when execl fails. _exit leaves out the exit handlers and stream buffers that
      // fork copied from the parent.
      _exit(127);
    }
    int status = 0;
    // Waiting here runs the scripts one at a time, so they don't compete for memory and their
    // lines stay in order.
    waitpid(pid, &status, 0);
  }

  const Script exercises[] = {
      {"perfect numbers below 1000",
       "For n = 2 To 999\r\n  s = 0\r\n  For d = 1 To n - 1\r\n    If n Mod d = 0 Then s = s + d\r\n  Next\r\n"
       "  If s = n Then MyObject.PRINT n\r\nNext"},
      {"primes below 20000",
       "c = 0\r\nFor n = 2 To 19999\r\n  p = True\r\n  d = 2\r\n  Do While d * d <= n\r\n"
       "    If n Mod d = 0 Then\r\n      p = False\r\n      Exit Do\r\n    End If\r\n    d = d + 1\r\n  Loop\r\n"
       "  If p Then c = c + 1\r\nNext\r\nMyObject.PRINT c"},
      {"600,000 rounds of For",
       "c = 0\r\ns = 0\r\nFor i = 1 To 600000\r\n  c = c + 1\r\n  s = s + i Mod 7\r\nNext\r\nMyObject.PRINT c\r\n"
       "MyObject.PRINT s"},
  };
  std::printf("exam exercises (limit %lld s)\n", static_cast<long long>(calvone::kRunTime.count()));
  for (const Script& s : exercises) {
    // The exercises run under the interpreter's own limit; the command line changes only the limit
    // of the hostile scripts.
    const Run r = RunOne(s.code, calvone::kRunTime);
    std::string out = r.output;
    for (size_t p; (p = out.find("\r\n")) != std::string::npos;) out.replace(p, 2, " ");
    std::printf("  %-32s %8.0f ms  %s  output: %s\n", s.what, r.ms, r.ran ? "finished" : "STOPPED", out.c_str());
  }

  const std::string big = "s = String(4194304, \"x\")\r\n";
  // The InStr script does its work in a single call: a plain search would compare about 2 million
  // characters at each of 2 million starts before meeting the "y". It shows whether the limit also
  // holds inside one built-in function, not just between statements.
  const Script hostile[] = {
      {"Replace on 4 MiB in a loop", big + "For i = 1 To 1000000\r\n  t = Replace(s, \"x\", \"y\")\r\nNext"},
      {"one InStr of 2 MiB in 4 MiB", big + "t = String(2097152, \"x\") & \"y\"\r\nn = InStr(s, t)"},
      {"Split of 100,000 parts in a loop",
       "s = String(100000, \",\")\r\nFor i = 1 To 1000000\r\n  a = Split(s, \",\")\r\nNext"},
      {"copies of 4 MiB in a loop", big + "For i = 1 To 1000000\r\n  t = s & \"\"\r\nNext"},
      {"an endless loop", "Do\r\n  x = x + 1\r\nLoop"},
  };
  std::printf("hostile scripts (limit %.1f s)\n", static_cast<double>(limit.count()) / 1000.0);
  for (const Script& s : hostile) {
    // A script that ends for another reason, such as the memory budget, is marked in the output,
    // since its time then says nothing about how promptly the limit acts.
    const Run r = RunOne(s.code, limit);
    std::printf("  %-32s stopped after %8.0f ms (%+.0f ms past the limit)%s\n", s.what, r.ms,
                r.ms - static_cast<double>(limit.count()),
                r.number == calvone::kTimeLimitNumber ? "" : "  NOT BY THE TIME LIMIT");
  }
  return 0;
}
