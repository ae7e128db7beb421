#include "platform/process/process_tree.h"

#include "platform/process/process.h"

#include <dirent.h>
#include <endian.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace platform::process::detail {
namespace {

// Everything the keeper runs after the fork: the process it was forked from
// may have other threads, so only system calls, nothing that allocates or
// takes a lock.

// The parent in /proc/<name>/stat ("pid (comm) state ppid ..."), or -1.
pid_t ParentOf(const char* name) {
  char path[64] = "/proc/";
  size_t at = 6;
  for (const char* c = name; *c && at < sizeof path - 8; ++c) path[at++] = *c;
  for (const char* c = "/stat"; *c; ++c) path[at++] = *c;
  path[at] = '\0';
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char text[256];
  const ssize_t n = read(fd, text, sizeof text);
  close(fd);
  if (n <= 0) return -1;
  // The command name may hold blanks and ")"; the fields after it cannot.
  ssize_t i = n - 1;
  while (i >= 0 && text[i] != ')') --i;
  i += 4;  // ") S "
  if (i <= 3 || i >= n) return -1;
  pid_t parent = 0;
  for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) parent = parent * 10 + (text[i] - '0');
  return parent;
}

// SIGKILL to every process whose parent is this one, found in /proc (the
// parent field is what the kernel keeps; /proc/<pid>/task/*/children may
// miss children while the tree changes).
void KillChildren(pid_t self) {
  const int dir = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  alignas(dirent64) char entries[8192];
  for (;;) {
    const long n = syscall(SYS_getdents64, dir, entries, sizeof entries);
    if (n <= 0) break;
    for (long at = 0; at < n;) {
      const dirent64* entry = reinterpret_cast<const dirent64*>(entries + at);
      at += entry->d_reclen;
      pid_t pid = 0;
      const char* c = entry->d_name;
      for (; *c >= '0' && *c <= '9'; ++c) pid = pid * 10 + (*c - '0');
      if (*c != '\0' || pid <= 0) continue;
      if (ParentOf(entry->d_name) == self) kill(pid, SIGKILL);
    }
  }
  close(dir);
}

// Ends every process below the keeper. Each one's children come to the
// keeper (the subreaper) when it ends, so rounds of killing the children and
// reaping them end when no child is left.
void EndAllBelow() {
  const pid_t self = getpid();
  sigset_t child;
  sigemptyset(&child);
  sigaddset(&child, SIGCHLD);
  for (;;) {
    KillChildren(self);
    pid_t reaped = 0;
    while ((reaped = waitpid(-1, nullptr, WNOHANG)) > 0) {
    }
    if (reaped < 0 && errno == ECHILD) return;
    timespec moment{0, 20 * 1000 * 1000};
    sigtimedwait(&child, nullptr, &moment);
  }
}

void CloseAllFiles(bool keepSlots) {
  // The standard ones one by one: the write gate's filter refuses
  // close_range over them, and over the gate's numbers, which stay.
  for (int fd = 0; fd < 3; ++fd) close(fd);
  const unsigned first = kGateSlotFirst, end = kGateSlotFirst + kGateSlots;
  if (keepSlots ? syscall(SYS_close_range, 3u, first - 1, 0u) == 0 && syscall(SYS_close_range, end, ~0u, 0u) == 0
                : syscall(SYS_close_range, 3u, ~0u, 0u) == 0)
    return;
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  for (rlim_t fd = 0; fd < files.rlim_cur && fd < (1u << 20); ++fd)
    if (!keepSlots || fd < first || fd >= end) close(static_cast<int>(fd));
}

// Holds the write gate's numbers with the null device, read only and kept
// across exec, for the program to inherit: with them taken, no descriptor
// the program makes lands there. False (none held) when the limit on
// descriptors does not reach them.
bool HoldGateSlots() {
  const rlim_t end = kGateSlotFirst + kGateSlots;
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0) return false;
  if (files.rlim_cur < end) {
    if (files.rlim_max != RLIM_INFINITY && files.rlim_max < end) return false;
    files.rlim_cur = end;
    if (setrlimit(RLIMIT_NOFILE, &files) != 0) return false;
  }
  const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null < 0) return false;
  bool held = true;
  for (int fd = kGateSlotFirst; fd < static_cast<int>(end) && held; ++fd) held = dup2(null, fd) == fd;
  close(null);
  if (!held)
    for (int fd = kGateSlotFirst; fd < static_cast<int>(end); ++fd) close(fd);
  return held;
}

