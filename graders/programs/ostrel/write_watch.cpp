#include "graders/programs/ostrel/write_watch.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/seccomp.h>
#include <limits.h>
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
#include <climits>
#include <cstdio>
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
// SECCOMP_IOCTL_NOTIF_SET_FLAGS and SECCOMP_USER_NOTIF_FD_SYNC_WAKE_UP
// (Linux 6.6), which the system's headers may not have yet.
constexpr unsigned long kSetNotifyFlags = _IOW('!', 4, uint64_t);
constexpr uint64_t kSyncWakeUp = 1;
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

// What a new entry may add: a block of its own and its share of its
// folder's blocks (an entry with a name of 255 bytes takes 264 of them).
constexpr uint64_t kEntryCharge = kFolderBlock + 512;

uint64_t Field(const std::string& text, const char* name, int base) {
  const size_t at = text.find(name);
  return at == std::string::npos ? 0 : strtoull(text.c_str() + at + strlen(name), nullptr, base);
}

uint64_t Sum(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }
uint64_t Positive(uint64_t value) { return static_cast<int64_t>(value) > 0 ? value : 0; }

// The file a thread's descriptor leads to, as a write to it finds it.
struct OpenFile {
  bool regular = false;
  uint64_t length = 0, disk = 0;
  uint64_t position = 0;  // the descriptor's file position
  bool append = false;    // opened with O_APPEND: every write lands at the end
};

// False when the descriptor cannot be read (the thread is gone).
bool ReadOpenFile(pid_t tid, uint64_t fd, OpenFile* file) {
  const std::string name = std::to_string(static_cast<int>(fd));
  struct stat st;
  // stat follows the descriptor to its file, wherever it lies.
  if (stat(("/proc/" + std::to_string(tid) + "/fd/" + name).c_str(), &st) != 0) return false;
  file->regular = S_ISREG(st.st_mode);
  if (!file->regular) return true;
  file->length = static_cast<uint64_t>(st.st_size);
  file->disk = static_cast<uint64_t>(st.st_blocks) * 512;
  const std::string info = platform::process::ProcFileText(tid, "fdinfo/" + name);
  if (info.empty()) return false;
  file->position = Field(info, "pos:", 10);
  file->append = (Field(info, "flags:", 8) & O_APPEND) != 0;
  return true;
}

// What the file counts once it is this long and takes this much on disk,
// beyond what it counts now.
uint64_t Beyond(const OpenFile& file, uint64_t length, uint64_t disk) {
  const uint64_t now = EntryCharge(file.length, file.disk);
  const uint64_t then = EntryCharge(length, disk);
  return then > now ? then - now : 0;
}

// What writing bytes at offset at (or at the end, for an append) adds:
// the length past the file's end; where the file holds blocks past its end
// (fallocate keeping the size) the blocks may grow by what is written too.
// Nothing for what is no regular file.
uint64_t WriteAdds(const OpenFile& file, uint64_t at, uint64_t bytes) {
  if (!file.regular) return 0;
  const uint64_t end = Sum(file.append ? file.length : at, bytes);
  const uint64_t rounded = (file.length + kFolderBlock - 1) / kFolderBlock * kFolderBlock;
  const uint64_t disk = file.disk > rounded ? Sum(file.disk, bytes) : 0;
  return Beyond(file, std::max(file.length, end), disk);
}

// A text (a path) at address at in the thread's memory; false when it
// cannot be read or is longer than a path may be.
bool ReadText(pid_t tid, uint64_t at, std::string* text) {
  text->clear();
  char chunk[256];
  while (text->size() < PATH_MAX) {
    // Never across a page end: the next page may not be mapped.
    const size_t size = std::min<uint64_t>(sizeof chunk, 4096 - at % 4096);
    iovec local{chunk, size};
    iovec remote{reinterpret_cast<void*>(at), size};
    const ssize_t n = process_vm_readv(tid, &local, 1, &remote, 1, 0);
    if (n <= 0) return false;
    const char* nul = static_cast<const char*>(memchr(chunk, '\0', static_cast<size_t>(n)));
    if (nul) {
      text->append(chunk, static_cast<size_t>(nul - chunk));
      return true;
    }
    text->append(chunk, static_cast<size_t>(n));
    at += static_cast<uint64_t>(n);
  }
  return false;
}

// The path a call names by a folder descriptor and a text, as this process
// reaches it: through the thread's /proc entries for a relative one.
bool NamedPath(pid_t tid, uint64_t dirfd, uint64_t text, std::string* path) {
  if (!ReadText(tid, text, path)) return false;
  if (path->starts_with('/')) return true;
  const std::string proc = "/proc/" + std::to_string(tid);
  const std::string base = static_cast<int>(dirfd) == AT_FDCWD ? proc + "/cwd"
                                                                : proc + "/fd/" + std::to_string(static_cast<int>(dirfd));
  *path = path->empty() ? base : base + "/" + *path;
  return true;
}

}  // namespace

