#include "platform/process/process_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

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

void CloseAllFiles() {
  if (syscall(SYS_close_range, 0u, ~0u, 0u) == 0) return;
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  for (rlim_t fd = 0; fd < files.rlim_cur && fd < (1u << 20); ++fd) close(static_cast<int>(fd));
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

// Makes the next process the keeper starts the first one of a PID namespace
// of its own. Then nothing below it can leave: when it ends the kernel ends
// every process left in the namespace, and none of them can name, signal or
// stop the keeper or any process outside. Without the right to make one
// (no CAP_SYS_ADMIN), it is made inside a user namespace that maps only
// this user and group, so files and rights stay as they are. False when
// neither can be made (the system forbids user namespaces): the keeper then
// holds the tree as a subreaper alone.
bool OwnPidNamespace() {
  if (unshare(CLONE_NEWPID) == 0) return true;
  const uid_t uid = geteuid();
  const gid_t gid = getegid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWPID) != 0) return false;
  static const char kDeny[] = "deny";
  WriteProcFile("/proc/self/setgroups", kDeny, sizeof kDeny - 1);
  MapOneId("/proc/self/uid_map", uid);
  MapOneId("/proc/self/gid_map", gid);
  return true;
}

[[noreturn]] void Keep(pid_t parent, int report, const char* path, bool search,
                       const posix_spawn_file_actions_t* actions, const posix_spawnattr_t* attr, char* const argv[],
                       char* const envp[]) {
  // What the keeper waits for: its children's ends and the stop signals.
  sigset_t watched;
  sigemptyset(&watched);
  for (int s : {SIGCHLD, SIGTERM, SIGINT, SIGHUP}) sigaddset(&watched, s);
  sigprocmask(SIG_BLOCK, &watched, nullptr);
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigaction(SIGCHLD, &plain, nullptr);  // an inherited SIG_IGN would reap children unseen
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  OwnPidNamespace();

  pid_t program = -1;
  const int error = search ? posix_spawnp(&program, path, actions, attr, argv, envp)
                           : posix_spawn(&program, path, actions, attr, argv, envp);
  const int message[2] = {error, program};
  (void)!write(report, message, sizeof message);
  close(report);
  if (error != 0) _exit(127);
  CloseAllFiles();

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
                   const posix_spawnattr_t* attr, char* const argv[], char* const envp[], Contained* started) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return errno;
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
    Keep(parent, report[1], path, search, actions, attr, argv, envp);
  }
  close(report[1]);
  int message[2] = {ECHILD, -1};
  ssize_t n = 0;
  do n = read(report[0], message, sizeof message);
  while (n < 0 && errno == EINTR);
  close(report[0]);
  if (n != static_cast<ssize_t>(sizeof message) || message[0] != 0) {
    while (waitpid(keeper, nullptr, 0) < 0 && errno == EINTR) {
    }
    return n == static_cast<ssize_t>(sizeof message) ? message[0] : ECHILD;
  }
  started->keeper = keeper;
  started->program = message[1];
  return 0;
}

}  // namespace platform::process::detail
