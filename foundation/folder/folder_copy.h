// CFolderCopy: checks, copies and verifies one work folder.
//
// Before a candidate's work folder is deleted, backed up or packed, no
// application may still hold a file of it, and a backup must be a faithful
// copy. File lists hold full path texts (folder + "\" + name) in the
// reverse of their finding order; a source and a copy of it list in the
// same order. Links, FIFOs, sockets and devices are no files of the folder
// (FindData::special): lists, checks and copies leave them out. Every walk
// goes by descriptors, in time linear in the tree's size, however deep it
// nests; a path text is made only for what is listed or named in a box.
//
// On Linux the outside unlocking tool is normally absent: RunUnlocker then
// starts nothing and returns the wait-failed value, and files in use are
// found by looking at the other processes' open files (/proc), read-only.
#pragma once

#include <functional>
#include <list>
#include <string>

namespace foundation {

class CFolderCopy {
 public:
  // The destination may be empty when only the source is to be tested.
  CFolderCopy(const std::string& source, const std::string& destination);
  virtual ~CFolderCopy() = default;

  // True for a 32-bit process on 64-bit Windows; never on this system.
  bool IsWow64() const;
  // Prepares and runs the unlocking tool of the program folder's plugins
  // folder on the source folder and waits up to 20 s: the wait result (0
  // ended, 258 time-out), 0xFFFFFFFF when the tool is missing, 0 when its
  // driver entry cannot be prepared.
  unsigned int RunUnlocker();
  // True when every file under the source can be opened for appending and
  // no other process holds it open; at the first that fails, a message box
  // names it (through the notice when one is set) and the result is false,
  // once the box has been answered. No file changes.
  bool CheckFilesNotLocked();
  // Shows the box of a file in use (its GBK text) and returns once it has
  // been answered: a copy run on a worker thread gives one that shows it on
  // the user-interface thread and waits there.
  using Notice = std::function<void(const std::string& text)>;
  void SetNotice(Notice notice) { notice_ = std::move(notice); }
  // Copies the source tree into the destination, empty folders too (making
  // one may be the answer), and verifies the copy: the same folders and
  // files by the same relative names, and the same contents. False at the
  // first difference, or when there is no destination.
  bool CopyAndVerify();
  // Adds the full path of every file under folder, however deep, at the
  // front of files.
  void ListFiles(const std::string& folder, std::list<std::string>& files);

 private:

  std::string m_Source;
  std::string m_Destination;
  Notice notice_;
};

}  // namespace foundation