// Where a path names an entry: inside the folder (its own folder, resolved,
// is the folder or below it), outside, or unknown (its folder cannot be
// resolved).
WriteWatch::Place WriteWatch::PlaceOf(const std::string& path) const {
  const size_t slash = path.find_last_of('/');
  const std::string name = path.substr(slash + 1);
  // "." and ".." name a folder of their own: resolved whole.
  const std::string folder = name == "." || name == ".." || name.empty() ? path : path.substr(0, std::max<size_t>(slash, 1));
  char resolved[PATH_MAX];
  if (!realpath(folder.c_str(), resolved)) return Place::kUnknown;
  const std::string_view real(resolved);
  const std::string& root = m_RealFolder;
  const bool inside = real.starts_with(root) && (real.size() == root.size() || real[root.size()] == '/');
  return inside ? Place::kInside : Place::kOutside;
}

// What moving or linking the entry from into to adds: the entry's own
// charge for a new name of a file inside the folder (every name counts);
// EXDEV for anything brought in from outside (the program copies it
// instead, each write charged), whose size no call tells.
int WriteWatch::Brings(pid_t tid, const uint64_t from[2], const uint64_t to[2], bool link, bool follow,
                       bool exchange, uint64_t* charge) const {
  std::string source, target;
  if (!NamedPath(tid, from[0], from[1], &source) || !NamedPath(tid, to[0], to[1], &target)) return EFAULT;
  const Place in = PlaceOf(source), out = PlaceOf(target);
  const bool comes = out != Place::kOutside && in != Place::kInside;
  const bool goes = exchange && in != Place::kOutside && out != Place::kInside;
  if (comes || goes) return EXDEV;
  *charge = 0;
  if (out == Place::kOutside) return 0;
  if (!link) {
    *charge = kEntryCharge - kFolderBlock;  // a name in another folder
    return 0;
  }
  struct stat st;
  if ((follow ? stat(source.c_str(), &st) : lstat(source.c_str(), &st)) != 0) return 0;  // the call fails too
  *charge = kEntryCharge - kFolderBlock +
            EntryCharge(S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0,
                        static_cast<uint64_t>(st.st_blocks) * 512);
  return 0;
}

// What a call at the gate adds to the folder, told from the state of the
// files it writes as it is now (while the tree is halted: what it adds in
// truth): a write is charged to where it ends (the descriptor's position,
// the offset it gives, or the end of a file opened for appending), a
// truncation or an allocation to the length and blocks it sets, a new entry
// kEntryCharge, a new name of a file what the file counts. 0, or the error
// the call fails with (EFAULT when its arguments cannot be read).
int WriteWatch::Adds(pid_t tid, int nr, const uint64_t args[6], uint64_t* charge) const {
  *charge = 0;
  OpenFile file;
  // A write of bytes to the descriptor fd at offset at (the position when
  // there is none).
  const auto write = [&](uint64_t fd, uint64_t bytes, const uint64_t* at) {
    if (!ReadOpenFile(tid, fd, &file)) {
      *charge = bytes;  // gone: the call fails
      return 0;
    }
    *charge = WriteAdds(file, at ? *at : file.position, bytes);
    return 0;
  };
  // The offset a splice or copy_file_range reads from its pointer.
  const auto offsetAt = [&](uint64_t pointer, uint64_t* at) {
    if (pointer == 0) return true;
    iovec local{at, sizeof *at};
    iovec remote{reinterpret_cast<void*>(pointer), sizeof *at};
    return process_vm_readv(tid, &local, 1, &remote, 1, 0) == static_cast<ssize_t>(sizeof *at);
  };
  uint64_t bytes = 0, at = 0;
  switch (nr) {
    case SYS_write:
      return write(args[0], args[2], nullptr);
    case SYS_pwrite64:
      return write(args[0], args[2], &args[3]);
    case SYS_writev:
    case SYS_pwritev:
    case SYS_pwritev2: {
      if (!VectorBytes(tid, args[1], args[2], &bytes)) return EFAULT;
      if (nr == SYS_pwritev2 && (args[5] & RWF_APPEND)) {
        if (ReadOpenFile(tid, args[0], &file)) file.append = true, *charge = WriteAdds(file, 0, bytes);
        else *charge = bytes;
        return 0;
      }
      const bool positioned = nr != SYS_writev && static_cast<int64_t>(args[3]) != -1;
      return write(args[0], bytes, positioned ? &args[3] : nullptr);
    }
    case SYS_sendfile:
      return write(args[0], args[3], nullptr);
    case SYS_splice:
    case SYS_copy_file_range:
      if (!offsetAt(args[3], &at)) return EFAULT;
      return write(args[2], args[4], args[3] ? &at : nullptr);
    case SYS_ftruncate:
    case SYS_fallocate: {
      if (!ReadOpenFile(tid, args[0], &file)) {
        *charge = nr == SYS_ftruncate ? Positive(args[1]) : Sum(Positive(args[2]), Positive(args[3]));
        return 0;
      }
      if (!file.regular) return 0;
      if (nr == SYS_ftruncate) {
        *charge = Beyond(file, Positive(args[1]), file.disk);
        return 0;
      }
      const uint64_t mode = args[1], offset = Positive(args[2]), length = Positive(args[3]);
      if (mode & (FALLOC_FL_PUNCH_HOLE | FALLOC_FL_COLLAPSE_RANGE)) return 0;  // frees
      uint64_t size = mode & FALLOC_FL_KEEP_SIZE ? file.length : std::max(file.length, Sum(offset, length));
      if (mode & FALLOC_FL_INSERT_RANGE) size = Sum(file.length, length);
      // Blocks are counted as well as the length: those kept past the end
      // take the disk all the same.
      *charge = Beyond(file, size, Sum(file.disk, length));
      return 0;
    }
    case SYS_truncate: {
      std::string path;
      if (!NamedPath(tid, AT_FDCWD, args[0], &path)) return EFAULT;
      struct stat st;
      if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;  // the call fails, or adds nothing
      file.regular = true;
      file.length = static_cast<uint64_t>(st.st_size);
      file.disk = static_cast<uint64_t>(st.st_blocks) * 512;
      *charge = Beyond(file, Positive(args[1]), file.disk);
      return 0;
    }
#if defined(SYS_rename)
    case SYS_rename: {
      const uint64_t from[2] = {static_cast<uint64_t>(AT_FDCWD), args[0]}, to[2] = {static_cast<uint64_t>(AT_FDCWD), args[1]};
      return Brings(tid, from, to, false, false, false, charge);
    }
    case SYS_link: {
      const uint64_t from[2] = {static_cast<uint64_t>(AT_FDCWD), args[0]}, to[2] = {static_cast<uint64_t>(AT_FDCWD), args[1]};
      return Brings(tid, from, to, true, false, false, charge);
    }
#endif
#if defined(SYS_renameat)
    case SYS_renameat:
#endif
    case SYS_renameat2: {
      const uint64_t from[2] = {args[0], args[1]}, to[2] = {args[2], args[3]};
      const bool exchange = nr == SYS_renameat2 && (args[4] & RENAME_EXCHANGE);
      return Brings(tid, from, to, false, false, exchange, charge);
    }
    case SYS_linkat: {
      const uint64_t from[2] = {args[0], args[1]}, to[2] = {args[2], args[3]};
      return Brings(tid, from, to, true, (args[4] & AT_SYMLINK_FOLLOW) != 0, false, charge);
    }
    default:  // a new entry
      *charge = kEntryCharge;
      return 0;
  }
}

