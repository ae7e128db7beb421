#include "graders/programs/ostrel/write_watch.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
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
// How long a halted tree may take to stop: a thread in a write to a slow
// disk stops when it returns. A tree not stopped by then counts as past the
// bound (nothing it wrote is let go unmeasured).
constexpr auto kHaltTime = std::chrono::seconds(5);
// The most iovecs a vectored write takes (IOV_MAX).
constexpr uint64_t kMostVectors = 1024;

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

// The thread's state letter from /proc/<pid>/task/<tid>/stat; 'X' when it
// is gone.
char StateOf(pid_t pid, pid_t tid) {
  const std::string text = platform::process::ProcFileText(pid, "task/" + std::to_string(tid) + "/stat");
  const size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? 'X' : text[close + 2];
}

// The bytes the iovecs at address iov in the thread's memory describe;
// false when they cannot be read.
bool VectorBytes(pid_t tid, uint64_t iov, uint64_t count, uint64_t* bytes) {
  *bytes = 0;
  if (count > kMostVectors) return true;  // refused by the call itself
  std::vector<iovec> vectors(count);
  const size_t size = count * sizeof(iovec);
  iovec local{vectors.data(), size};
  iovec remote{reinterpret_cast<void*>(iov), size};
  if (count > 0 && process_vm_readv(tid, &local, 1, &remote, 1, 0) != static_cast<ssize_t>(size)) return false;
  for (const iovec& v : vectors) *bytes += v.iov_len;
  return true;
}

// What a call at the gate may add to the folder at most; false when that
// cannot be told (its arguments cannot be read).
bool Charge(pid_t tid, int nr, const uint64_t args[6], uint64_t* charge) {
  const auto positive = [](uint64_t value) { return static_cast<int64_t>(value) > 0 ? value : 0; };
  switch (nr) {
    case SYS_write:
    case SYS_pwrite64:
      *charge = args[2];
      return true;
    case SYS_writev:
    case SYS_pwritev:
    case SYS_pwritev2:
      return VectorBytes(tid, args[1], args[2], charge);
    case SYS_sendfile:
      *charge = args[3];
      return true;
    case SYS_splice:
    case SYS_copy_file_range:
      *charge = args[4];
      return true;
    case SYS_truncate:
    case SYS_ftruncate:
      *charge = positive(args[1]);
      return true;
    case SYS_fallocate:
      *charge = positive(args[2]) + positive(args[3]);
      return true;
    default:  // a new entry
      *charge = kFolderBlock;
      return true;
  }
}

uint64_t Field(const std::string& text, const char* name, int base) {
  const size_t at = text.find(name);
  return at == std::string::npos ? 0 : strtoull(text.c_str() + at + strlen(name), nullptr, base);
}

// What a write to, or a truncation of, the thread's descriptor adds in
// truth, read while the tree is halted: past the file's end only, nothing
// to what is no regular file. Other calls add what they are charged.
uint64_t Adds(pid_t tid, int nr, const uint64_t args[6], uint64_t charge) {
  const bool positioned = nr == SYS_pwrite64;
  if (nr != SYS_write && nr != SYS_writev && !positioned && nr != SYS_ftruncate) return charge;
  const std::string fd = std::to_string(static_cast<int>(args[0]));
  struct stat st;
  if (stat(("/proc/" + std::to_string(tid) + "/fd/" + fd).c_str(), &st) != 0) return charge;
  if (!S_ISREG(st.st_mode)) return 0;
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  if (nr == SYS_ftruncate) return charge > size ? charge - size : 0;
  uint64_t at = args[3];
  if (!positioned) {
    const std::string info = platform::process::ProcFileText(tid, "fdinfo/" + fd);
    if (info.empty()) return charge;
    at = (Field(info, "flags:", 8) & O_APPEND) ? size : Field(info, "pos:", 10);
  }
  const uint64_t end = at + charge;
  return end > size ? end - size : 0;
}

}  // namespace

WriteWatch::WriteWatch(std::filesystem::path folder, uint64_t growth) : m_Folder(std::move(folder)) {
  m_Before = MeasureFolder(m_Folder, {});
  m_Bound = m_Before.bytes + growth;
  m_Charged = m_Before.bytes;
}

WriteWatch::~WriteWatch() {
  if (m_Answering.joinable()) {
    const uint64_t one = 1;
    if (write(m_Wake, &one, sizeof one) != sizeof one) {
    }
    m_Answering.join();
  }
  if (m_Wake >= 0) close(m_Wake);
  if (m_Gate >= 0) close(m_Gate);
  for (const Writer& w : m_Writers)
    if (w.pidfd >= 0) close(w.pidfd);
}

void WriteWatch::Answer(int gate, pid_t keeper) {
  if (gate < 0 || m_Answering.joinable()) return;
  m_Gate = fcntl(gate, F_DUPFD_CLOEXEC, 0);
  m_Wake = eventfd(0, EFD_CLOEXEC);
  if (m_Gate < 0 || m_Wake < 0) return;
  m_Answering = std::thread([this, keeper] { Serve(m_Gate, keeper); });
}