// Writes a short text to a /proc file; false when it cannot.
bool WriteProcFile(const char* path, const char* text, size_t size) {
  const int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = write(fd, text, size) == static_cast<ssize_t>(size);
  close(fd);
  return written;
}

// "<id> <id> 1", the map of a user namespace that holds only this id.
bool MapOneId(const char* path, unsigned id) {
  char digits[16];
  size_t n = 0;
  do digits[n++] = static_cast<char>('0' + id % 10);
  while ((id /= 10) != 0 && n < sizeof digits);
  char text[48];
  size_t at = 0;
  for (int twice = 0; twice < 2; ++twice) {
    for (size_t i = n; i > 0; --i) text[at++] = digits[i - 1];
    text[at++] = ' ';
  }
  text[at++] = '1';
  text[at++] = '\n';
  return WriteProcFile(path, text, at);
}

// The namespaces the keeper took.
struct Taken {
  bool pids = false;    // the next process it starts is the first of a PID namespace
  bool mounts = false;  // a mount namespace of its own
  bool user = false;    // inside a user namespace of its own
};

// Makes the next process the keeper starts the first one of a PID namespace
// of its own, and gives the keeper a mount namespace of its own when mounts
// is set. Then nothing below it can leave: when it ends the kernel ends
// every process left in the namespace, and none of them can name, signal or
// stop the keeper or any process outside. Without the right to make them
// (no CAP_SYS_ADMIN), they are made inside a user namespace that maps only
// this user and group, so files and rights stay as they are. Nothing when
// neither can be made (the system forbids user namespaces): the keeper then
// holds the tree as a subreaper alone; without a mount namespace when only
// that is refused.
Taken OwnNamespaces(bool mounts) {
  const int extra = mounts ? CLONE_NEWNS : 0;
  if (unshare(CLONE_NEWPID | extra) == 0) return {true, mounts, false};
  const uid_t uid = geteuid();
  const gid_t gid = getegid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWPID | extra) != 0) return mounts ? OwnNamespaces(false) : Taken{};
  // A process that changed its user (a service starting the grader as an
  // ordinary one) is not dumpable, and its /proc files are root's: the maps
  // could not be written. Dumpable just while they are.
  const int dumpable = prctl(PR_GET_DUMPABLE);
  if (dumpable == 0) prctl(PR_SET_DUMPABLE, 1);
  static const char kDeny[] = "deny";
  WriteProcFile("/proc/self/setgroups", kDeny, sizeof kDeny - 1);
  MapOneId("/proc/self/uid_map", uid);
  MapOneId("/proc/self/gid_map", gid);
  if (dumpable == 0) prctl(PR_SET_DUMPABLE, 0);
  return {true, mounts, true};
}

#if defined(__x86_64__)
constexpr uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr uint32_t kArch = AUDIT_ARCH_AARCH64;
#endif

// The low word of a call's argument (pids and signals are ints).
constexpr uint32_t ArgumentWord(int n) {
  return static_cast<uint32_t>(offsetof(seccomp_data, args) + 8 * n + (__BYTE_ORDER == __LITTLE_ENDIAN ? 0 : 4));
}

// Seccomp filters: a small program over the call's number and arguments,
// built on the stack (the keeper allocates nothing).
class Filter {
 public:
#if defined(__x86_64__) || defined(__aarch64__)
  // Calls of another architecture's numbering (32-bit) are refused whole;
  // leaves the call's number loaded.
  void OwnArchitectureOnly() {
    Load(offsetof(seccomp_data, arch));
    Add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0));
    Add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM));
    Load(offsetof(seccomp_data, nr));
#if defined(__x86_64__)
    Add(BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, __X32_SYSCALL_BIT, 0, 1));
    Add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM));
#endif
  }
