#include "platform/process/process.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <ctime>
#include <memory>
#include <utility>

#include "platform/fs/fs.h"
#include "platform/process/process_tree.h"
#include "platform/text/text.h"

extern char** environ;

namespace platform::process {

namespace {

// Milliseconds on the monotonic clock (<chrono> does not build with a GBK
// execution character set).
int64_t NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool HasSeparator(std::string_view path) { return path.find_first_of("\\/:") != std::string_view::npos; }

// This process's environment with NAME=value entries replaced or added.
std::vector<std::string> Environment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
  for (const auto& entry : extra) {
    std::string_view name = std::string_view(entry).substr(0, entry.find('=') + 1);
    std::erase_if(env, [&](const std::string& old) { return old.starts_with(name); });
    env.push_back(entry);
  }
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> p;
  for (auto& t : texts) p.push_back(t.data());
  p.push_back(nullptr);
  return p;
}

bool Alive(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

// Real uid of a process from /proc, or nullopt when it is gone.
std::optional<uid_t> OwnerOf(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Uid:", 0) == 0) return static_cast<uid_t>(std::strtoul(line.c_str() + 4, nullptr, 10));
  }
  return std::nullopt;
}

}  // namespace

namespace {
std::shared_ptr<const int> Owned(int fd) {
  if (fd < 0) return nullptr;
  return std::shared_ptr<const int>(new int(fd), [](const int* owned) {
    close(*owned);
    delete owned;
  });
}
}  // namespace

Process::Process(pid_t pid, bool tree, int writeLayer, int writeGate, bool gateSlots)
    : pid_(pid), tree_(tree), layer_(Owned(writeLayer)), gate_(Owned(writeGate)), gateSlots_(gateSlots) {}

uint32_t Process::Wait(uint32_t timeoutMs) {
  if (exitCode_) return kWaitObject0;
  if (pid_ <= 0) return kWaitFailed;
  bool forever = timeoutMs == 0xFFFFFFFFu;
  int64_t deadline = NowMs() + timeoutMs;
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  if (pidfd < 0 && errno == ESRCH) {
    // Gone already (and reaped by someone else).
    return kWaitObject0;
  }
  bool ended = false;  // the pidfd said so (a process we did not start)
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      exitCode_ = detail::ExitCodeOf(status);
      break;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && (ended || (pidfd < 0 && !Alive(pid_)))) break;
    int64_t left = deadline - NowMs();
    if (!forever && left <= 0) {
      if (pidfd >= 0) close(pidfd);
      return kWaitTimeout;
    }
    int slice = forever || left > INT_MAX ? INT_MAX : static_cast<int>(left);
    if (pidfd >= 0) {
      pollfd p{pidfd, POLLIN, 0};
      int n = poll(&p, 1, slice);
      if (n < 0 && errno != EINTR) {
        close(pidfd);
        return kWaitFailed;
      }
      if (n > 0) ended = true;
    } else {
      // No pidfd (old kernel): look again in a few milliseconds.
      poll(nullptr, 0, slice < 5 ? slice : 5);
    }
  }
  if (pidfd >= 0) close(pidfd);
  return kWaitObject0;
}

bool Process::Terminate() {
  if (exitCode_) return false;
  // Not by asking the keeper: something below it may have stopped it.
  if (tree_) return EndTree(pid_);
  return process::Terminate(pid_);
}

bool Process::TerminateGroup() {
  if (tree_) return Terminate();
  if (exitCode_ || pid_ <= 1) return false;
  if (getpgid(pid_) != pid_) return Terminate();
  return ::kill(-pid_, SIGKILL) == 0;
}

