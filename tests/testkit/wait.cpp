/*
 * Bounds a test's waiting by real time, measured on the steady clock so that changes of the system
 * time do not matter. WaitFor is the polling core, and SettledClock spends its budget through it
 * before passing each pause on to the fake clock. EndsWithin instead waits on a future, because
 * the work it watches may never return.
 */
#include "tests/testkit/wait.h"

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace velmora::test {

bool WaitFor(const std::function<bool()>& ready, uint32_t boundMs, std::chrono::microseconds poll) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  for (;;) {
    // Asked before the deadline is looked at, so a bound of 0 still gets one check and the last
    // sleep is followed by another.
    if (ready()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(poll);
  }
}

std::vector<pid_t> RunningChildren() {
  std::vector<pid_t> children;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return children;
  const pid_t self = getpid();
  while (const dirent* entry = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    // "pid (comm) state ppid ...": the name may hold blanks and brackets.
    std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
    std::string line;
    // A process may end between the listing and this read; it is then skipped.
    if (!std::getline(stat, line)) continue;
    // The last bracket ends the name: in "412 (a) b) S 400" the rest is " S 400", so state S and
    // parent 400.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    long parent = 0;
    std::istringstream rest(line.substr(close + 1));
    if (!(rest >> state >> parent)) continue;
    if (parent == self && state != 'Z' && state != 'X') children.push_back(static_cast<pid_t>(pid));
  }
  closedir(proc);
  return children;
}

SettledClock::SettledClock(std::function<bool()> settled, uint32_t budgetMs)
    : settled_(std::move(settled)), budgetMs_(budgetMs) {}

void SettledClock::Sleep(uint32_t ms) {
  if (budgetMs_ > 0) {
    const auto start = std::chrono::steady_clock::now();
    WaitFor(settled_, budgetMs_);
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // With 60000 left and 250 ms spent, 59750 remain. The min keeps the unsigned budget from
    // wrapping below 0.
    budgetMs_ -= static_cast<uint32_t>(std::min<int64_t>(spent.count(), budgetMs_));
  }
  FakeClock::Sleep(ms);
}

void EndsWithin(const char* what, const std::function<void()>& work, uint32_t boundMs) {
  auto state = std::make_shared<std::promise<void>>();
  std::future<void> ended = state->get_future();
  // Detached, so the thread may outlive this call: it holds its own copies of work and the
  // promise.
  std::thread([state, work] {
    work();
    state->set_value();
  }).detach();
  if (ended.wait_for(std::chrono::milliseconds(boundMs)) == std::future_status::ready) return;
  std::fprintf(stderr, "FAILED: %s did not end within %u ms\n", what, boundMs);
  std::fflush(nullptr);
  std::_Exit(1);
}

}  // namespace velmora::test