#endif
  void Load(uint32_t offset) { Add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offset)); }
  // Refused when the loaded word equals value.
  void RefuseIf(uint32_t value) {
    Add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, value, 0, 1));
    Add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM));
  }
  void Add(sock_filter step) {
    if (size_ < kSteps) steps_[size_] = step;
    ++size_;
  }
  // Returns answer for the call when argument's low word is one of values
  // (and, with a condition, when the low word of argument when is value
  // too); leaves the call's number loaded.
  void AnswerIf(uint32_t call, int argument, const uint32_t* values, uint8_t count, uint32_t answer,
                int when = -1, uint32_t value = 0) {
    const uint8_t condition = when >= 0 ? 2 : 0;
    Add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, call, 0, static_cast<uint8_t>(condition + 2 + 2 * count)));
    if (when >= 0) {
      Load(ArgumentWord(when));
      Add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, value, 0, static_cast<uint8_t>(1 + 2 * count)));
    }
    Load(ArgumentWord(argument));
    for (uint8_t i = 0; i < count; ++i) {
      Add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, values[i], 0, 1));
      Add(BPF_STMT(BPF_RET | BPF_K, answer));
    }
    Load(offsetof(seccomp_data, nr));
  }
  // Returns answer for the call when argument's low word lies in
  // [first, first + count) (and, with a condition, when the low word of
  // argument when is value); leaves the call's number loaded.
  void AnswerInRange(uint32_t call, int argument, uint32_t first, uint32_t count, uint32_t answer, int when = -1,
                     uint32_t value = 0) {
    const uint8_t condition = when >= 0 ? 2 : 0;
    Add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, call, 0, static_cast<uint8_t>(condition + 4)));
    if (when >= 0) {
      Load(ArgumentWord(when));
      Add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, value, 0, 4));
    }
    Load(ArgumentWord(argument));
    Add(BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, first, 0, 2));
    Add(BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, first + count, 1, 0));
    Add(BPF_STMT(BPF_RET | BPF_K, answer));
    Load(offsetof(seccomp_data, nr));
  }
  // Added to the calling thread and everything it starts; false when the
  // program did not fit or the system refused it.
  bool Install() {
    if (size_ > kSteps) return false;
    sock_fprog program{size_, steps_};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) == 0;
  }
  // The same, for a filter that hands calls to a listener: its descriptor
  // (close-on-exec), or -1.
  int InstallWithListener() {
    if (size_ > kSteps) return -1;
    sock_fprog program{size_, steps_};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return -1;
    return static_cast<int>(syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program));
  }

 private:
  static constexpr unsigned short kSteps = 384;
  sock_filter steps_[kSteps];
  unsigned short size_ = 0;
};

// Without a PID namespace the program could signal the keeper and this
// process (same user): it may not. Signals to all (kill -1), to the keeper,
// to the process that started it or to that one's group are refused
// (EPERM), as are the calls whose target a filter cannot read (tkill,
// pidfd_send_signal) and tracing. Processes of its own tree it signals as
// before. Nothing when the system offers no filters.
void GuardOutside(pid_t parent) {
#if defined(__x86_64__) || defined(__aarch64__)
  const uint32_t keeper = static_cast<uint32_t>(getpid());
  const uint32_t owner = static_cast<uint32_t>(parent);
  const uint32_t ownerGroup = static_cast<uint32_t>(-getpgrp());
  Filter f;
  f.OwnArchitectureOnly();
  for (uint32_t call : {SYS_tkill, SYS_pidfd_send_signal, SYS_ptrace, SYS_process_vm_writev}) f.RefuseIf(call);
  // The calls with a target process: kill's first argument may also name
  // all processes or a group; the others' first one is a thread group.
  const struct {
    uint32_t call;
    bool groups;
  } targeted[] = {{SYS_kill, true}, {SYS_tgkill, false}, {SYS_rt_sigqueueinfo, false}, {SYS_rt_tgsigqueueinfo, false}};
  for (const auto& t : targeted) {
    const uint8_t checks = t.groups ? 4 : 2;
    f.Add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, t.call, 0, static_cast<uint8_t>(2 + 2 * checks)));
    f.Load(ArgumentWord(0));
    f.RefuseIf(keeper);
    f.RefuseIf(owner);
    if (t.groups) {
      f.RefuseIf(static_cast<uint32_t>(-1));
      f.RefuseIf(ownerGroup);
    }
    f.Load(offsetof(seccomp_data, nr));
  }
  f.Add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  f.Install();
