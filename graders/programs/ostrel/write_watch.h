// Watching what a running tree of processes adds to its working folder,
// often and cheaply enough that it overshoots the bound by little: the
// fallback where no write layer can be made (the system forbids user
// namespaces, write_layer.h), since how far it overshoots depends on how
// soon it looks, which a busy machine delays.
//
// Every few looks the folder is measured whole (folder_usage.h: whatever
// rights the program set, with the files its processes hold open) and the
// tree is listed again. In between, what its processes wrote since then
// (their write counters in /proc: bytes passed to write calls, pages
// dirtied through mappings, whichever is more) is added to that measure,
// which can only overstate the growth. Past the bound, the tree is halted
// (SIGSTOP) and the folder measured whole again: it resumes when that
// measure is within the bound (it only rewrote files), and stays halted for
// the caller to end it otherwise. Native paths.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "graders/programs/ostrel/folder_usage.h"

namespace ostrel {

class WriteWatch {
 public:
  // Measures the folder as it is before the tree starts.
  WriteWatch(std::filesystem::path folder, uint64_t growth);
  ~WriteWatch();
  WriteWatch(const WriteWatch&) = delete;
  WriteWatch& operator=(const WriteWatch&) = delete;

  // One look at the tree below keeper. False, with the tree halted, when
  // the folder grew by more than growth, or part of it that could be read
  // before cannot be read now (for a few measures in a row).
  bool Within(pid_t keeper);
  // Stops every process of the tree listed so far, at once.
  void Halt();
  // The folder measured once the tree has ended: within the bound.
  bool EndedWithin();

 private:
  struct Writer {
    pid_t pid = 0;
    int pidfd = -1;
    uint64_t written = 0;  // the counter at the last whole measure
  };
  void List(pid_t keeper);
  bool MeasureWhole();
  void Signal(int signal);

  std::filesystem::path m_Folder;
  FolderUsage m_Before;
  uint64_t m_Bound = 0;
  uint64_t m_Measured = 0;  // the last whole measure
  uint32_t m_Looks = 0;
  uint32_t m_Unreadable = 0;  // whole measures in a row that could not read all
  std::vector<Writer> m_Writers;
};

}  // namespace ostrel
