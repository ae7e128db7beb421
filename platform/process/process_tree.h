// Inside the process layer: starting a program under a keeper, a child of
// this process that is a child subreaper, so that every process the program
// starts stays below the keeper whatever group or session it moves to. The
// keeper ends them all (SIGKILL) and exits with the program's exit code when
// the program ends, when it is sent SIGTERM, SIGINT or SIGHUP, or when this
// process is gone. Where the system allows it, the program is the first
// process of a PID namespace of its own (in a user namespace that maps only
// this user when this process may not make one alone): then the kernel ends
// what is left when the program ends, and nothing below can signal, stop or
// leave the keeper; elsewhere the subreaper alone holds them, and a
// seccomp filter refuses the program's signals to the keeper, to this
// process and its group and to all at once (kill -1), and tracing.
//
// With a write layer the keeper also takes a mount namespace of its own
// (its mounts private, so that nothing reaches this process's), mounts a
// size-bounded tmpfs on an empty private folder and an overlay of it on the
// working folder, so that everything the program writes there lands in the
// tmpfs, and hands the parent a descriptor of the overlay's upper folder.
// The tmpfs is tried first: one that takes no whiteouts gives no layer; one
// that takes no user xattrs (tmpfs before Linux 6.6) gives an overlay
// without marks, where the program cannot remove a folder that was there
// once it emptied it, nor make a folder where an entry was removed (EIO).
// When a step fails the program runs without the layer; asked for, its
// writes then pass a gate instead: a seccomp filter holds every call that
// can add bytes to a file (write, pwrite64, writev, pwritev, pwritev2,
// sendfile, splice, copy_file_range, truncate, ftruncate, fallocate), or
// an entry to a folder (open with O_CREAT, creat, openat2, mkdir, mknod,
// symlink, link, rename and their *at forms), until the owner of the
// filter's listener lets it go on or fails it, and refuses the asynchronous
// ones whose writes no filter sees (io_uring, io_submit). Writes to a
// standard output or error that is no regular file go on at once; the
// program cannot close those or put another file in their place. So do
// writes to the gate's numbers (kGateSlotFirst on), which the keeper holds
// with the null device for the program to inherit, where the limit on
// descriptors reaches them: only the owner puts files there, in answer to
// an open for writing, which then waits at the gate too, as does every
// call that makes a process holding or sharing them (clone3, whose flags
// no filter reads, is not there: ENOSYS), and the program cannot change
// its limit on file sizes, which bounds what those files grow to. Where
// the filter cannot be set either, the program is not started.
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <cstdint>

namespace platform::process::detail {

struct Contained {
  pid_t keeper = -1;
  pid_t program = -1;
  int layer = -1;  // the upper folder of the write layer (O_DIRECTORY), or -1
  int gate = -1;   // without a layer, the listener of the write gate, or -1
  bool gateSlots = false;  // the gate's numbers are held (Process::writeGateSlots)
};

// What the keeper needs to make a write layer, all prepared before the fork
// (the keeper allocates nothing): native paths, and the mount option texts
// with the paths in them escaped.
struct LayerPlan {
  const char* folder = nullptr;      // the working folder: lower folder and mount target
  const char* mountPoint = nullptr;  // an empty private folder for the tmpfs
  const char* upper = nullptr;       // mountPoint/u
  const char* work = nullptr;        // mountPoint/w
  const char* tmpfsOptions = nullptr;
  const char* overlayOptions = nullptr;      // trusted xattrs (real root)
  const char* userOverlayOptions = nullptr;  // user xattrs (in a user namespace)
  bool gate = false;                         // a write gate where no layer is made
};

// Spawns the program from the keeper with the prepared actions and
// attributes (searching PATH when search is set), below a write layer when
// layer is given, with outputs (this process's descriptors, or -1 to keep
// what the keeper has) as its standard output and error, and fileSize (0:
// as it is) as the limit on file sizes of every process of the tree, set
// in the keeper before the program starts, with no core dumps (the limit
// on cores 0, hard limit too, which the gate's filter also keeps root from
// raising: the kernel writes a core where no gate sees it). The keeper's and
// the program's ids and the layer's or the gate's descriptor (close-on-exec,
// the caller's to close), or an error number when either could not be
// started: ENOSYS when a gate was asked for and neither it nor the layer
// could be made.
int SpawnContained(const char* path, bool search, const posix_spawn_file_actions_t* actions,
                   const posix_spawnattr_t* attr, char* const argv[], char* const envp[], const LayerPlan* layer,
                   const int outputs[2], uint64_t fileSize, Contained* started);

// A wait status as an exit code: the exit status, or 128 + the signal.
int ExitCodeOf(int status);

}  // namespace platform::process::detail