namespace {

// The redirections of StartOptions as spawn actions; output files are
// opened here and their descriptors added to opened (closed by the caller
// once the child has them). For a contained tree the standard output and
// error go into outputs instead: its keeper sets them. False when a path
// cannot be mapped or opened.
bool AddStreams(posix_spawn_file_actions_t& actions, const StartOptions& options, std::vector<int>& opened,
                int outputs[2]) {
  if (options.nullStdin) posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  const struct {
    int fd;
    const std::string* path;
    int given;
  } streams[] = {{1, &options.stdoutPath, options.stdoutFd}, {2, &options.stderrPath, options.stderrFd}};
  for (const auto& [fd, path, given] : streams) {
    int file = given;
    if (file < 0 && path->empty()) continue;
    if (file < 0) {
      // The null device, or a file made anew, never written through what
      // stood at the path.
      file = text::EqualsNoCase(*path, "NUL") ? open("/dev/null", O_WRONLY | O_CLOEXEC) : fs::CreateFreshFile(*path);
      if (file < 0) return false;
      opened.push_back(file);
    }
    if (options.containTree) outputs[fd - 1] = file;
    else posix_spawn_file_actions_adddup2(&actions, file, fd);
  }
  return true;
}

// A path in a mount option text: the separators of options and of lower
// folders escaped.
std::string OptionPath(const std::string& path) {
  std::string escaped;
  for (char c : path) {
    if (c == ',' || c == ':' || c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

// The parent's side of a write layer: the empty private folder the keeper
// mounts the tmpfs on (the mount lives in the keeper's namespace only, so
// the folder is removed again here once the keeper has reported) and the
// texts the keeper mounts with.
class LayerTexts {
 public:
  LayerTexts(const std::string& folder, uint64_t bytes) {
    std::error_code error;
    std::string name = (std::filesystem::temp_directory_path(error) / "velmora-layer-XXXXXX").string();
    if (error || !mkdtemp(name.data())) return;
    mountPoint_ = name;
    upper_ = name + "/u";
    work_ = name + "/w";
    // One entry per page: as many files, folders and deletions as the
    // bytes would hold in pages of their own.
    const uint64_t entries = std::max<uint64_t>(bytes / 4096, 64);
    tmpfs_ = "size=" + std::to_string(bytes) + ",nr_inodes=" + std::to_string(entries) + ",mode=0700";
    // No redirects (a renamed folder would be a reference to the lower
    // one) and no metadata-only copies: every entry of the upper folder
    // holds all of what it is.
    overlay_ = "lowerdir=" + OptionPath(folder) + ",upperdir=" + OptionPath(upper_) + ",workdir=" + OptionPath(work_) +
               ",redirect_dir=nofollow,metacopy=off,index=off";
    userOverlay_ = overlay_ + ",userxattr";
    folder_ = folder;
  }
  ~LayerTexts() {
    if (!mountPoint_.empty()) rmdir(mountPoint_.c_str());
  }
  LayerTexts(const LayerTexts&) = delete;
  LayerTexts& operator=(const LayerTexts&) = delete;
  // nullptr when the folder could not be made.
  detail::LayerPlan* Plan() {
    if (mountPoint_.empty()) return nullptr;
    plan_ = {folder_.c_str(), mountPoint_.c_str(), upper_.c_str(),      work_.c_str(),
             tmpfs_.c_str(),  overlay_.c_str(),    userOverlay_.c_str()};
    return &plan_;
  }

 private:
  std::string folder_, mountPoint_, upper_, work_, tmpfs_, overlay_, userOverlay_;
  detail::LayerPlan plan_;
};

void SetLimits(pid_t pid, const StartOptions& options) {
  // A contained tree has its file size limit from the keeper.
  const std::pair<int, uint64_t> limits[] = {{RLIMIT_AS, options.addressSpaceLimit},
                                             {RLIMIT_FSIZE, options.containTree ? 0 : options.fileSizeLimit},
                                             {RLIMIT_NPROC, options.processLimit}};
  for (const auto& [resource, value] : limits) {
    if (value == 0) continue;
    rlimit limit{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
    prlimit(pid, static_cast<__rlimit_resource>(resource), &limit, nullptr);
  }
}

}  // namespace

std::optional<Process> Start(const std::vector<std::string>& argv, const StartOptions& options) {
  if (argv.empty() || argv[0].empty()) return std::nullopt;
  std::vector<std::string> args = argv;
  bool search = !HasSeparator(argv[0]);
  if (search) {
    args[0] = text::GbkToUtf8Lossy(argv[0]);
  } else {
    std::optional<std::filesystem::path> native = fs::ToNative(argv[0]);
    if (!native) return std::nullopt;
    args[0] = native->string();
  }
  std::vector<std::string> env = Environment(options.extraEnv);
  std::vector<char*> argp = Pointers(args);
  std::vector<char*> envp = Pointers(env);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  std::string workDir;
  if (!options.workDir.empty()) {
    std::optional<std::filesystem::path> native = fs::ToNative(options.workDir);
    if (!native) {
      posix_spawn_file_actions_destroy(&actions);
      return std::nullopt;
    }
    workDir = native->string();
    posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
  }
  std::vector<int> opened;
  const auto closeOpened = [&] {
    for (int fd : opened) close(fd);
  };
  int outputs[2] = {-1, -1};
  if (!AddStreams(actions, options, opened, outputs)) {
    closeOpened();
    posix_spawn_file_actions_destroy(&actions);
    return std::nullopt;
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (options.containTree) {
    // A session of its own (and so a group): it cannot join this process's
    // group, and kill 0 reaches only its own.
    flags |= POSIX_SPAWN_SETSID;
  } else if (options.ownGroup) {
    flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&attr, 0);
  }
  posix_spawnattr_setflags(&attr, flags);

  pid_t pid = -1, program = -1;
  int layer = -1, gate = -1;
  bool gateSlots = false;
  int r = 0;
  if (options.containTree) {
    std::optional<LayerTexts> texts;
    if (options.writeLayerBytes > 0 && !workDir.empty()) texts.emplace(workDir, options.writeLayerBytes);
    detail::LayerPlan* plan = texts ? texts->Plan() : nullptr;
    if (plan) plan->gate = options.writeGate;
    detail::Contained started;
    r = detail::SpawnContained(args[0].c_str(), search, &actions, &attr, argp.data(), envp.data(), plan, outputs,
                               options.fileSizeLimit, &started);
    pid = started.keeper;
    program = started.program;
    layer = started.layer;
    gate = started.gate;
    gateSlots = started.gateSlots;
  } else {
    r = search ? posix_spawnp(&pid, args[0].c_str(), &actions, &attr, argp.data(), envp.data())
               : posix_spawn(&pid, args[0].c_str(), &actions, &attr, argp.data(), envp.data());
    program = pid;
  }
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  closeOpened();
  if (r != 0) {
    errno = r;
    return std::nullopt;
  }
  SetLimits(program, options);
  return Process(pid, options.containTree, layer, gate, gateSlots);
}

bool Terminate(pid_t pid) {
  if (pid <= 1 || pid == getpid()) return false;
  std::optional<uid_t> owner = OwnerOf(pid);
  if (!owner || *owner != getuid()) return false;
  return kill(pid, SIGKILL) == 0;
}

}  // namespace platform::process
