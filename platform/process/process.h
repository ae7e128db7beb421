// Processes: started with an argument vector (never a shell string), waited
// for with a time-out, listed from /proc and ended only when they belong to
// the same user.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace platform::process {

// WaitForSingleObject results.
enum : uint32_t { kWaitObject0 = 0, kWaitTimeout = 258, kWaitFailed = 0xFFFFFFFF };

// The descriptor numbers the write gate keeps for the files its owner
// opens (Process::writeGateSlots): each holds the null device, read only,
// until the owner puts a file there.
inline constexpr int kGateSlotFirst = 1000;
inline constexpr int kGateSlots = 8;

struct StartOptions {
  std::string workDir;       // path text ("" = current directory)
  bool hideWindow = true;    // no meaning without a desktop; kept for callers
  std::vector<std::string> extraEnv;  // "NAME=value"
  // The child leads a process group of its own, so that TerminateGroup
  // also ends the processes it starts.
  bool ownGroup = false;
  // The child runs below a keeper process, which ends every process the
  // child starts, in whatever group or session, when the child ends or the
  // Process is terminated (also when this process ends); Wait sees the end
  // once they are all gone, with the child's exit code. Where the system
  // allows it the child is the first process of a PID namespace of its own
  // (process_tree.h), so that nothing it starts can signal the keeper or
  // escape it; elsewhere it cannot signal the keeper or this process (a
  // filter refuses it). The child leads a session of its own.
  bool containTree = false;
  // With containTree and a workDir: bytes the program may add to its
  // working folder (0 = no bound). Where the system lets the keeper mount
  // (a mount namespace, in a user namespace of its own when this process
  // may not make one alone), everything the tree writes in the folder goes
  // to a write layer over it, a tmpfs of that size holding one entry (file,
  // folder or deletion) per 4 KiB of it, at least 64: a write past it fails
  // (ENOSPC), and the folder itself is untouched until the owner merges the
  // layer (Process::writeLayer). Where it cannot, the program runs all the
  // same, without a layer: with writeGate, behind a gate its owner answers
  // (Process::writeGate); where neither can be made it is not started
  // (Start gives nullopt with errno ENOSYS).
  uint64_t writeLayerBytes = 0;
  bool writeGate = false;
  // Standard streams: stdin from the null device when set; stdout and
  // stderr into files (path texts, made anew: whatever was at the path, a
  // link, a FIFO or a file with another name, is removed first and never
  // written through; "NUL" the null device; "" = inherited).
  bool nullStdin = false;
  std::string stdoutPath;
  std::string stderrPath;
  // Or a descriptor of the caller's (a pipe it reads) as standard output
  // or error: the child gets a copy, the caller keeps and closes its own.
  int stdoutFd = -1;
  int stderrFd = -1;
  // Resource limits (bytes of address space, bytes per written file,
  // processes of the user; 0 = unchanged), set on the child as soon as it
  // has started, before the program it runs gets far; with containTree the
  // file size limit is set before it starts, so that no process of the
  // tree is ever without it.
  uint64_t addressSpaceLimit = 0;
  uint64_t fileSizeLimit = 0;
  uint64_t processLimit = 0;
};

class Process {
 public:
  Process() = default;
  explicit Process(pid_t pid) : pid_(pid) {}
  // tree: pid is the keeper of a child started with containTree.
  Process(pid_t pid, bool tree) : pid_(pid), tree_(tree) {}
  // With the write layer's upper folder or the write gate's listener, open
  // descriptors it takes over.
  Process(pid_t pid, bool tree, int writeLayer, int writeGate = -1, bool gateSlots = false);
  pid_t pid() const { return pid_; }
  // The upper folder of the write layer (StartOptions::writeLayerBytes), a
  // descriptor open for reading (O_DIRECTORY) that keeps the layer when the
  // tree is gone, closed with the last copy of this object; -1 without a
  // layer. Deletions show in it as character devices 0/0 (whiteouts), a
  // folder made anew over one that was there carries the xattr
  // "user.overlay.opaque" (or "trusted.overlay.opaque" when made without a
  // user namespace) with the value "y".
  int writeLayer() const { return layer_ ? *layer_ : -1; }
  // Without a layer, the listener of the write gate (process_tree.h): every
  // call of the tree that can add bytes to a file waits until the owner
  // answers it (SECCOMP_IOCTL_NOTIF_RECV and _SEND; it may let it go on),
  // and fails once the listener is closed, with the last copy of this
  // object. -1 without a gate.
  int writeGate() const { return gate_ ? *gate_ : -1; }
  // The gate's numbers (kGateSlotFirst on) are held in every process of
  // the tree: the owner may put files there (SECCOMP_IOCTL_NOTIF_ADDFD in
  // answer to an open), which the tree then writes without waiting.
  bool writeGateSlots() const { return gateSlots_; }
  bool valid() const { return pid_ > 0; }
  // kWaitObject0 when it ended (exit code stored: the exit status, or 128 +
  // the signal that ended it; none for a process this one did not start),
  // kWaitTimeout, kWaitFailed. timeoutMs 0xFFFFFFFF waits for ever.
  uint32_t Wait(uint32_t timeoutMs);
  std::optional<int> exitCode() const { return exitCode_; }
  // With containTree, both end the whole tree at once (EndTree), also when
  // the keeper was stopped.
  bool Terminate();
  // Ends the process and every process of its group, when it was started
  // with ownGroup; otherwise as Terminate.
  bool TerminateGroup();

