#include "graders/programs/ostrel/write_watch.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/seccomp.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/utsname.h>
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

#include "graders/programs/ostrel/gate_move.h"
#include "graders/programs/ostrel/gate_open.h"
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
constexpr int kSlotsEnd = platform::process::kGateSlotFirst + platform::process::kGateSlots;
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

// Whether the thread may be in a write to the gate's number slot (any of
// them when -1), which goes on without waiting: "running" may be inside
// one, a call with its number and arguments is one only when it writes
// there, and one whose call cannot be read (for all this process can tell)
// may be; a thread that is gone is in none.
bool MayWrite(pid_t pid, pid_t tid, int slot) {
  const std::string task = "task/" + std::to_string(tid);
  const std::string call = platform::process::ProcFileText(pid, task + "/syscall");
  if (call.empty()) return access(("/proc/" + std::to_string(pid) + "/" + task).c_str(), F_OK) == 0;
  char* end = nullptr;
  const long nr = strtol(call.c_str(), &end, 10);
  if (end == call.c_str()) return true;
  const uint64_t fd = *end == ' ' ? strtoull(end + 1, nullptr, 16) : UINT64_MAX;
  const bool writes =
      nr == SYS_write || nr == SYS_writev || nr == SYS_pwrite64 || nr == SYS_pwritev || nr == SYS_pwritev2;
  const bool there = slot < 0 ? fd >= static_cast<uint64_t>(platform::process::kGateSlotFirst) &&
                                    fd < static_cast<uint64_t>(kSlotsEnd)
                              : fd == static_cast<uint64_t>(slot);
  return writes && there;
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

// Whether the kernel puts descriptors into a waiting thread's table
// (SECCOMP_IOCTL_NOTIF_ADDFD, Linux 5.9): no call to try it on comes
// before the first open.
bool KernelHasAddFd() {
  utsname system;
  unsigned major = 0, minor = 0;
  return uname(&system) == 0 && sscanf(system.release, "%u.%u", &major, &minor) == 2 &&
         (major > 5 || (major == 5 && minor >= 9));
}

// What a regular file counts by one name, as it is.
uint64_t FileCharge(const struct stat& st) {
  return EntryCharge(static_cast<uint64_t>(st.st_size), static_cast<uint64_t>(st.st_blocks) * 512);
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

// The path a call names by a folder descriptor and a text, as this process
// reaches it: through the thread's /proc entries for a relative one.
bool NamedPath(pid_t tid, uint64_t dirfd, uint64_t text, std::string* path) {
  if (!ReadCallerText(tid, text, path)) return false;
  if (path->starts_with('/')) return true;
  const std::string proc = "/proc/" + std::to_string(tid);
  const std::string base = static_cast<int>(dirfd) == AT_FDCWD ? proc + "/cwd"
                                                                : proc + "/fd/" + std::to_string(static_cast<int>(dirfd));
  *path = path->empty() ? base : base + "/" + *path;
  return true;
}

}  // namespace

// Where a folder (resolved) lies: inside the folder or below it, outside,
// or unknown ("": it could not be told).
WriteWatch::Place WriteWatch::PlaceOf(const std::string& real) const {
  if (real.empty()) return Place::kUnknown;
  const std::string& root = m_RealFolder;
  const bool inside = real.starts_with(root) && (real.size() == root.size() || real[root.size()] == '/');
  return inside ? Place::kInside : Place::kOutside;
}

// What moving or linking the entry from into to adds: the entry's own
// charge for a new name of a file inside the folder (every name counts);
// EXDEV for anything brought in from outside (the program copies it
// instead, each write charged), whose size no call tells.
int WriteWatch::Brings(const CallerMove& move, uint64_t* charge) const {
  const Place in = PlaceOf(move.Folder(0)), out = PlaceOf(move.Folder(1));
  const bool comes = out != Place::kOutside && in != Place::kInside;
  const bool goes = move.exchange() && in != Place::kOutside && out != Place::kInside;
  if (comes || goes) return EXDEV;
  *charge = 0;
  if (out == Place::kOutside) return 0;
  if (!move.link()) {
    *charge = kEntryCharge - kFolderBlock;  // a name in another folder
    return 0;
  }
  struct stat st;
  if (!move.Source(&st)) return 0;  // the call fails too
  *charge = kEntryCharge - kFolderBlock +
            EntryCharge(S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0,
                        static_cast<uint64_t>(st.st_blocks) * 512);
  // A file held in a slot grows under every name without waiting: the new
  // name counts what it may grow to.
  for (const SlotFile& f : m_SlotFiles)
    if (f.dev == st.st_dev && f.ino == st.st_ino)
      *charge = std::max(*charge, kEntryCharge - kFolderBlock + EntryCharge(m_Limit, 0));
  return 0;
}

// A rename or link, made here on the folders judged (gate_move.h); error:
// what reading it gave.
WriteWatch::Reply WriteWatch::Move(pid_t keeper, uint64_t id, const CallerMove& move, int error) {
  if (error) return {error};
  uint64_t charge = 0;
  if (const int refused = Brings(move, &charge)) return {refused};
  uint64_t adds = charge;
  switch (Admit(keeper, charge, [&] { return Brings(move, &adds) == 0 ? adds : charge; })) {
    case Admitted::kRefused:
      return {ENOSPC};
    case Admitted::kAfterHalt:
      Signal(SIGCONT);
      // The halt interrupted the call: it comes again, and is judged then.
      if (ioctl(m_Gate, SECCOMP_IOCTL_NOTIF_ID_VALID, &id) != 0) return {EINTR};
      m_Charged = Sum(m_Charged, adds);
      charge = adds;
      break;
    case Admitted::kNow:
      break;
  }
  const int failed = move.Make();
  if (failed) m_Charged -= std::min(m_Charged, charge);
  return {failed, false, 0};
}

// What a call at the gate adds to the folder, told from the state of the
// files it writes as it is now (while the tree is halted: what it adds in
// truth): a write is charged to where it ends (the descriptor's position,
// the offset it gives, or the end of a file opened for appending), a
// truncation or an allocation to the length and blocks it sets, a new entry
// kEntryCharge, a new name of a file what the file counts. 0, or the error
// the call fails with (EFAULT when its arguments cannot be read).
int WriteWatch::Adds(pid_t tid, int nr, const uint64_t args[6], const CallMemory& memory, uint64_t* charge) const {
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
  if (memory.error) return memory.error;
  const uint64_t bytes = memory.bytes, at = memory.offset;
  switch (nr) {
    case SYS_write:
      return write(args[0], args[2], nullptr);
    case SYS_pwrite64:
      return write(args[0], args[2], &args[3]);
    case SYS_writev:
    case SYS_pwritev:
    case SYS_pwritev2: {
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
      struct stat st;
      if (stat(memory.paths[0].c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;  // the call fails, or adds nothing
      file.regular = true;
      file.length = static_cast<uint64_t>(st.st_size);
      file.disk = static_cast<uint64_t>(st.st_blocks) * 512;
      *charge = Beyond(file, Positive(args[1]), file.disk);
      return 0;
    }
#if defined(SYS_open)
    case SYS_open:
      *charge = args[1] & O_CREAT ? kEntryCharge : 0;  // an open for writing alone adds nothing
      return 0;
#endif
    case SYS_openat:
      *charge = args[2] & O_CREAT ? kEntryCharge : 0;
      return 0;
    default:  // a new entry
      *charge = kEntryCharge;
      return 0;
  }
}

WriteWatch::CallMemory WriteWatch::ReadCallMemory(pid_t tid, int nr, const uint64_t args[6]) {
  CallMemory memory;
  const auto named = [&](int n, uint64_t dirfd, uint64_t text) {
    if (!NamedPath(tid, dirfd, text, &memory.paths[n])) memory.error = EFAULT;
  };
  const uint64_t here = static_cast<uint64_t>(AT_FDCWD);
  switch (nr) {
    case SYS_writev:
    case SYS_pwritev:
    case SYS_pwritev2:
      if (!VectorBytes(tid, args[1], args[2], &memory.bytes)) memory.error = EFAULT;
      break;
    case SYS_splice:
    case SYS_copy_file_range:
      if (args[3] != 0) {
        iovec local{&memory.offset, sizeof memory.offset};
        iovec remote{reinterpret_cast<void*>(args[3]), sizeof memory.offset};
        if (process_vm_readv(tid, &local, 1, &remote, 1, 0) != static_cast<ssize_t>(sizeof memory.offset))
          memory.error = EFAULT;
      }
      break;
    case SYS_truncate:
      named(0, here, args[0]);
      break;
    default:
      break;
  }
  return memory;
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
  for (const SlotFile& f : m_SlotFiles) close(f.fd);
  if (m_Null >= 0) close(m_Null);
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

void WriteWatch::Answer(int gate, pid_t keeper, bool slots) {
  if (gate < 0 || m_Answering.joinable()) return;
  m_Gate = fcntl(gate, F_DUPFD_CLOEXEC, 0);
  m_Wake = eventfd(0, EFD_CLOEXEC);
  if (m_Gate < 0 || m_Wake < 0) return;
  m_SlotRules = slots;
  m_Keeper = keeper;
  struct stat null;
  if (slots && KernelHasAddFd() && (m_Null = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0 &&
      fstat(m_Null, &null) == 0) {
    m_NullDevice = null.st_rdev;
    m_Slots = true;
  }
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
  {
    // Files are opened with the waiting thread's umask.
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Slots && !OwnUmaskForThisThread()) m_Slots = false;
  }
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
    // What the call names in the thread's memory, read without the lock:
    // the program may make the read wait as long as it likes.
    CallerOpen open;
    const bool opens = m_Slots && !m_Over && open.Read(tid, call->data.nr, args);
    CallerMove move;
    const bool moves = CallerMove::Is(call->data.nr);
    const int unread = moves && !m_Over ? move.Read(tid, call->data.nr, args) : 0;
    const CallMemory memory = opens || moves ? CallMemory{} : ReadCallMemory(tid, call->data.nr, args);
    Reply decided;
    {
      std::lock_guard<std::mutex> lock(m_Mutex);
      if (moves && !m_Over) decided = Move(keeper, call->id, move, unread);
      else decided = Decide(keeper, tid, call->data.nr, args, call->id, opens ? &open : nullptr, memory);
    }
    std::fill(reply.begin(), reply.end(), 0);
    auto* answer = reinterpret_cast<seccomp_notif_resp*>(reply.data());
    answer->id = call->id;
    answer->error = decided.error ? -decided.error : 0;
    answer->val = decided.error ? 0 : decided.value;
    const bool proceeds = decided.error == 0 && decided.proceed;
    answer->flags = proceeds ? SECCOMP_USER_NOTIF_FLAG_CONTINUE : 0;
    const bool sent = decided.sent || ioctl(gate, SECCOMP_IOCTL_NOTIF_SEND, answer) == 0;
    // A call let go after a halt went on without being made again: it has
    // had what it was let go for.
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (sent && proceeds && m_Allowed.Is(tid, call->data.nr, args)) {
      m_Charged += m_Allowed.charge;
      m_Allowed = {};
    }
  }
}

WriteWatch::Reply WriteWatch::Decide(pid_t keeper, pid_t tid, int nr, const uint64_t args[6], uint64_t id,
                                     CallerOpen* open, const CallMemory& memory) {
  if (m_Over) return {ENOSPC};
  if (m_SlotRules) {
    // Where the watch cannot open files into the slots, they keep the null
    // device: a close there seems done, and a new process needs no note.
    if (nr == SYS_close) return m_Slots ? CloseSlot(tid, args[0], id) : Reply{0, false, 0};  // only slots wait
    switch (nr) {
#if defined(SYS_fork)
      case SYS_fork:
      case SYS_vfork:
#endif
      case SYS_clone:
      case SYS_unshare:
        return m_Slots ? Forks(tid, nr, args[0]) : Reply{};
      default:
        break;
    }
    if (m_Slots && open)
      if (std::optional<Reply> opened = OpenIntoSlot(tid, open, id)) return *opened;
  }
  uint64_t charge = 0;
  if (m_Allowed.Is(tid, nr, args)) {
    charge = m_Allowed.charge;
    m_Allowed = {};
  } else if (const int refused = Adds(tid, nr, args, memory, &charge)) {
    return {refused};
  }
  uint64_t adds = charge;
  const Admitted admitted =
      Admit(keeper, charge, [&] { return Adds(tid, nr, args, memory, &adds) == 0 ? adds : charge; });
  if (admitted == Admitted::kRefused) return {ENOSPC};
  if (admitted == Admitted::kAfterHalt) {
    // The halt interrupted the call: it comes again once the tree resumes.
    m_Allowed = {tid, nr, {}, adds};
    std::copy(args, args + 6, m_Allowed.args);
    Signal(SIGCONT);
  }
  return {};
}

template <typename Exact>
WriteWatch::Admitted WriteWatch::Admit(pid_t keeper, uint64_t charge, Exact exact) {
  charge = std::min(charge, m_Bound + 1);
  if (m_Charged + Reserved() + charge <= m_Bound) {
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
  if (!MeasureWhole(true) || m_Charged + Reserved() + adds > m_Bound) {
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

// A slot of the gate's numbers (kGateSlotFirst on) the thread's table
// holds the null device in, or -1.
int WriteWatch::FreeSlot(pid_t tid) const {
  const std::string table = "/proc/" + std::to_string(tid) + "/fd/";
  for (int slot = platform::process::kGateSlotFirst; slot < kSlotsEnd; ++slot) {
    struct stat st;
    if (stat((table + std::to_string(slot)).c_str(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == m_NullDevice)
      return slot;
  }
  return -1;
}

std::optional<WriteWatch::Reply> WriteWatch::OpenIntoSlot(pid_t tid, CallerOpen* call, uint64_t id) {
  const int slot = FreeSlot(tid);
  rlimit size{};
  if (slot < 0 || prlimit(call->process(), RLIMIT_FSIZE, nullptr, &size) != 0 || size.rlim_cur == RLIM_INFINITY)
    return std::nullopt;
  if (m_Limit == 0) m_Limit = m_Hard = size.rlim_cur;
  // A process whose limit the watch did not set: its files wait at the gate.
  if (size.rlim_cur > m_Limit) return std::nullopt;
  struct stat st {};
  const CallerOpen::Found found = call->LookUp(&st);
  if (found == CallerOpen::Found::kOther) return std::nullopt;
  // Charged up front what it may grow to, for each of its names; when that
  // does not fit, the files held share what is left; it comes to the gate
  // as before when even that does not fit.
  const bool emptied = found == CallerOpen::Found::kAbsent || (call->flags() & O_TRUNC);
  const uint64_t names = found == CallerOpen::Found::kRegular ? std::max<uint64_t>(st.st_nlink, 1) : 1;
  const uint64_t now = emptied ? EntryCharge(0, 0) : FileCharge(st);
  const uint64_t entry = call->flags() & O_CREAT ? kEntryCharge : 0;
  if (!FitsAt(m_Limit, entry, names, now)) {
    // Shared only where the files held take the room: a folder too full
    // for one file more of the largest size sees each write to it.
    const uint64_t whole = EntryCharge(m_Hard, 0);
    const uint64_t alone = whole > now ? (whole - now) * names : 0;
    if (Sum(m_Charged, Sum(entry, alone)) > m_Bound || !LowerLimit(entry, names, now)) return std::nullopt;
    // The halt interrupted the call: it comes again, and fits then.
    if (ioctl(m_Gate, SECCOMP_IOCTL_NOTIF_ID_VALID, &id) != 0) return Reply{EINTR};
    if (!FitsAt(m_Limit, entry, names, now)) return std::nullopt;
  }
  int error = 0;
  const int fd = call->Open(&st, &error);
  if (fd < 0) return error ? std::optional<Reply>(Reply{error}) : std::nullopt;
  m_Charged += entry;
  seccomp_notif_addfd add{};
  add.id = id;
  // Put there and given as the call's result at once: the thread wakes
  // once.
  add.flags = SECCOMP_ADDFD_FLAG_SETFD | SECCOMP_ADDFD_FLAG_SEND;
  add.srcfd = static_cast<uint32_t>(fd);
  add.newfd = static_cast<uint32_t>(slot);
  bool placed = ioctl(m_Gate, SECCOMP_IOCTL_NOTIF_ADDFD, &add) >= 0;
  const bool sent = placed;
  if (!placed && errno == EINVAL) {  // a kernel without SEND (before 5.14)
    add.flags = SECCOMP_ADDFD_FLAG_SETFD;
    placed = ioctl(m_Gate, SECCOMP_IOCTL_NOTIF_ADDFD, &add) >= 0;
  }
  if (!placed) {
    // The thread's limit on descriptors no longer reaches the slot: an
    // ordinary descriptor of the file, each write to it waiting.
    add.flags = 0;
    add.newfd = 0;
    add.newfd_flags = static_cast<uint32_t>(call->flags() & O_CLOEXEC);
    const int given = ioctl(m_Gate, SECCOMP_IOCTL_NOTIF_ADDFD, &add);
    const int failed = errno;
    close(fd);
    return given < 0 ? Reply{failed == ENOENT ? EINTR : failed} : Reply{0, false, given};
  }
  SlotFile file;
  file.dev = st.st_dev;
  file.ino = st.st_ino;
  file.fd = fd;
  file.thread = tid;
  file.process = call->process();
  file.shared = SharesTable(file.process, call->parent());
  file.names = std::max<uint64_t>(st.st_nlink, 1);
  file.counted = FileCharge(st) * file.names;
  file.opened = static_cast<uint64_t>(st.st_size);
  m_SlotFiles.push_back(file);
  return Reply{0, false, slot, sent};
}

// A close of a slot: the null device goes back in its place (the file is
// closed there), and the file is let go when no process holds it now.
WriteWatch::Reply WriteWatch::CloseSlot(pid_t tid, uint64_t fd, uint64_t id) {
  const std::string path = "/proc/" + std::to_string(tid) + "/fd/" + std::to_string(static_cast<int>(fd));
  struct stat st;
  const bool regular = stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  seccomp_notif_addfd add{};
  add.id = id;
  add.flags = SECCOMP_ADDFD_FLAG_SETFD;
  add.srcfd = static_cast<uint32_t>(m_Null);
  add.newfd = static_cast<uint32_t>(fd);
  // Where it cannot be put back the file stays, and stays charged.
  if (ioctl(m_Gate, SECCOMP_IOCTL_NOTIF_ADDFD, &add) < 0 || !regular) return {0, false, 0};
  for (size_t i = 0; i < m_SlotFiles.size(); ++i) {
    SlotFile& f = m_SlotFiles[i];
    if (f.dev != st.st_dev || f.ino != st.st_ino || f.shared || f.closed || Held(f, false)) continue;
    // Another thread's write to it may go on after the close: charged as
    // held until none is in one.
    f.number = static_cast<int>(fd);
    if (StillWritten(&f, tid)) {
      f.closed = true;
      m_Closed = true;
      break;
    }
    if (AtLoweredLimit(f)) m_Over = true;
    m_Charged += SlotGrowth(f);
    close(f.fd);
    m_SlotFiles.erase(m_SlotFiles.begin() + static_cast<std::ptrdiff_t>(i));
    RaiseLimit();
    break;
  }
  return {0, false, 0};
}

bool WriteWatch::StillWritten(SlotFile* file, pid_t closer) {
  const std::vector<pid_t> seen = std::move(file->writing);
  file->writing.clear();
  ForEachThread(file->process, [&](pid_t tid) {
    if (tid == closer || (file->closed && std::find(seen.begin(), seen.end(), tid) == seen.end())) return;
    if (MayWrite(file->process, tid, file->number)) file->writing.push_back(tid);
  });
  return !file->writing.empty();
}

void WriteWatch::LetGoClosed() {
  for (SlotFile& f : m_SlotFiles) f.writing.clear();
  LookAtClosed();
}

void WriteWatch::LookAtClosed() {
  size_t kept = 0;
  bool closed = false;
  for (size_t i = 0; i < m_SlotFiles.size(); ++i) {
    SlotFile& f = m_SlotFiles[i];
    if (f.closed && (f.writing.empty() || !StillWritten(&f, 0))) {
      if (AtLoweredLimit(f)) m_Over = true;
      m_Charged = Sum(m_Charged, SlotGrowth(f));
      close(f.fd);
      continue;
    }
    closed = closed || f.closed;
    m_SlotFiles[kept++] = f;
  }
  const bool released = kept < m_SlotFiles.size();
  m_SlotFiles.resize(kept);
  m_Closed = closed;
  if (released) RaiseLimit();
}

// A call that may make a process holding a copy of this one's descriptors,
// or sharing them: the files in the caller's table now may from now on be
// held by that one too. A copy holds only those; a process sharing the
// table (clone with CLONE_FILES) holds every file opened into it later, by
// either.
WriteWatch::Reply WriteWatch::Forks(pid_t tid, int nr, uint64_t flags) {
  const std::string status = platform::process::ProcFileText(tid, "status");
  const pid_t process = static_cast<pid_t>(Field(status, "Tgid:", 10));
  m_Forked = true;
  const std::string table = "/proc/" + std::to_string(tid) + "/fd/";
  for (SlotFile& f : m_SlotFiles)
    if (process <= 0 || f.process == process || InTable(table, f)) f.shared = true;
  if (nr == SYS_clone && (flags & CLONE_FILES)) {
    const pid_t parent = static_cast<pid_t>(Field(status, "PPid:", 10));
    for (const pid_t sharer : {process, (flags & CLONE_PARENT) ? parent : process})
      if (std::find(m_Sharers.begin(), m_Sharers.end(), sharer) == m_Sharers.end()) m_Sharers.push_back(sharer);
  }
  return {};
}

bool WriteWatch::SharesTable(pid_t process, pid_t parent) const {
  // The new process of such a clone is a child of a sharer (or of its
  // parent, with CLONE_PARENT, which is listed then).
  for (const pid_t sharer : m_Sharers)
    if (sharer == process || sharer == parent || process <= 0) return true;
  return false;
}

bool WriteWatch::InTable(const std::string& table, const SlotFile& file) {
  for (int slot = platform::process::kGateSlotFirst; slot < kSlotsEnd; ++slot) {
    struct stat st;
    if (stat((table + std::to_string(slot)).c_str(), &st) == 0 && st.st_dev == file.dev && st.st_ino == file.ino)
      return true;
  }
  return false;
}

bool WriteWatch::Held(const SlotFile& file, bool halted) const {
  if (file.closed) return !halted && !file.writing.empty();
  const auto anyThread = [&](pid_t pid) {
    bool held = false;
    ForEachThread(pid, [&](pid_t tid) {
      held = held || InTable("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/fd/", file);
    });
    return held;
  };
  if (!file.shared) {
    // Its thread's table while the thread lives, else those of the rest of
    // its process.
    const std::string thread = "/proc/" + std::to_string(file.process) + "/task/" + std::to_string(file.thread);
    if (access(thread.c_str(), F_OK) == 0) return InTable(thread + "/fd/", file);
    return anyThread(file.process);
  }
  if (!halted) return true;
  for (const Writer& w : m_Writers)
    if (w.pidfd >= 0 && anyThread(w.pid)) return true;
  return false;
}

std::pair<uint64_t, uint64_t> WriteWatch::Counts(const SlotFile& file) {
  struct stat st;
  if (fstat(file.fd, &st) != 0) return {file.counted, file.names};
  const uint64_t names = std::max<uint64_t>(st.st_nlink, 1);
  return {FileCharge(st) * names, names};
}

uint64_t WriteWatch::SlotGrowth(const SlotFile& file) {
  const uint64_t now = Counts(file).first;
  return now > file.counted ? now - file.counted : 0;
}

uint64_t WriteWatch::SlotGrowth() const {
  uint64_t growth = 0;
  for (const SlotFile& f : m_SlotFiles) growth = Sum(growth, SlotGrowth(f));
  return growth;
}

uint64_t WriteWatch::Reserved(uint64_t limit) const {
  const uint64_t most = EntryCharge(limit, 0);
  uint64_t reserved = 0;
  for (const SlotFile& f : m_SlotFiles) {
    const uint64_t all = most * f.names;
    reserved = Sum(reserved, all > f.counted ? all - f.counted : 0);
  }
  return reserved;
}

bool WriteWatch::FitsAt(uint64_t limit, uint64_t adds, uint64_t names, uint64_t now) const {
  // A limit the watch lowered keeps part of the bound back for what the
  // files held are not (entries, files whose writes wait).
  constexpr uint64_t kKeptBack = 8u << 20;
  const uint64_t all = EntryCharge(limit, 0);
  const uint64_t added = all > now ? (all - now) * names : 0;
  const uint64_t kept = limit < m_Hard ? kKeptBack : 0;
  return Sum(Sum(m_Charged, Reserved(limit)), Sum(Sum(adds, added), kept)) <= m_Bound;
}

uint64_t WriteWatch::LimitThatFits(uint64_t floor, uint64_t most, uint64_t adds, uint64_t names, uint64_t now) const {
  const auto fits = [&](uint64_t limit) { return FitsAt(limit, adds, names, now); };
  if (floor > most || !fits(floor)) return 0;
  while (floor < most) {
    const uint64_t mid = floor + (most - floor + 1) / 2;
    if (fits(mid)) floor = mid;
    else most = mid - 1;
  }
  return floor;
}

bool WriteWatch::SetListedLimits(uint64_t limit) {
  bool set = true;
  for (const Writer& w : m_Writers) {
    if (w.pidfd < 0) continue;
    rlimit size{};
    if (prlimit(w.pid, RLIMIT_FSIZE, nullptr, &size) != 0) continue;  // gone
    if (size.rlim_cur == limit) continue;
    const rlim_t was = size.rlim_cur;
    size.rlim_cur = std::min<rlim_t>(limit, size.rlim_max);
    if (prlimit(w.pid, RLIMIT_FSIZE, &size, nullptr) != 0 && size.rlim_cur < was) set = false;
  }
  return set;
}

bool WriteWatch::LowerLimit(uint64_t adds, uint64_t names, uint64_t now) {
  // A file held may not be cut short of what it holds: the limit stays a
  // margin above the longest (and above the file being opened).
  constexpr uint64_t kMargin = 1u << 20;
  const auto floorOf = [&] {
    uint64_t longest = now;
    for (const SlotFile& f : m_SlotFiles) {
      struct stat st;
      longest = std::max<uint64_t>(longest, fstat(f.fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : m_Limit);
    }
    return Sum(longest, kMargin);
  };
  if (LimitThatFits(floorOf(), m_Limit, adds, names, now) == 0) return false;
  // A tree that never made a process is the one listed at its start: the
  // limit set there holds for every write that starts from now on, and
  // when no thread is in a write to a file held (which goes on to the
  // limit it started with) it holds for all, without a halt.
  if (!m_Forked) {
    if (m_Writers.empty()) List(m_Keeper);
    const uint64_t limit = LimitThatFits(floorOf(), m_Limit, adds, names, now);
    if (SetListedLimits(limit) && !SlotWriteUnderWay()) {
      m_Limit = limit;
      return true;
    }
  }
  // With the tree halted no write is under way (each had the limit it
  // started with) and no process is being made: then every process has
  // the new limit before any writes again.
  List(m_Keeper);
  HaltListed();
  bool lowered = false;
  if (AllHalted()) {
    LetGoClosed();
    const uint64_t limit = LimitThatFits(floorOf(), m_Limit, adds, names, now);
    if (limit > 0 && SetListedLimits(limit)) {
      // A process made while the tree was halting may be writing with the
      // limit it had: then the limit stays as charged.
      std::vector<pid_t> halted;
      for (const Writer& w : m_Writers) halted.push_back(w.pid);
      List(m_Keeper);
      lowered = std::all_of(m_Writers.begin(), m_Writers.end(), [&](const Writer& w) {
        return std::find(halted.begin(), halted.end(), w.pid) != halted.end();
      });
      if (lowered) m_Limit = limit;
    }
  }
  Signal(SIGCONT);
  return lowered;
}

void WriteWatch::RaiseLimit() {
  constexpr uint64_t kStep = 1u << 20;
  if (m_Limit >= m_Hard) return;
  // A held file the lowered limit stopped would look within a higher one.
  for (const SlotFile& f : m_SlotFiles)
    if (AtLoweredLimit(f)) m_Over = true;
  const uint64_t limit = LimitThatFits(m_Limit, m_Hard, 0, 0, 0);
  if (limit < std::min(m_Hard, m_Limit + kStep)) return;
  // Charged first: a process that misses the new limit keeps the lower.
  m_Limit = limit;
  if (m_Forked || m_Writers.empty()) List(m_Keeper);
  SetListedLimits(limit);
}

bool WriteWatch::SlotWriteUnderWay() const {
  bool writing = false;
  for (const Writer& w : m_Writers)
    if (w.pidfd >= 0) ForEachThread(w.pid, [&](pid_t tid) { writing = writing || MayWrite(w.pid, tid, -1); });
  return writing;
}

bool WriteWatch::AtLoweredLimit(const SlotFile& file) const {
  struct stat st;
  if (m_Limit >= m_Hard || fstat(file.fd, &st) != 0) return false;
  const uint64_t length = static_cast<uint64_t>(st.st_size);
  return length >= m_Limit && length > file.opened;
}

void WriteWatch::RefreshSlotFiles(bool halted, bool measured,
                                   const std::vector<std::pair<uint64_t, uint64_t>>& counts) {
  size_t kept = 0;
  for (size_t i = 0; i < m_SlotFiles.size(); ++i) {
    SlotFile f = m_SlotFiles[i];
    const auto [counted, names] = counts[i];
    // A measure that started the charge anew counted what it holds then.
    if (!measured && counted > f.counted) m_Charged = Sum(m_Charged, counted - f.counted);
    f.counted = std::max<uint64_t>(counted, measured ? 0 : f.counted);
    f.names = names;
    if (AtLoweredLimit(f)) m_Over = true;
    if (Held(f, halted)) {
      m_SlotFiles[kept++] = f;
      continue;
    }
    // Let go: what it adds from now on is charged at the gate, and what it
    // added since is charged now.
    m_Charged = Sum(m_Charged, SlotGrowth(f));
    close(f.fd);
  }
  const bool released = kept < m_SlotFiles.size();
  m_SlotFiles.resize(kept);
  if (released) RaiseLimit();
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
  std::lock_guard<std::mutex> lock(m_ListMutex);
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

bool WriteWatch::MeasureWhole(bool halted) {
  std::vector<pid_t> pids;
  for (const Writer& w : m_Writers) pids.push_back(w.pid);
  // The files in slots as they are before the walk, which finds them as
  // long or longer: what they add while it goes on stays charged.
  std::vector<std::pair<uint64_t, uint64_t>> counts(m_SlotFiles.size());
  for (size_t i = 0; i < m_SlotFiles.size(); ++i) counts[i] = Counts(m_SlotFiles[i]);
  const FolderUsage now = MeasureFolder(m_Folder, pids);
  m_Unreadable = now.complete || !m_Before.complete ? 0 : m_Unreadable + 1;
  // A measure that missed a folder is no new starting point for the charge.
  if (m_Unreadable == 0) m_Charged = now.bytes;
  RefreshSlotFiles(halted, m_Unreadable == 0, counts);
  return now.bytes <= m_Bound && m_Unreadable < kUnreadableMeasures;
}

bool WriteWatch::Within(pid_t keeper) {
  if (m_Over) return false;
  if (m_Closed) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    LookAtClosed();
  }
  if (m_Looks++ % kLooksPerMeasure != 0) return true;
  std::lock_guard<std::mutex> lock(m_Mutex);
  // What was let go since the last measure may not have landed yet: the
  // charge does not drop below it.
  const uint64_t charged = m_Charged + SlotGrowth();
  List(keeper);
  if (!MeasureWhole(false)) {
    m_Over = true;
    HaltListed();
    return false;
  }
  m_Charged = std::max(m_Charged, charged);
  return !m_Over;
}

void WriteWatch::Halt() {
  std::lock_guard<std::mutex> lock(m_ListMutex);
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
  {
    std::lock_guard<std::mutex> list(m_ListMutex);
    for (const Writer& w : m_Writers)
      if (w.pidfd >= 0) close(w.pidfd);
    m_Writers.clear();
  }
  for (const SlotFile& f : m_SlotFiles) {
    if (AtLoweredLimit(f)) m_Over = true;
    close(f.fd);
  }
  m_SlotFiles.clear();
  return MeasureWhole(false) && !m_Over;
}

}  // namespace ostrel
