#include "graders/programs/ostrel/gate_open.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/process/process.h"

namespace ostrel {
namespace {

// The line of a /proc status text that starts with name, "" when none.
std::string_view Line(std::string_view text, std::string_view name) {
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = text.substr(at, end - at);
    if (line.starts_with(name)) return line;
    at = end + 1;
  }
  return {};
}

// Whether this process opens files as the thread would: the same user,
// groups and capabilities in effect, and the same root.
bool OpensAsThread(pid_t tid, std::string_view status) {
  // This thread's own, read once: it never changes them.
  thread_local const std::string own =
      platform::process::ProcFileText(static_cast<pid_t>(syscall(SYS_gettid)), "status");
  for (const char* name : {"Uid:", "Gid:", "Groups:", "CapEff:"}) {
    const std::string_view line = Line(status, name);
    if (line.empty() || line != Line(own, name)) return false;
  }
  char root[8];
  const std::string link = "/proc/" + std::to_string(tid) + "/root";
  return readlink(link.c_str(), root, sizeof root) == 1 && root[0] == '/';
}

// The file opened by how, from base (a folder descriptor, or AT_FDCWD for
// an absolute path), never through a magic link: -1 with errno else.
int OpenFrom(int base, const std::string& path, const open_how& how) {
  return static_cast<int>(syscall(SYS_openat2, base, path.c_str(), &how, sizeof how));
}

// Whether the open file is a regular file outside /proc (whose files are
// each process's own).
bool Plain(int fd, struct stat* st) {
  struct statfs fs;
  return fstat(fd, st) == 0 && S_ISREG(st->st_mode) && fstatfs(fd, &fs) == 0 && fs.f_type != PROC_SUPER_MAGIC;
}

}  // namespace

bool ReadCallerText(pid_t tid, uint64_t at, std::string* text) {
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

CallerOpen::~CallerOpen() {
  if (m_Base >= 0) close(m_Base);
}

bool CallerOpen::Read(pid_t tid, int nr, const uint64_t args[6]) {
  uint64_t folder = static_cast<uint64_t>(AT_FDCWD), text = 0;
  switch (nr) {
#if defined(SYS_open)
    case SYS_open:
      text = args[0], m_Flags = static_cast<int>(args[1]), m_Mode = static_cast<mode_t>(args[2]);
      break;
#endif
#if defined(SYS_creat)
    case SYS_creat:
      text = args[0], m_Flags = O_CREAT | O_WRONLY | O_TRUNC, m_Mode = static_cast<mode_t>(args[1]);
      break;
#endif
    case SYS_openat:
      folder = args[0], text = args[1], m_Flags = static_cast<int>(args[2]), m_Mode = static_cast<mode_t>(args[3]);
      break;
    default:
      return false;
  }
  if ((m_Flags & O_ACCMODE) == O_RDONLY || (m_Flags & O_PATH)) return false;
  m_Tid = tid;
  const std::string status = platform::process::ProcFileText(tid, "status");
  const std::string_view mask = Line(status, "Umask:");
  if (mask.empty() || !OpensAsThread(tid, status)) return false;
  m_Umask = static_cast<mode_t>(strtoul(std::string(mask.substr(6)).c_str(), nullptr, 8)) & 0777;
  const std::string_view group = Line(status, "Tgid:");
  m_Process = group.size() > 5 ? static_cast<pid_t>(atoi(std::string(group.substr(5)).c_str())) : 0;
  const std::string_view parent = Line(status, "PPid:");
  m_Parent = parent.size() > 5 ? static_cast<pid_t>(atoi(std::string(parent.substr(5)).c_str())) : 0;
  if (!ReadCallerText(tid, text, &m_Path) || m_Path.empty()) return false;
  if (m_Path.starts_with('/')) return true;
  const std::string proc = "/proc/" + std::to_string(tid);
  const std::string base = static_cast<int>(folder) == AT_FDCWD ? proc + "/cwd"
                                                                 : proc + "/fd/" + std::to_string(static_cast<int>(folder));
  m_Base = open(base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  return m_Base >= 0;
}

CallerOpen::Found CallerOpen::LookUp(struct stat* st) const {
  open_how how{};
  how.flags = O_PATH | O_CLOEXEC | (m_Flags & O_NOFOLLOW);
  how.resolve = RESOLVE_NO_MAGICLINKS;
  const int fd = OpenFrom(m_Base >= 0 ? m_Base : AT_FDCWD, m_Path, how);
  if (fd < 0) return errno == ENOENT && (m_Flags & O_CREAT) ? Found::kAbsent : Found::kOther;
  const bool plain = Plain(fd, st);
  close(fd);
  if (!plain || ((m_Flags & O_CREAT) && (m_Flags & O_EXCL))) return Found::kOther;
  return Found::kRegular;
}

int CallerOpen::Open(struct stat* st, int* error) const {
  open_how how{};
  // Never waiting, never a terminal of this process's.
  how.flags = static_cast<uint64_t>(m_Flags) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  if (m_Flags & (O_CREAT | __O_TMPFILE)) how.mode = m_Mode & 07777;
  how.resolve = RESOLVE_NO_MAGICLINKS;
  umask(m_Umask);
  const int fd = OpenFrom(m_Base >= 0 ? m_Base : AT_FDCWD, m_Path, how);
  if (fd < 0) {
    // A magic link on the way, or flags this way of opening does not take:
    // the thread's own call tells.
    *error = errno == ELOOP || errno == EINVAL || errno == EXDEV || errno == ENOSYS ? 0 : errno;
    return -1;
  }
  if (!Plain(fd, st) || (!(m_Flags & O_NONBLOCK) && fcntl(fd, F_SETFL, m_Flags & ~O_NONBLOCK) != 0)) {
    close(fd);
    *error = 0;
    return -1;
  }
  return fd;
}

bool ActsAsThread(pid_t tid) { return OpensAsThread(tid, platform::process::ProcFileText(tid, "status")); }

bool OwnUmaskForThisThread() { return unshare(CLONE_FS) == 0; }

}  // namespace ostrel
