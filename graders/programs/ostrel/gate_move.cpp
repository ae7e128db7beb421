/*
 * Makes another thread's rename or link from descriptors held here rather than from the paths in
 * its memory. Read decodes the system call, copies both paths, splits each into folder and final
 * name and opens the folders. Folder and Source then let the caller judge what was opened, and
 * Make issues the call from the same descriptors. Source and Make rely on what Read fills in, so
 * they come only after it returned 0, and an object takes one call, since Read does not close
 * earlier descriptors.
 */
#include "graders/programs/ostrel/gate_move.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "graders/programs/ostrel/gate_open.h"

namespace ostrel {
namespace {

// What a descriptor of this process leads to, as a path; "" when it no
// longer has one.
std::string RealPath(int fd) {
  char text[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = readlink(link.c_str(), text, sizeof text - 1);
  if (n <= 0) return "";
  const std::string_view path(text, static_cast<size_t>(n));
  // The kernel marks a removed folder by adding " (deleted)" to the link text, which is then no
  // usable path.
  return path.starts_with('/') && !path.ends_with(" (deleted)") ? std::string(path) : "";
}

// Opens with how from base, never through a magic link: -1 with errno else.
int OpenWith(int base, const std::string& path, uint64_t flags) {
  open_how how{};
  how.flags = flags | O_CLOEXEC;
  how.resolve = RESOLVE_NO_MAGICLINKS;
  return static_cast<int>(syscall(SYS_openat2, base, path.c_str(), &how, sizeof how));
}

}  // namespace

CallerMove::~CallerMove() {
  // Descriptors start at -1, so a Read that stopped early leaves only the opened ones to close.
  for (int fd : m_Dirs)
    if (fd >= 0) close(fd);
  if (m_Source >= 0) close(m_Source);
}

bool CallerMove::Is(int nr) {
  switch (nr) {
#if defined(SYS_rename)
    case SYS_rename:
    case SYS_link:
#endif
#if defined(SYS_renameat)
    case SYS_renameat:
#endif
    case SYS_renameat2:
    case SYS_linkat:
      return true;
    default:
      return false;
  }
}

int CallerMove::Read(pid_t tid, int nr, const uint64_t args[6]) {
  const uint64_t here = static_cast<uint64_t>(AT_FDCWD);
  // These defaults fit rename and link, whose first two arguments are the paths, both relative to
  // the thread's working folder.
  uint64_t dirs[2] = {here, here}, texts[2] = {args[0], args[1]};
  unsigned flags = 0;
  switch (nr) {
#if defined(SYS_rename)
    case SYS_link:
      m_Link = true;
      break;
#endif
    case SYS_linkat:
      m_Link = true;
      flags = static_cast<unsigned>(args[4]);
      [[fallthrough]];
#if defined(SYS_renameat)
    case SYS_renameat:
#endif
    case SYS_renameat2:
      dirs[0] = args[0], texts[0] = args[1], dirs[1] = args[2], texts[1] = args[3];
      if (nr == SYS_renameat2) m_Flags = static_cast<unsigned>(args[4]);
      break;
    default:
      break;
  }
  m_Follow = m_Link && (flags & AT_SYMLINK_FOLLOW);
  m_Exchange = !m_Link && (m_Flags & RENAME_EXCHANGE);
  if (!ActsAsThread(tid)) return EXDEV;
  for (int n = 0; n < 2; ++n) {
    std::string path;
    if (!ReadCallerText(tid, texts[n], &path)) return EFAULT;
    // A descriptor's own file (AT_EMPTY_PATH) has no folder to judge.
    if (path.empty()) return m_Link && n == 0 && (flags & AT_EMPTY_PATH) ? EXDEV : ENOENT;
    int base = AT_FDCWD;
    if (!path.starts_with('/')) {
      const std::string proc = "/proc/" + std::to_string(tid);
      // Compared as int because a descriptor fills only the low 32 bits of the argument. A missing
      // fd entry below means the thread has no such descriptor, hence EBADF.
      const std::string folder =
          static_cast<int>(dirs[n]) == AT_FDCWD ? proc + "/cwd" : proc + "/fd/" + std::to_string(static_cast<int>(dirs[n]));
      base = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (base < 0) return errno == ENOENT ? EBADF : errno;
    }
    // The final name is the call's; its folder is opened here, once.
    size_t end = path.size();
    while (end > 1 && path[end - 1] == '/') --end;
    // Trailing slashes are skipped in the search but kept in the name: "/a/b/" gives folder "/a"
    // and name "b/", so the kernel still insists on a directory. "x" gives "." and "x".
    const size_t slash = path.find_last_of('/', end - 1);
    m_Names[n] = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    m_Dirs[n] = OpenWith(base, folder, O_PATH | O_DIRECTORY);
    // Saved first, as close may overwrite errno.
    const int error = errno;
    if (base >= 0) close(base);
    if (m_Dirs[n] < 0) return error == ELOOP || error == EXDEV ? EXDEV : error;
    m_Real[n] = RealPath(m_Dirs[n]);
  }
  if (m_Follow) {
    // The file a link of the source leads to, found here once.
    m_Source = OpenWith(m_Dirs[0], m_Names[0], O_PATH);
    if (m_Source < 0) return errno == ELOOP || errno == EXDEV ? EXDEV : errno;
  }
  return 0;
}

bool CallerMove::Source(struct stat* st) const {
  if (m_Source >= 0) return fstat(m_Source, st) == 0;
  return fstatat(m_Dirs[0], m_Names[0].c_str(), st, AT_SYMLINK_NOFOLLOW) == 0;
}

int CallerMove::Make() const {
  long done = 0;
  if (m_Source >= 0) {
    const std::string source = "/proc/self/fd/" + std::to_string(m_Source);
    // The /proc name is itself a link, so AT_SYMLINK_FOLLOW is needed to link the file behind the
    // descriptor.
    done = linkat(AT_FDCWD, source.c_str(), m_Dirs[1], m_Names[1].c_str(), AT_SYMLINK_FOLLOW);
  } else if (m_Link) {
    done = linkat(m_Dirs[0], m_Names[0].c_str(), m_Dirs[1], m_Names[1].c_str(), 0);
  } else {
    // With flags 0 this acts as a plain rename, so one call serves all three rename forms.
    done = syscall(SYS_renameat2, m_Dirs[0], m_Names[0].c_str(), m_Dirs[1], m_Names[1].c_str(), m_Flags);
  }
  return done == 0 ? 0 : errno;
}

}  // namespace ostrel