#else
  (void)parent;
#endif
}

// Refuses (EPERM) every call that would set the resource's limit
// (setrlimit, prlimit64 with a new limit); reading it stays.
#if defined(__x86_64__) || defined(__aarch64__)
void KeepLimit(Filter& f, uint32_t resource) {
  const uint32_t refuse = SECCOMP_RET_ERRNO | EPERM;
#if defined(SYS_setrlimit)
  f.Add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_setrlimit, 0, 4));
  f.Load(ArgumentWord(0));
  f.Add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, resource, 0, 1));
  f.Add(BPF_STMT(BPF_RET | BPF_K, refuse));
  f.Load(offsetof(seccomp_data, nr));
#endif
  f.Add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_prlimit64, 0, 7));
  f.Load(ArgumentWord(1));
  f.Add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, resource, 0, 5));
  f.Load(ArgumentWord(2));
  f.Add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 2));
  f.Load(ArgumentWord(2) ^ 4);  // the other half of the pointer
  f.Add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 1, 0));
  f.Add(BPF_STMT(BPF_RET | BPF_K, refuse));
  f.Load(offsetof(seccomp_data, nr));
}
#endif

// The write gate (process_tree.h): the listener's descriptor, or -1 when
// the system offers no such filters. Writes to the standard output and
// error go on without waiting when they are no regular file (pipes the
// owner reads and charges, the null device): they stay so, since the
// program cannot close them (it seems to), put another file in their place
// or have them closed when it runs another program, nor make a listener of
// its own, which could. With slots (HoldGateSlots), writes to the gate's
// numbers go on without waiting too: only the owner puts files there (in
// answer to an open for writing, which waits at the gate), a close there
// waits for the owner to put the null device back, and the program cannot
// put a descriptor of its own there or have one closed when it runs
// another program.
int GateWrites(bool slots) {
#if defined(__x86_64__) || defined(__aarch64__)
  Filter f;
  f.OwnArchitectureOnly();
  uint32_t streams[2];
  uint8_t free = 0;
  for (int fd : {1, 2}) {
    struct stat st;
    if (fstat(fd, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) streams[free++] = static_cast<uint32_t>(fd);
  }
  const uint32_t allow = SECCOMP_RET_ALLOW, refuse = SECCOMP_RET_ERRNO | EPERM, done = SECCOMP_RET_ERRNO | 0;
  if (free > 0) {
    f.AnswerIf(SYS_write, 0, streams, free, allow);
    f.AnswerIf(SYS_writev, 0, streams, free, allow);
    f.AnswerIf(SYS_close, 0, streams, free, done);  // done, as far as the program can tell
#if defined(__x86_64__)
    f.AnswerIf(SYS_dup2, 1, streams, free, refuse);
#endif
    f.AnswerIf(SYS_dup3, 1, streams, free, refuse);
    f.AnswerIf(SYS_fcntl, 0, streams, free, refuse, 1, F_SETFD);
    f.AnswerIf(SYS_ioctl, 0, streams, free, refuse, 1, FIOCLEX);
    // close_range from 3 on only.
    f.Add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_close_range, 0, 4));
    f.Load(ArgumentWord(0));
    f.Add(BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 3, 1, 0));
    f.Add(BPF_STMT(BPF_RET | BPF_K, refuse));
    f.Load(offsetof(seccomp_data, nr));
  }
  if (slots) {
    const uint32_t first = kGateSlotFirst, count = kGateSlots;
    for (uint32_t call : {SYS_write, SYS_writev, SYS_pwrite64, SYS_pwritev, SYS_pwritev2})
      f.AnswerInRange(call, 0, first, count, allow);
    f.AnswerInRange(SYS_close, 0, first, count, SECCOMP_RET_USER_NOTIF);
#if defined(__x86_64__)
    f.AnswerInRange(SYS_dup2, 1, first, count, SECCOMP_RET_ERRNO | EBADF);
#endif
    f.AnswerInRange(SYS_dup3, 1, first, count, SECCOMP_RET_ERRNO | EBADF);
    // Kept across exec whatever the program asks: the number stays held.
    f.AnswerInRange(SYS_fcntl, 0, first, count, done, 1, F_SETFD);
    f.AnswerInRange(SYS_ioctl, 0, first, count, done, 1, FIOCLEX);
    f.AnswerInRange(SYS_ioctl, 0, first, count, done, 1, FIONCLEX);
    // A process made with a copy of the descriptors, or sharing this one's
    // table, holds the slots' files too: the owner is told of it (fork,
    // vfork, clone for anything but a thread of this process with its
    // table, unshare with CLONE_FILES). clone3 reads its flags from the
    // program's memory, which the program may change between the owner's
    // look and the kernel's: it is not there, and the C library uses clone.
#if defined(__x86_64__)
    for (uint32_t call : {SYS_fork, SYS_vfork}) {
      f.Add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, call, 0, 1));
      f.Add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF));
    }
