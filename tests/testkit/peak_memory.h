// Peak memory of a piece of work, for benchmark programs: the work runs in
// a forked child, which reports how far it raised the child's peak resident
// size (VmHWM, which unlike ru_maxrss starts afresh in the child's own
// measurement) and how long it took.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

namespace velmora::test {

// The peak resident size of this process (KB), -1 when unknown.
inline long PeakKb() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  long kb = -1;
  char line[256];
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmHWM: %ld", &kb) == 1) break;
  std::fclose(f);
  return kb;
}

// The rise of the peak resident size (KB) while work runs in a child, and
// the seconds it took; -1 when the child or the work fails.
inline long PeakRise(const std::function<bool()>& work, double* seconds) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const long before = PeakKb();
    const auto start = std::chrono::steady_clock::now();
    const bool ok = work();
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long rise = ok ? PeakKb() - before : -1;
    const std::string line = std::to_string(rise) + " " + std::to_string(took);
    (void)!write(fds[1], line.data(), line.size());
    _exit(0);
  }
  close(fds[1]);
  char buffer[64] = {};
  const ssize_t n = pid < 0 ? -1 : read(fds[0], buffer, sizeof buffer - 1);
  close(fds[0]);
  int status = 0;
  if (pid > 0) waitpid(pid, &status, 0);
  if (n <= 0) return -1;
  long rise = -1;
  std::sscanf(buffer, "%ld %lf", &rise, seconds);
  return rise;
}

}  // namespace velmora::test