void WriteWatch::Serve(int gate, pid_t keeper) {
  seccomp_notif_sizes sizes{};
  if (syscall(SYS_seccomp, SECCOMP_GET_NOTIF_SIZES, 0, &sizes) != 0) return;
  // The kernel's structures may be larger than this program knows them.
  std::vector<char> request(std::max<size_t>(sizes.seccomp_notif, sizeof(seccomp_notif)));
  std::vector<char> reply(std::max<size_t>(sizes.seccomp_notif_resp, sizeof(seccomp_notif_resp)));
  for (;;) {
    pollfd waits[2] = {{gate, POLLIN, 0}, {m_Wake, POLLIN, 0}};
    if (poll(waits, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (waits[1].revents) return;
    if (waits[0].revents & (POLLHUP | POLLERR | POLLNVAL)) return;  // the tree is gone
    std::fill(request.begin(), request.end(), 0);
    auto* call = reinterpret_cast<seccomp_notif*>(request.data());
    if (ioctl(gate, SECCOMP_IOCTL_NOTIF_RECV, call) != 0) {
      if (errno == EINTR || errno == ENOENT) continue;  // gone before it was taken
      return;
    }
    uint64_t args[6];
    std::copy(std::begin(call->data.args), std::end(call->data.args), args);
    const pid_t tid = static_cast<pid_t>(call->pid);
    int error = 0;
    {
      std::lock_guard<std::mutex> lock(m_Mutex);
      error = Decide(keeper, tid, call->data.nr, args);
    }
    std::fill(reply.begin(), reply.end(), 0);
    auto* answer = reinterpret_cast<seccomp_notif_resp*>(reply.data());
    answer->id = call->id;
    answer->error = error ? -error : 0;
    answer->flags = error ? 0 : SECCOMP_USER_NOTIF_FLAG_CONTINUE;
    const bool sent = ioctl(gate, SECCOMP_IOCTL_NOTIF_SEND, answer) == 0;
    // A call let go after a halt went on without being made again: it has
    // had what it was let go for.
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (sent && error == 0 && m_Allowed.Is(tid, call->data.nr, args)) {
      m_Charged += m_Allowed.charge;
      m_Allowed = {};
    }
  }
}

int WriteWatch::Decide(pid_t keeper, pid_t tid, int nr, const uint64_t args[6]) {
  if (m_Over) return ENOSPC;
  uint64_t charge = 0;
  if (!Charge(tid, nr, args, &charge)) return EFAULT;
  charge = std::min(charge, m_Bound + 1);
  if (m_Allowed.Is(tid, nr, args)) {
    charge = m_Allowed.charge;
    m_Allowed = {};
  }
  if (m_Charged + charge <= m_Bound) {
    m_Charged += charge;
    return 0;
  }
  // Charged past the bound: what the folder holds is measured with the tree
  // halted, once every write let go has landed.
  List(keeper);
  HaltListed();
  if (!AllHalted()) {
    m_Over = true;
    return ENOSPC;
  }
  const uint64_t adds = Adds(tid, nr, args, charge);
  if (!MeasureWhole() || m_Charged + adds > m_Bound) {
    m_Over = true;
    return ENOSPC;
  }
  // The halt interrupted the call: it comes again once the tree resumes.
  m_Allowed = {tid, nr, {}, adds};
  std::copy(args, args + 6, m_Allowed.args);
  Signal(SIGCONT);
  return 0;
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
    listed.push_back({pid, static_cast<int>(syscall(SYS_pidfd_open, pid, 0))});
  }
  for (const Writer& w : m_Writers)
    if (w.pidfd >= 0) close(w.pidfd);
  m_Writers = std::move(listed);
}

bool WriteWatch::AllHalted() {
  const auto until = std::chrono::steady_clock::now() + kHaltTime;
  for (;;) {
    bool halted = true;
    for (const Writer& w : m_Writers) {
      if (w.pidfd < 0) continue;
      ForEachThread(w.pid, [&](pid_t tid) {
        const char state = StateOf(w.pid, tid);
        if (state != 'T' && state != 't' && state != 'Z' && state != 'X') halted = false;
      });
    }
    if (halted) return true;
    if (std::chrono::steady_clock::now() > until) return false;
    timespec pause{0, 500000};
    nanosleep(&pause, nullptr);
  }
}

bool WriteWatch::MeasureWhole() {
  std::vector<pid_t> pids;
  for (const Writer& w : m_Writers) pids.push_back(w.pid);
  const FolderUsage now = MeasureFolder(m_Folder, pids);
  m_Unreadable = now.complete || !m_Before.complete ? 0 : m_Unreadable + 1;
  // A measure that missed a folder is no new starting point for the charge.
  if (m_Unreadable == 0) m_Charged = now.bytes;
  return now.bytes <= m_Bound && m_Unreadable < kUnreadableMeasures;
}

bool WriteWatch::Within(pid_t keeper) {
  if (m_Over) return false;
  if (m_Looks++ % kLooksPerMeasure != 0) return true;
  std::lock_guard<std::mutex> lock(m_Mutex);
  // What was let go since the last measure may not have landed yet: the
  // charge does not drop below it.
  const uint64_t charged = m_Charged;
  List(keeper);
  if (!MeasureWhole()) {
    m_Over = true;
    HaltListed();
    return false;
  }
  m_Charged = std::max(m_Charged, charged);
  return !m_Over;
}

void WriteWatch::Halt() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  HaltListed();
}

void WriteWatch::HaltListed() {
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
  std::lock_guard<std::mutex> lock(m_Mutex);
  for (const Writer& w : m_Writers)
    if (w.pidfd >= 0) close(w.pidfd);
  m_Writers.clear();
  return MeasureWhole() && !m_Over;
}

}  // namespace ostrel