#endif
    f.Add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone3, 0, 1));
    f.Add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS));
    const uint32_t thread = CLONE_THREAD | CLONE_FILES;
    f.Add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone, 0, 5));
    f.Load(ArgumentWord(0));
    f.Add(BPF_STMT(BPF_ALU | BPF_AND | BPF_K, thread));
    f.Add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, thread, 1, 0));
    f.Add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF));
    f.Load(offsetof(seccomp_data, nr));
    f.Add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_unshare, 0, 4));
    f.Load(ArgumentWord(0));
    f.Add(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_FILES, 0, 1));
    f.Add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF));
    f.Load(offsetof(seccomp_data, nr));
    // A close_range over them is not there: callers close one by one.
    f.Add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_close_range, 0, 5));
    f.Load(ArgumentWord(0));
    f.Add(BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, first + count, 3, 0));
    f.Load(ArgumentWord(1));
    f.Add(BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, first, 0, 1));
    f.Add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS));
    f.Load(offsetof(seccomp_data, nr));
    // The limit on file sizes is the owner's to set (it bounds what the
    // files in the slots may grow to): the program cannot change it.
    KeepLimit(f, RLIMIT_FSIZE);
  }
  // No core dump lands in the folder past the gate: the limit the keeper
  // set (none) is not the program's to raise, root's neither.
  KeepLimit(f, RLIMIT_CORE);
  if (free > 0 || slots) {
    f.Add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_seccomp, 0, 4));
    f.Load(ArgumentWord(1));
    f.Add(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, SECCOMP_FILTER_FLAG_NEW_LISTENER, 0, 1));
    f.Add(BPF_STMT(BPF_RET | BPF_K, refuse));
    f.Load(offsetof(seccomp_data, nr));
  }
  for (uint32_t call : {SYS_io_uring_setup, SYS_io_submit}) f.RefuseIf(call);
  for (uint32_t call : {SYS_write, SYS_pwrite64, SYS_writev, SYS_pwritev, SYS_pwritev2, SYS_sendfile, SYS_splice,
                        SYS_copy_file_range, SYS_truncate, SYS_ftruncate, SYS_fallocate, SYS_mkdirat, SYS_symlinkat,
                        SYS_linkat, SYS_mknodat, SYS_openat2, SYS_renameat2,
#if defined(SYS_renameat)
                        SYS_renameat,
#endif
#if defined(__x86_64__)
                        SYS_mkdir, SYS_symlink, SYS_link, SYS_mknod, SYS_creat, SYS_rename,
#endif
                       }) {
    f.Add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, call, 0, 1));
    f.Add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF));
  }
  // Opening makes an entry only with O_CREAT; with slots an open for
  // writing waits too, for the owner to open the file into a slot.
  const uint32_t opening = slots ? O_CREAT | O_WRONLY | O_RDWR : O_CREAT;
  const struct {
    uint32_t call;
    int flags;
  } opens[] = {
#if defined(__x86_64__)
      {SYS_open, 1},
#endif
      {SYS_openat, 2}};
  for (const auto& o : opens) {
    f.Add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, o.call, 0, 4));
    f.Load(ArgumentWord(o.flags));
    f.Add(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, opening, 0, 1));
    f.Add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF));
    f.Add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  }
  f.Add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  return f.InstallWithListener();
