#include "graders/programs/ostrel/write_watch.h"

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "platform/process/process.h"

namespace ostrel {
namespace {

// One whole measure (and a fresh list of the tree) every so many looks; the
// caller looks every few milliseconds.
constexpr uint32_t kLooksPerMeasure = 20;
// A folder may be unreadable for a moment while a program changes its
// rights in two steps (File.setReadable, then setExecutable, each from the
// rights it read before) and the measure gives them back in between; so
// many whole measures in a row that cannot read it are an overrun.
constexpr uint32_t kUnreadableMeasures = 5;
// The tree runs at the lowest priority (nice 19), so that on a busy machine
// the watch still looks as often as it means to while the tree writes.
constexpr int kLowestPriority = 19;

struct Counters {
  uint64_t written = 0;  // bytes passed to write calls
  uint64_t dirtied = 0;  // bytes of file pages made dirty, also through mappings
};

uint64_t Field(const std::string& text, const char* name) {
  const size_t at = text.find(name);
  return at == std::string::npos ? 0 : strtoull(text.c_str() + at + strlen(name), nullptr, 10);
}

// The process's write counters from /proc/<pid>/io; zero when it is gone.
Counters Read(pid_t pid) {
  const std::string text = platform::process::ProcFileText(pid, "io");
  return {Field(text, "wchar:"), Field(text, "write_bytes:")};
}

// Calls visit(thread id) for every thread of the process.
template <typename Visit>
void ForEachThread(pid_t pid, Visit visit) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    const int tid = atoi(entry->d_name);
    if (tid > 0) visit(static_cast<pid_t>(tid));
  }
  closedir(dir);
}

uint64_t Since(uint64_t now, uint64_t then) { return now > then ? now - then : 0; }

}  // namespace

WriteWatch::WriteWatch(std::filesystem::path folder, uint64_t growth) : m_Folder(std::move(folder)) {
  m_Before = MeasureFolder(m_Folder, {});
  m_Bound = m_Before.bytes + growth;
  m_Measured = m_Before.bytes;
}

WriteWatch::~WriteWatch() {
  for (const Writer& w : m_Writers)
    if (w.pidfd >= 0) close(w.pidfd);
}

void WriteWatch::List(pid_t keeper) {
  std::vector<Writer> listed;
  for (pid_t pid : platform::process::Descendants(keeper)) {
    auto known = std::find_if(m_Writers.begin(), m_Writers.end(), [&](const Writer& w) { return w.pid == pid; });
    if (known != m_Writers.end()) {
      listed.push_back(*known);
      known->pidfd = -1;  // moved
      continue;
    }
    // The pidfd signals this very process later, never another that got
    // its number.
    listed.push_back({pid, static_cast<int>(syscall(SYS_pidfd_open, pid, 0)), 0});
  }
  for (const Writer& w : m_Writers)
    if (w.pidfd >= 0) close(w.pidfd);
  m_Writers = std::move(listed);
  // Threads started later inherit the priority.
  for (const Writer& w : m_Writers)
    ForEachThread(w.pid, [](pid_t tid) { setpriority(PRIO_PROCESS, static_cast<id_t>(tid), kLowestPriority); });
}

bool WriteWatch::MeasureWhole() {
  std::vector<pid_t> pids;
  std::vector<uint64_t> written;
  for (const Writer& w : m_Writers) {
    // Read before the walk: what is written meanwhile counts twice, never
    // not at all.
    const Counters c = Read(w.pid);
    written.push_back(std::max(c.written, c.dirtied));
    pids.push_back(w.pid);
  }
  const FolderUsage now = MeasureFolder(m_Folder, pids);
  m_Unreadable = now.complete || !m_Before.complete ? 0 : m_Unreadable + 1;
  if (m_Unreadable == 0) {
    // The new starting point of the estimates; a measure that missed a
    // folder is not one.
    m_Measured = now.bytes;
    for (size_t i = 0; i < m_Writers.size(); ++i) m_Writers[i].written = written[i];
  }
  return now.bytes <= m_Bound && m_Unreadable < kUnreadableMeasures;
}

bool WriteWatch::Within(pid_t keeper) {
  if (m_Looks++ % kLooksPerMeasure == 0) {
    List(keeper);
    if (!MeasureWhole()) {
      Halt();
      return false;
    }
    return true;
  }
  uint64_t estimate = m_Measured;
  for (const Writer& w : m_Writers) {
    const Counters c = Read(w.pid);
    estimate += Since(std::max(c.written, c.dirtied), w.written);
  }
  if (estimate <= m_Bound) return true;
  // Halted while it is measured whole: it may only have rewritten its files.
  Halt();
  if (!MeasureWhole()) return false;
  Signal(SIGCONT);
  return true;
}

void WriteWatch::Halt() {
  // A stop signal sent to the process wakes one thread, which then stops
  // the others: on a busy machine the writing threads go on for
  // milliseconds. Sent to each thread, it stops every one as soon as its
  // write in progress returns. To the process too, for threads started
  // meanwhile.
  for (const Writer& w : m_Writers) {
    if (w.pidfd < 0) continue;
    ForEachThread(w.pid, [&](pid_t tid) { syscall(SYS_tgkill, w.pid, tid, SIGSTOP); });
  }
  Signal(SIGSTOP);
}

void WriteWatch::Signal(int signal) {
  for (const Writer& w : m_Writers)
    if (w.pidfd >= 0) syscall(SYS_pidfd_send_signal, w.pidfd, signal, nullptr, 0);
}

bool WriteWatch::EndedWithin() {
  for (const Writer& w : m_Writers)
    if (w.pidfd >= 0) close(w.pidfd);
  m_Writers.clear();
  return MeasureWhole();
}

}  // namespace ostrel
