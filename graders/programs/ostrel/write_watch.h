// Bounding what a running tree of processes adds to its working folder
// where no write layer can be made (the system forbids user namespaces,
// write_layer.h): at the tree's write gate (Process::writeGate), however
// busy the machine.
//
// Every call that can add bytes to a file, or an entry to a folder, waits
// at the gate until it is charged what it adds, told from the file as it is
// now: a write to where it ends (the descriptor's position, the offset it
// gives, the end of a file opened for appending, whatever offset it gives),
// a truncation or an allocation to the length and blocks it sets (a file
// counts its length or its blocks, whichever is more), a new entry a block
// and its share of its folder's blocks, a new name of a file what the file
// counts (every name counts); what is no regular file adds nothing. A
// rename or link is made by the watch, on the folders it judged
// (gate_move.h), so that nothing the program changes afterwards changes
// what it brings; one that would bring an entry from outside the folder
// into it fails (EXDEV: programs copy it instead, each write charged). A call
// whose charge would pass the bound halts the tree (SIGSTOP to every
// thread, and waits until they have all stopped, so that every write let go
// has landed), measures the folder whole (folder_usage.h: whatever rights
// the program set, with the files its processes hold open), tells again
// what the call adds and starts the charge again from that measure: the
// call goes on when that stays within the bound, and the tree resumes;
// otherwise it fails (ENOSPC) and the tree stays halted for the caller to
// end it. Its standard output and error come to the caller through pipes,
// written to its files with ChargeOutput. Where the tree holds the gate's
// numbers (Process::writeGateSlots) a regular file opened for writing is
// opened by the watch into one of them (gate_open.h), where the tree writes
// it without waiting: it is charged at the open what it may grow to, the
// largest file the tree may write (its RLIMIT_FSIZE, which the program
// cannot change) for each of its names, while the tree holds it there, and
// after a close while another thread of its process may be in a write to
// it (which goes on to the limit it started with).
// When that does not fit while the files held, not what the folder holds,
// take the room, they share it: with the tree halted the watch lowers that
// limit for every process of the tree (never below what a file held holds
// and a margin, and keeping part of the bound back for the rest), and
// gives it back as far as fits once files are let go; a file found at a
// lowered limit has filled its share, and the run is past the bound. When
// even that does not fit, or the open is one the watch cannot make as the
// thread would, the call goes on as before and every write to the file
// waits. A file in a process's table when it makes another (fork, or a
// clone or unshare that copies or shares its descriptors), and every file
// opened later into a table shared so (clone with CLONE_FILES), stays
// charged so until a halt finds no process of the tree holding it; a file a
// process opens after a copy was made is its own. The whole measures
// the caller asks for between (Within) find what no call tells: what
// another thread changed between a call's charge and the call itself. What
// a call names in the program's memory is read before the watch takes its
// lock, so that a read the program makes wait (a page never filled) holds
// up neither the caller's looks nor its Halt. Native paths.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "graders/programs/ostrel/folder_usage.h"
#include "graders/programs/ostrel/gate_move.h"
#include "graders/programs/ostrel/gate_open.h"

namespace ostrel {

class WriteWatch {
 public:
  // Measures the folder as it is before the tree starts.
  WriteWatch(std::filesystem::path folder, uint64_t growth);
  // Stops answering the gate: calls still waiting there fail.
  ~WriteWatch();
  WriteWatch(const WriteWatch&) = delete;
  WriteWatch& operator=(const WriteWatch&) = delete;

  // Answers the gate (Process::writeGate) of the tree below keeper from now
  // on, on a thread of its own.
  // With slots, the tree holds the gate's numbers.
  void Answer(int gate, pid_t keeper, bool slots = false);
  // One look at the tree below keeper, every few milliseconds. False, with
  // the tree halted, when a call at the gate or a whole measure (made every
  // few looks) found the folder past the bound, or part of it that could be
  // read before cannot be read now (for a few measures in a row).
  bool Within(pid_t keeper);
  // Stops every process of the tree listed so far, at once, whatever the
  // answering thread waits on.
  void Halt();
  // The folder measured once the tree has ended: within the bound.
  bool EndedWithin();
  // Charges what writing bytes more to an output file of this length (in
  // the folder) adds, as a call at the gate: false when that would pass the
  // bound (the tree is then halted).
  bool ChargeOutput(pid_t keeper, uint64_t length, uint64_t bytes);