#else
  (void)slots;
  return -1;
#endif
}

// What the upper folder of a layer takes, tried on it before the overlay
// is mounted: the overlay deletes an entry of the folder below by a
// whiteout (a character device 0/0) and marks a folder made anew over one
// that was there (opaque) by an extended attribute, user.* in a user
// namespace (tmpfs takes those only from Linux 6.6 on), trusted.* else.
bool TakesWhiteouts(int upper) {
  static const char kProbe[] = ".velmora-probe";
  if (mknodat(upper, kProbe, S_IFCHR | 0600, makedev(0, 0)) != 0) return false;
  unlinkat(upper, kProbe, 0);
  return true;
}
bool TakesUserMarks(int upper) {
  static const char kProbe[] = "user.velmora-probe";
  if (fsetxattr(upper, kProbe, "y", 1, 0) != 0) return false;
  fremovexattr(upper, kProbe);
  return true;
}

// Mounts the write layer in the keeper's own mount namespace: the tmpfs on
// the private folder, its upper and work folders, the overlay on the working
// folder (with user xattrs in a user namespace, where the trusted ones
// cannot be set). Then the tmpfs leaves the namespace (the overlay holds
// its own reference), so that the program reaches the upper folder only
// through the overlay. The upper folder's descriptor, or -1: also when the
// tmpfs takes no whiteouts (the overlay could delete nothing). Where it
// takes no marks, the overlay is mounted with the trusted ones, which it
// then cannot set either and so goes without: as it would on such a tmpfs
// with user ones.
int MountLayer(const LayerPlan& plan, bool user) {
  // A copied namespace shares propagation with the one it was copied from:
  // made private first, none of its mounts reaches the parent's.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return -1;
  if (mount("velmora", plan.mountPoint, "tmpfs", MS_NOSUID | MS_NODEV, plan.tmpfsOptions) != 0) return -1;
  int upper = -1;
  if (mkdir(plan.upper, 0700) == 0 && mkdir(plan.work, 0700) == 0)
    upper = open(plan.upper, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The upper folder is the overlay's root: it starts with the folder's
  // rights, so that the program sees them and the owner what it changed.
  struct stat folder;
  if (upper >= 0 && (stat(plan.folder, &folder) != 0 || fchmod(upper, folder.st_mode & 0777) != 0)) {
    close(upper);
    upper = -1;
  }
  const auto overlay = [&](const char* options) {
    return mount("velmora", plan.folder, "overlay", MS_NOSUID | MS_NODEV, options) == 0;
  };
  bool mounted = false;
  if (upper >= 0 && TakesWhiteouts(upper)) {
    if (user && TakesUserMarks(upper)) mounted = overlay(plan.userOverlayOptions);
    else mounted = overlay(plan.overlayOptions) || overlay(plan.userOverlayOptions);
  }
  umount2(plan.mountPoint, MNT_DETACH);
  if (mounted) return upper;
  if (upper >= 0) close(upper);
  return -1;
}

// What comes with the keeper's report.
enum Handed { kNothing, kLayer, kGate, kGateWithSlots };

// Tells the parent the spawn's error and the program's id, with the layer's
// or the gate's descriptor when there is one.
void Report(int report, int error, pid_t program, int handed, Handed what) {
  int message[3] = {error, program, handed >= 0 ? what : kNothing};
  iovec part{message, sizeof message};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr header{};
  header.msg_iov = &part;
  header.msg_iovlen = 1;
  if (handed >= 0) {
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    cmsghdr* rights = CMSG_FIRSTHDR(&header);
    rights->cmsg_level = SOL_SOCKET;
    rights->cmsg_type = SCM_RIGHTS;
    rights->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(rights), &handed, sizeof handed);
  }
  while (sendmsg(report, &header, MSG_NOSIGNAL) < 0 && errno == EINTR) {
  }
}

