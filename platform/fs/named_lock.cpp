// Named locks (single instance, named mutexes) as lock files under run/,
// held with an open file description lock for as long as the process keeps
// them.
#include <fcntl.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "platform/fs/fs_internal.h"
#include "platform/text/text.h"

namespace platform::fs {

namespace fsys = std::filesystem;

namespace {

struct Held {
  int fd;
  pid_t pid;  // a forked child inherits the table but not the ownership
};

std::mutex g_mutex;
std::map<std::string, Held> g_held;

// A file name for a lock name: separators and other unsafe bytes become '_'
// so that a name never reaches outside run/.
std::optional<std::string> LockFileName(std::string_view name) {
  if (name.empty()) return std::nullopt;
  auto utf8 = text::GbkToUtf8(name);
  if (!utf8) return std::nullopt;
  std::string out;
  for (char c : *utf8) {
    auto u = static_cast<unsigned char>(c);
    out += (u < 0x20 || c == '/' || c == '\\' || c == ':') ? '_' : c;
  }
  if (out[0] == '.') out.insert(out.begin(), '_');
  return out + ".lock";
}

}  // namespace

bool AcquireNamedLock(std::string_view name) {
  auto file = LockFileName(name);
  if (!file) return detail::Fail(kErrorInvalidName);
  fsys::path run = SystemRoot() / "run";
  fsys::path path = run / *file;
  std::lock_guard lock(g_mutex);
  auto it = g_held.find(path.string());
  if (it != g_held.end()) {
    if (it->second.pid == getpid()) {
      SetLastError(kErrorSuccess);
      return true;
    }
    close(it->second.fd);
    g_held.erase(it);
  }
  std::error_code ec;
  fsys::create_directories(run, ec);
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return detail::Fail(detail::ErrorFromErrno(errno, path));
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 1;
  if (fcntl(fd, F_OFD_SETLK, &fl) != 0) {
    int err = errno;
    close(fd);
    return detail::Fail(err == EAGAIN || err == EACCES ? kErrorAlreadyExists : detail::ErrorFromErrno(err, path));
  }
  g_held[path.string()] = Held{fd, getpid()};
  SetLastError(kErrorSuccess);
  return true;
}

void ReleaseNamedLock(std::string_view name) {
  auto file = LockFileName(name);
  if (!file) return;
  std::string path = (SystemRoot() / "run" / *file).string();
  std::lock_guard lock(g_mutex);
  auto it = g_held.find(path);
  if (it == g_held.end()) return;
  close(it->second.fd);
  g_held.erase(it);
}

}  // namespace platform::fs