 private:
  struct Writer {
    pid_t pid = 0;
    int pidfd = -1;
  };
  // A call let go after a halt: the same call made again once the tree
  // resumed (the halt interrupted it) is charged what it adds in truth.
  struct Allowed {
    pid_t tid = 0;
    int nr = -1;
    uint64_t args[6] = {};
    uint64_t charge = 0;
    bool Is(pid_t t, int n, const uint64_t a[6]) const {
      return tid == t && nr == n && std::equal(a, a + 6, args);
    }
  };
  // How the watch answers a call: let it go on (proceed), fail it with
  // error, or give it value as its result.
  struct Reply {
    int error = 0;
    bool proceed = true;
    int64_t value = 0;
    bool sent = false;  // already given, with the descriptor it returns
  };
  // What a call names in the thread's memory: the paths (as this process
  // reaches them), a vectored write's bytes, a splice's offset; error
  // (EFAULT) when it cannot be read.
  struct CallMemory {
    int error = 0;
    std::string paths[2];
    uint64_t bytes = 0;
    uint64_t offset = 0;
  };
  static CallMemory ReadCallMemory(pid_t tid, int nr, const uint64_t args[6]);
  // A file the watch opened into one of the gate's numbers.
  struct SlotFile {
    dev_t dev = 0;
    ino_t ino = 0;
    int fd = -1;                    // the watch's own descriptor of it
    pid_t process = 0, thread = 0;  // where it was opened
    bool shared = false;            // a process made from that one may hold it
    uint64_t names = 1;
    uint64_t counted = 0;  // what it counts, all its names, as charged so far
    uint64_t opened = 0;   // its length when it was opened
    // Closed while other threads of its process may still be in a write
    // to it (the write goes on to the limit it started with): it stays
    // charged so until none of them is.
    bool closed = false;
    int number = -1;             // the slot it was closed in
    std::vector<pid_t> writing;  // those threads, as last seen
  };
  std::optional<Reply> OpenIntoSlot(pid_t tid, CallerOpen* call, uint64_t id);
  Reply CloseSlot(pid_t tid, uint64_t fd, uint64_t id);
  Reply Forks(pid_t tid, int nr, uint64_t flags);
  // Whether a thread of its process other than the one that closed it may
  // still be in a write to a file closed (file.writing updated).
  static bool StillWritten(SlotFile* file, pid_t closer);
  // With the tree halted (no write under way), lets go of the files closed.
  void LetGoClosed();
  // Lets go of the closed files no thread writes any more; on every look.
  void LookAtClosed();
  // Whether a process (with its parent) may share its table of
  // descriptors with another.
  bool SharesTable(pid_t process, pid_t parent) const;
  // Whether the table (/proc/<pid>/task/<tid>/fd/) holds the file in one
  // of the gate's numbers.
  static bool InTable(const std::string& table, const SlotFile& file);
  int FreeSlot(pid_t tid) const;
  // Whether some process of the tree still holds the file in one of the
  // gate's numbers; a shared one is looked for only in a halted tree.
  bool Held(const SlotFile& file, bool halted) const;
  // What the files opened into slots may still add (with the tree's limit
  // on file sizes at limit), and have added since they were last charged.
  uint64_t Reserved() const { return Reserved(m_Limit); }
  uint64_t Reserved(uint64_t limit) const;
  // Whether what is charged, the files held and adds (for each of names,
  // more than now) fit the bound with the tree's limit at limit.
  bool FitsAt(uint64_t limit, uint64_t adds, uint64_t names, uint64_t now) const;
  // The largest limit from floor to most at which what is charged, the
  // files held and adds (for each of names, more than now) fit the bound;
  // 0 when none does.
  uint64_t LimitThatFits(uint64_t floor, uint64_t most, uint64_t adds, uint64_t names, uint64_t now) const;
  // Lowers the tree's limit on file sizes to share the bound with one more
  // file (adds, names, now as above), with the tree halted: false when it
  // cannot be done safely (the limit stays).
  bool LowerLimit(uint64_t adds, uint64_t names, uint64_t now);
  // Whether a thread of a process listed may be in a write to one of the
  // gate's numbers.
  bool SlotWriteUnderWay() const;
  // Gives the limit back as far as what is held lets it.
  void RaiseLimit();
  // Sets the limit of every process listed; false when one could not be
  // set lower.
  bool SetListedLimits(uint64_t limit);
  // Whether a file held has filled its share: it reached a lowered limit.
  bool AtLoweredLimit(const SlotFile& file) const;
  uint64_t SlotGrowth() const;
  static uint64_t SlotGrowth(const SlotFile& file);
  // What the file counts now, all its names, and how many names it has.
  static std::pair<uint64_t, uint64_t> Counts(const SlotFile& file);
  // After a whole measure (measured: the charge starts from it), with what
  // each file counted before it: each file charged that, those no longer
  // held let go.
  void RefreshSlotFiles(bool halted, bool measured, const std::vector<std::pair<uint64_t, uint64_t>>& counts);
  void List(pid_t keeper);
  void HaltListed();
  bool MeasureWhole(bool halted);
  void Signal(int signal);
  bool AllHalted();
  void Serve(int gate, pid_t keeper);
  // The answer to one call at the gate (id: its notification); called with
  // m_Mutex held.
  Reply Decide(pid_t keeper, pid_t tid, int nr, const uint64_t args[6], uint64_t id, CallerOpen* open,
               const CallMemory& memory);
  enum class Admitted { kNow, kAfterHalt, kRefused };
  // Charges what adds charge; past the bound halts the tree and measures,
  // and admits what exact() tells then. After kAfterHalt the tree is halted
  // and not charged yet; m_Mutex held.
  template <typename Exact>
  Admitted Admit(pid_t keeper, uint64_t charge, Exact exact);
  int Adds(pid_t tid, int nr, const uint64_t args[6], const CallMemory& memory, uint64_t* charge) const;
  enum class Place { kInside, kOutside, kUnknown };
  Place PlaceOf(const std::string& real) const;
  int Brings(const CallerMove& move, uint64_t* charge) const;
  Reply Move(pid_t keeper, uint64_t id, const CallerMove& move, int error);