// The keeper's report: its spawn's error, the program's id and what came
// with it, and that descriptor (-1 when none came). False when the keeper
// ended without reporting.
bool ReadReport(int report, int message[3], int* layer) {
  iovec part{message, 3 * sizeof(int)};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr header{};
  header.msg_iov = &part;
  header.msg_iovlen = 1;
  header.msg_control = control;
  header.msg_controllen = sizeof control;
  ssize_t n = 0;
  do n = recvmsg(report, &header, MSG_CMSG_CLOEXEC);
  while (n < 0 && errno == EINTR);
  *layer = -1;
  for (cmsghdr* c = n > 0 ? CMSG_FIRSTHDR(&header) : nullptr; c; c = CMSG_NXTHDR(&header, c)) {
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS && c->cmsg_len == CMSG_LEN(sizeof(int)))
      std::memcpy(layer, CMSG_DATA(c), sizeof(int));
  }
  return n == static_cast<ssize_t>(3 * sizeof(int));
}

// Lets the keeper's start of the program (a clone, its one call at the
// gate) go on, or returns when its report comes first: the program's own
// calls come after it, for the gate's owner.
void AnswerKeeper(int gate, pid_t keeper, int report) {
  seccomp_notif_sizes sizes{};
  if (gate < 0 || syscall(SYS_seccomp, SECCOMP_GET_NOTIF_SIZES, 0, &sizes) != 0) return;
  std::vector<char> request(std::max<size_t>(sizes.seccomp_notif, sizeof(seccomp_notif)));
  std::vector<char> reply(std::max<size_t>(sizes.seccomp_notif_resp, sizeof(seccomp_notif_resp)));
  for (;;) {
    pollfd waits[2] = {{report, POLLIN, 0}, {gate, POLLIN, 0}};
    if (poll(waits, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (waits[0].revents || (waits[1].revents & (POLLHUP | POLLERR | POLLNVAL))) return;
    std::fill(request.begin(), request.end(), 0);
    auto* call = reinterpret_cast<seccomp_notif*>(request.data());
    if (ioctl(gate, SECCOMP_IOCTL_NOTIF_RECV, call) != 0) {
      if (errno == EINTR || errno == ENOENT) continue;
      return;
    }
    std::fill(reply.begin(), reply.end(), 0);
    auto* answer = reinterpret_cast<seccomp_notif_resp*>(reply.data());
    answer->id = call->id;
    const bool own = static_cast<pid_t>(call->pid) == keeper;
    answer->error = own ? 0 : -EPERM;
    answer->flags = own ? SECCOMP_USER_NOTIF_FLAG_CONTINUE : 0;
    ioctl(gate, SECCOMP_IOCTL_NOTIF_SEND, answer);
    if (own) return;
  }
}

[[noreturn]] void Keep(pid_t parent, int report, const char* path, bool search,
                       const posix_spawn_file_actions_t* actions, const posix_spawnattr_t* attr, char* const argv[],
                       char* const envp[], const LayerPlan* layer, const int outputs[2], uint64_t fileSize) {
  // The program's standard output and error are the keeper's own, set
  // before the gate's filter looks at them.
  for (int fd : {1, 2})
    if (outputs[fd - 1] >= 0 && dup2(outputs[fd - 1], fd) < 0) _exit(127);
  // Every process of the tree has the limit from its first moment on.
  rlimit size{};
  if (fileSize > 0 && getrlimit(RLIMIT_FSIZE, &size) == 0) {
    size.rlim_cur = size.rlim_max = std::min<rlim_t>(size.rlim_max, fileSize);
    if (setrlimit(RLIMIT_FSIZE, &size) != 0) _exit(127);
  }
  // Nor does any process of it dump a core: the kernel writes it into the
  // folder without a call to bound, over a layer as past a gate.
  const rlimit none{0, 0};
  if (setrlimit(RLIMIT_CORE, &none) != 0) _exit(127);
  // What the keeper waits for: its children's ends and the stop signals.
  sigset_t watched;
  sigemptyset(&watched);
  for (int s : {SIGCHLD, SIGTERM, SIGINT, SIGHUP}) sigaddset(&watched, s);
  sigprocmask(SIG_BLOCK, &watched, nullptr);
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigaction(SIGCHLD, &plain, nullptr);  // an inherited SIG_IGN would reap children unseen
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  const Taken taken = OwnNamespaces(layer != nullptr);
  const int upper = taken.mounts ? MountLayer(*layer, taken.user) : -1;
  if (!taken.pids) GuardOutside(parent);
  // The gate's filter comes last, so that the calls the guard refuses never
  // reach the listener.
  const bool gating = layer && layer->gate && upper < 0;
  const bool slots = gating && HoldGateSlots();
  const int gate = gating ? GateWrites(slots) : -1;

  pid_t program = -1;
  // With slots the gate holds the keeper's own start of the program too
  // (a clone): the parent answers it before the program is there.
  if (gate >= 0 && slots) Report(report, 0, -1, gate, kGateWithSlots);
  // A program whose writes were to be bounded does not run unbounded.
  const int error = gating && gate < 0 ? ENOSYS
                    : search ? posix_spawnp(&program, path, actions, attr, argv, envp)
                             : posix_spawn(&program, path, actions, attr, argv, envp);
  if (gate >= 0 && slots) Report(report, error, program, -1, kNothing);
  else Report(report, error, program, upper >= 0 ? upper : gate, upper >= 0 ? kLayer : kGate);
  close(report);
  if (error != 0) _exit(127);
  CloseAllFiles(slots);

  int code = 128 + SIGKILL;
  for (;;) {
    int status = 0;
    pid_t reaped = 0;
    bool ended = false;
    while ((reaped = waitpid(-1, &status, WNOHANG)) > 0) {
      if (reaped == program) {
        ended = true;
        code = ExitCodeOf(status);
      }
    }
    if (ended || getppid() != parent) break;
    // The parent's end is seen by looking now and then: the death signal
    // would come when the thread that started the keeper ends.
    timespec second{1, 0};
    const int s = sigtimedwait(&watched, nullptr, &second);
    if (s > 0 && s != SIGCHLD) break;
  }
  EndAllBelow();
  _exit(code);
}

}  // namespace

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

int SpawnContained(const char* path, bool search, const posix_spawn_file_actions_t* actions,
                   const posix_spawnattr_t* attr, char* const argv[], char* const envp[], const LayerPlan* layer,
                   const int outputs[2], uint64_t fileSize, Contained* started) {
  // A socket, not a pipe: the layer's descriptor comes with the report.
  int report[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, report) != 0) return errno;
  const pid_t parent = getpid();
  const pid_t keeper = fork();
  if (keeper < 0) {
    const int error = errno;
    close(report[0]);
    close(report[1]);
    return error;
  }
  if (keeper == 0) {
    close(report[0]);
    Keep(parent, report[1], path, search, actions, attr, argv, envp, layer, outputs, fileSize);
  }
  close(report[1]);
  int message[3] = {ECHILD, -1, kNothing};
  int handed = -1;
  bool reported = ReadReport(report[0], message, &handed);
  if (reported && message[2] == kGateWithSlots) {
    AnswerKeeper(handed, keeper, report[0]);
    int gate = -1;
    reported = ReadReport(report[0], message, &gate);
    if (gate >= 0) close(gate);
    message[2] = kGateWithSlots;
  }
  close(report[0]);
  if (!reported || message[0] != 0) {
    if (handed >= 0) close(handed);
    while (waitpid(keeper, nullptr, 0) < 0 && errno == EINTR) {
    }
    return reported ? message[0] : ECHILD;
  }
  started->keeper = keeper;
  started->program = message[1];
  started->layer = message[2] == kLayer ? handed : -1;
  const bool gate = message[2] == kGate || message[2] == kGateWithSlots;
  started->gate = gate ? handed : -1;
  started->gateSlots = message[2] == kGateWithSlots;
  if (handed >= 0 && message[2] != kLayer && !gate) close(handed);
  return 0;
}

}  // namespace platform::process::detail
