// CQbxWindowsCtrl's window, copy and tree members: close windows by title
// (through the platform window layer), copy and delete files without
// questions.
#include <new>
#include <string>

#include "base/tirrel/file_util.h"
#include "base/tirrel/qbx_directory_queue.h"
#include "base/tirrel/qbx_windows_ctrl.h"
#include "base/tirrel/tirrel_text.h"
#include "platform/fs/fs.h"
#include "platform/fs/path_text.h"
#include "platform/windows/windows.h"

namespace pfs = platform::fs;
namespace win = platform::windows;

namespace {

// The absolute form with a final "\".
std::string AbsoluteFolder(const char* path) {
  // A null path is treated like an empty one. The final separator lets callers append a name or a
  // pattern directly.
  std::string full = CQbxDirectoryQueue::GetFullPath(path != nullptr ? path : "");
  return pfs::EndsWithSeparator(full) ? full : full + "\\";
}

// Deletes everything matching the pattern; single failures are not
// counted, only walks broken off (each broken-off folder once).
int DeleteWalk(const std::string& pattern) {
  // Counts the broken-off walks of this folder and, through the recursion, of those below it.
  int broken = 0;
  try {
    for (const tirrel::MatchedEntry& entry : tirrel::FindMatching(pattern)) {
      if (entry.isFolder) {
        // The contents go first, because a folder can be removed only when it is empty.
        broken += DeleteWalk(tirrel::JoinPath(entry.path, "*.*"));
        pfs::RemoveDirectory(entry.path);
      } else {
        // Clears a read-only attribute that could otherwise block the deletion.
        pfs::SetAttributes(entry.path, pfs::kAttrNormal);
        pfs::DeleteFile(entry.path);
      }
    }
  } catch (const std::bad_alloc&) {
    // A memory shortage ends only the walk of this folder; the caller's loop goes on with its next
    // entry.
    ++broken;
  }
  return broken;
}

}  // namespace

void CQbxWindowsCtrl::CloseApplicationWindow(const char* text) {
  // A result of 0 stops the loop, as in a window enumeration callback; a window that does not
  // match gives 1 and the walk continues.
  for (const win::WindowInfo& window : win::List())
    if (EnumWindowsProc(window.id, text) == 0) break;
}

int CQbxWindowsCtrl::EnumWindowsProc(uint64_t window, const char* text) {
  if (window == 0) return 0;
  if (text == nullptr) return 1;
  // Stays empty when the window has vanished since it was listed; then only an empty search text
  // matches.
  std::string title;
  for (const win::WindowInfo& w : win::List())
    if (w.id == window) title = w.title.substr(0, 1023);
  if (title.find(text) != std::string::npos || *text == '\0') {
    win::Show(window, win::SW_RESTORE);
    win::Show(window, win::SW_SHOWMAXIMIZED);
    win::Close(window);
  }
  return 1;
}

// Returns the number of files that could not be copied, subfolders included. The pattern selects
// folders as well as files at this level, so "*.doc" enters only folders whose names match; below
// them everything is taken.
int CQbxWindowsCtrl::CopyFiles(const char* target, const char* source, const char* pattern, bool subfolders) {
  std::string to = AbsoluteFolder(target);
  std::string from = AbsoluteFolder(source);
  int failures = 0;
  for (const pfs::FindData& entry : pfs::FindFiles(from + (pattern != nullptr ? pattern : ""))) {
    if (entry.name == "." || entry.name == "..") continue;
    if ((entry.attributes & pfs::kAttrDirectory) != 0) {
      if (subfolders)
        failures += CopyFiles((to + entry.name).c_str(), (from + entry.name).c_str(), "*.*", true);
      continue;
    }
    std::string dst = to + entry.name;
    // An existing target may be read-only, which would make the overwrite fail.
    if (pfs::Exists(dst)) pfs::SetAttributes(dst, pfs::kAttrNormal);
    if (!pfs::CopyFile(from + entry.name, dst, false)) ++failures;
  }
  return failures;
}

bool CQbxWindowsCtrl::DeleteTree(const char* path) {
  std::string full = CQbxDirectoryQueue::GetFullPath(path != nullptr ? path : "");
  // An absolute form longer than 520 bytes is dropped in favour of the path as given.
  if (full.size() > 520) full = path != nullptr ? path : "";
  // The path itself is the first pattern, so a matching folder goes together with its contents.
  // True means that no walk was broken off, not that every file could be deleted.
  return DeleteWalk(full) == 0;
}

bool CQbxWindowsCtrl::SetNewFont(void*, void*, const char*, double, bool, bool) { return false; }