WriteWatch::WriteWatch(std::filesystem::path folder, uint64_t growth) : m_Folder(std::move(folder)) {
  std::error_code error;
  m_RealFolder = std::filesystem::weakly_canonical(m_Folder, error).string();
  if (error) m_RealFolder = m_Folder.lexically_normal().string();
  while (m_RealFolder.size() > 1 && m_RealFolder.ends_with('/')) m_RealFolder.pop_back();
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
  // The waiting thread woken on this processor as the answer goes (Linux
  // 6.6 on): a round trip takes a few microseconds instead of two
  // scheduler wake-ups. Without it calls are answered all the same.
  ioctl(gate, kSetNotifyFlags, kSyncWakeUp);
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
  if (m_Allowed.Is(tid, nr, args)) {
    charge = m_Allowed.charge;
    m_Allowed = {};
  } else if (const int refused = Adds(tid, nr, args, &charge)) {
    return refused;
  }
  uint64_t adds = charge;
  const Admitted admitted = Admit(keeper, charge, [&] { return Adds(tid, nr, args, &adds) == 0 ? adds : charge; });
  if (admitted == Admitted::kRefused) return ENOSPC;
  if (admitted == Admitted::kAfterHalt) {
    // The halt interrupted the call: it comes again once the tree resumes.
    m_Allowed = {tid, nr, {}, adds};
    std::copy(args, args + 6, m_Allowed.args);
    Signal(SIGCONT);
  }
  return 0;
}

template <typename Exact>
WriteWatch::Admitted WriteWatch::Admit(pid_t keeper, uint64_t charge, Exact exact) {
  charge = std::min(charge, m_Bound + 1);
  if (m_Charged + charge <= m_Bound) {
    m_Charged += charge;
    return Admitted::kNow;
  }
  // Charged past the bound: what the folder holds is measured with the tree
  // halted, once every write let go has landed, and what the call adds
  // told again from the files as they are then.
  List(keeper);
  HaltListed();
  if (!AllHalted()) {
    m_Over = true;
    return Admitted::kRefused;
  }
  const uint64_t adds = exact();
  if (!MeasureWhole() || m_Charged + adds > m_Bound) {
    m_Over = true;
    return Admitted::kRefused;
  }
  return Admitted::kAfterHalt;
}

bool WriteWatch::ChargeOutput(pid_t keeper, uint64_t length, uint64_t bytes) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  if (m_Over) return false;
  const uint64_t now = EntryCharge(length, 0), then = EntryCharge(Sum(length, bytes), 0);
  const uint64_t adds = then - now;
  switch (Admit(keeper, adds, [&] { return adds; })) {
    case Admitted::kRefused:
      return false;
    case Admitted::kAfterHalt:
      m_Charged += adds;
      Signal(SIGCONT);
      return true;
    case Admitted::kNow:
      return true;
  }
  return false;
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