 private:
  pid_t pid_ = -1;
  bool tree_ = false;
  std::optional<int> exitCode_;
  std::shared_ptr<const int> layer_;
  std::shared_ptr<const int> gate_;
  bool gateSlots_ = false;
};

// Starts argv[0] (a path text, or a bare name searched in PATH) with the
// arguments passed as they are (no shell); the working folder is a path text
// mapped like every file path. nullopt when it cannot be started, errno
// saying why.
std::optional<Process> Start(const std::vector<std::string>& argv, const StartOptions& options = {});

struct ProcessInfo {
  pid_t pid = 0;
  pid_t parentPid = 0;
  uid_t uid = 0;
  std::string exeName;   // file name of the executable ("notepad.exe" stays as is)
  std::filesystem::path exePath;
  std::vector<std::string> commandLine;
};
// The processes visible in /proc (Toolhelp snapshot).
std::vector<ProcessInfo> List();
// One process as List gives it, read afresh; nullopt when it is gone.
std::optional<ProcessInfo> InfoOf(pid_t pid);

// The processes other than this one that hold the file (a path text) open,
// read from /proc/<pid>/fd: Linux has no share modes that stop a second
// opener, so this is how a file an application still holds is found. The
// open files of other users' processes cannot be read and are passed over;
// nothing is changed in any process. Empty when nobody holds the file or it
// cannot be examined.
std::vector<ProcessInfo> HoldersOf(std::string_view path);
// The same for many files with one pass over /proc: element i holds the
// holders of paths[i].
std::vector<std::vector<ProcessInfo>> HoldersOfEach(const std::vector<std::string>& paths);
// A file is its device and inode, whatever name it was opened under.
using FileIdentity = std::pair<dev_t, ino_t>;
// The same for files known by identity (a walk by descriptors, whose paths
// may be too long to name): element i holds the holders of files[i], none
// for an empty one.
std::vector<std::vector<ProcessInfo>> HoldersOfFiles(const std::vector<std::optional<FileIdentity>>& files);

// The text of a small file of the process in /proc ("stat", "io",
// "fdinfo/3"; at most 4 KiB), "" when it cannot be read.
std::string ProcFileText(pid_t pid, std::string_view name);

// The processes below root (its children, theirs and so on), by the parent
// links in /proc; those that have ended (zombies) are left out.
std::vector<pid_t> Descendants(pid_t root);
// The processes of the process group that still run (zombies, which only
// wait to be reaped by whoever they were left to, left out).
std::vector<pid_t> GroupMembers(pid_t group);
// Ends root and every process below it: stops them all first (so that none
// starts another or moves while they are ended), then kills them and root
// (SIGKILL), whatever state root is in. False for pid 1, this process and
// a root that is gone.
bool EndTree(pid_t root);

// Ends the process (SIGKILL, like TerminateProcess) when it belongs to this
// user; false otherwise, and always for this process and for pid 1.
bool Terminate(pid_t pid);
// Ends every process of this user (never this one) whose executable name
// equals name case-insensitively, with or without ".exe"; the count ended.
int TerminateByName(std::string_view name);
// The same for a list of names with one pass over /proc: every process of
// this user whose name equals any of them; the count ended. listTaken, when
// given, tells whether the process list could be read at all.
int TerminateByNames(const std::vector<std::string_view>& names, bool* listTaken = nullptr);

// The command line as Windows passes it: one text, by default this
// process's arguments joined by blanks and quoted as the C runtime parses
// them (an argument with a blank or tab, or an empty one, in quotes; inner
// quotes escaped). Tests may set it.
std::string CommandLine();
void SetCommandLine(std::string_view commandLine);
// The name of the user running the process.
std::string UserName();

}  // namespace platform::process
