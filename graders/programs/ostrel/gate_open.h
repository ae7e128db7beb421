// An open for writing that waits at the write gate (write_watch.h), made by
// the grader for the waiting thread, as that thread would make it: the same
// user, groups and capabilities, the same root, its own folder or the
// folder descriptor it names, its umask. A path through a magic link
// (/proc/<pid>/fd, /dev/stdout) or a file of /proc leads elsewhere for the
// grader than for the thread: such a call, like any this process cannot
// make as the thread would, is left to the thread (Read or LookUp false).
// Native paths.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace ostrel {

class CallerOpen {
 public:
  CallerOpen() = default;
  ~CallerOpen();
  CallerOpen(const CallerOpen&) = delete;
  CallerOpen& operator=(const CallerOpen&) = delete;

  // Takes the call nr (open, openat or creat asking for writing) of thread
  // tid: false for any other call, or one this process cannot make as the
  // thread would.
  bool Read(pid_t tid, int nr, const uint64_t args[6]);
  // The file the call names as it is now: kRegular (st tells it), kAbsent
  // (the call makes it), kOther (leave the call to the thread: another kind
  // of file, or an error the thread's own call should give).
  enum class Found { kRegular, kAbsent, kOther };
  Found LookUp(struct stat* st) const;
  // Opens the file as the call asks: this process's descriptor of it
  // (close-on-exec) with st telling it, or -1 with the error the call fails
  // with in *error (0 when the call is to be left to the thread after all:
  // no regular file once opened, or an open this process could not make as
  // the thread would).
  int Open(struct stat* st, int* error) const;
  int flags() const { return m_Flags; }
  pid_t process() const { return m_Process; }  // the thread's process
  pid_t parent() const { return m_Parent; }    // and that one's parent

 private:
  pid_t m_Tid = 0;
  pid_t m_Process = 0;
  pid_t m_Parent = 0;
  int m_Base = -1;  // the folder a relative path starts from, or -1 for an absolute one
  std::string m_Path;
  int m_Flags = 0;
  mode_t m_Mode = 0;
  mode_t m_Umask = 0;
};

// A text (a path) at address at in the thread's memory; false when it
// cannot be read or is longer than a path may be.
bool ReadCallerText(pid_t tid, uint64_t at, std::string* text);

// Whether this process makes calls on files as the thread would: the same
// user, groups and capabilities in effect, and the same root.
bool ActsAsThread(pid_t tid);

// Once on a thread that opens for others: its own umask from now on, which
// leaves the rest of this process's alone. False when it cannot have one.
bool OwnUmaskForThisThread();

}  // namespace ostrel
