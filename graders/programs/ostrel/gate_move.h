// A rename or link that waits at the write gate (write_watch.h), made by
// the grader for the waiting thread on the folders it judged: each path's
// folder is opened once, as the thread reaches it, and the call made from
// those, so that nothing the program changes afterwards (the path in its
// memory, a folder or link on the way) moves what the call brings in. The
// final names are the thread's own; a magic link (/proc/<pid>/fd) on the
// way, or a thread this process cannot act as, leaves the call unread.
// Native paths.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace ostrel {

class CallerMove {
 public:
  CallerMove() = default;
  ~CallerMove();
  CallerMove(const CallerMove&) = delete;
  CallerMove& operator=(const CallerMove&) = delete;

  // Whether nr is such a call (rename, renameat, renameat2, link, linkat).
  static bool Is(int nr);
  // Takes the call nr of thread tid: 0, or the error to refuse it with
  // (EFAULT for a path that cannot be read; EXDEV for a call this process
  // cannot make as the thread would).
  int Read(pid_t tid, int nr, const uint64_t args[6]);
  // The folder a path (0: the source, 1: the target) names its entry in,
  // resolved ("" when it cannot be told: a folder not there, deleted).
  const std::string& Folder(int n) const { return m_Real[n]; }
  // The entry the source names now (followed for a link asking so): false
  // when there is none.
  bool Source(struct stat* st) const;
  bool link() const { return m_Link; }
  bool follow() const { return m_Follow; }
  bool exchange() const { return m_Exchange; }
  // Makes the call on the folders opened: 0 or the error it failed with.
  int Make() const;

 private:
  int m_Dirs[2] = {-1, -1};
  int m_Source = -1;  // what a link that follows the source links (O_PATH)
  std::string m_Names[2];
  std::string m_Real[2];
  bool m_Link = false, m_Follow = false, m_Exchange = false;
  unsigned m_Flags = 0;  // renameat2's
};

}  // namespace ostrel