  std::filesystem::path m_Folder;
  std::string m_RealFolder;  // resolved, without a trailing separator
  FolderUsage m_Before;
  uint64_t m_Bound = 0;
  uint32_t m_Looks = 0;
  uint32_t m_Unreadable = 0;  // whole measures in a row that could not read all

  std::mutex m_Mutex;  // all below
  uint64_t m_Charged = 0;  // the last whole measure and what was let go since
  Allowed m_Allowed;
  // Changed with both held; Halt takes only m_ListMutex, which is never held
  // while anything waits.
  std::mutex m_ListMutex;
  std::vector<Writer> m_Writers;
  pid_t m_Keeper = 0;
  uint64_t m_Limit = 0;  // the tree's limit on file sizes as last set (0: not known yet)
  uint64_t m_Hard = 0;   // the limit it started with
  bool m_SlotRules = false;  // the tree holds the slots, and its gate their rules
  bool m_Slots = false;      // the watch opens files into them
  int m_Null = -1;  // the null device, read only: what an emptied slot holds
  dev_t m_NullDevice = 0;
  std::vector<SlotFile> m_SlotFiles;
  // Processes that made others sharing their table of descriptors, and
  // those whose children may share one.
  std::vector<pid_t> m_Sharers;
  bool m_Forked = false;  // the tree made a process since it started
  std::atomic<bool> m_Over{false};
  std::atomic<bool> m_Closed{false};  // some file held is closed
  int m_Gate = -1;  // the watch's own descriptor of the gate
  int m_Wake = -1;  // an eventfd that ends the answering thread
  std::thread m_Answering;
};

}  // namespace ostrel
