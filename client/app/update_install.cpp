#include "client/app/update_install.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

#include "client/app/client_update_files.h"
#include "platform/fs/fs.h"
#include "platform/fs/write_leftovers.h"
#include "platform/text/text.h"

namespace client {
namespace {

namespace fsys = std::filesystem;

constexpr std::string_view kJournalHead = "VELMORA UPDATE JOURNAL 1";

// 'R' a staged file replaces the one there, 'N' it is new, 'D' a folder
// the install makes; paths relative to the program folder, "/"-separated.
struct Entry {
  char kind;
  std::string relative;
};

struct Journal {
  bool committed = false;
  std::vector<Entry> entries;
};

struct Places {
  explicit Places(const std::string& programFolder)
      : folder(programFolder),
        journal(programFolder + kUpdateJournal),
        stagingText(programFolder + kUpdateStagingFolder),
        backupText(stagingText + ".OLD") {}
  bool Resolve() {
    auto p = platform::fs::ToNative(folder), s = platform::fs::ToNative(stagingText),
         b = platform::fs::ToNative(backupText);
    if (!p || !s || !b) return false;
    program = *p, staging = *s, backup = *b;
    return true;
  }
  std::string folder, journal, stagingText, backupText;
  fsys::path program, staging, backup;
};

// The install's own names may not come from a pack.
bool IsOwnName(const std::string& relative) {
  const std::string first = platform::text::UpperAscii(relative.substr(0, relative.find('/')));
  return first.rfind(kUpdateStagingFolder, 0) == 0 || first.rfind(std::string(".") + kUpdateStagingFolder, 0) == 0;
}

bool IsPlainRelative(const std::string& relative) {
  if (relative.empty() || relative.find_first_of(std::string("\n\r\0", 3)) != std::string::npos) return false;
  const fsys::path p(relative);
  if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return false;
  for (const fsys::path& part : p)
    if (part == "." || part == ".." || part.empty()) return false;
  return true;
}

std::string Serialize(const Journal& journal) {
  std::string text(kJournalHead);
  text += journal.committed ? "\ncommit\n" : "\ninstall\n";
  for (const Entry& e : journal.entries) text += std::string(1, e.kind) + " " + e.relative + "\n";
  return text;
}

std::optional<Journal> Parse(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  Journal journal;
  if (!std::getline(in, line) || line != kJournalHead || !std::getline(in, line)) return std::nullopt;
  if (line != "install" && line != "commit") return std::nullopt;
  journal.committed = line == "commit";
  while (std::getline(in, line)) {
    if (line.size() < 3 || line[1] != ' ' || std::string_view("RND").find(line[0]) == std::string_view::npos ||
        !IsPlainRelative(line.substr(2)))
      return std::nullopt;
    journal.entries.push_back({line[0], line.substr(2)});
  }
  return journal;
}

// The staged files, sorted; false when the staging folder holds anything
// but files and folders or a name that cannot be journaled.
bool ListStaged(const fsys::path& staging, std::vector<std::string>* files) {
  std::error_code ec;
  for (auto it = fsys::recursive_directory_iterator(staging, ec); !ec && it != fsys::recursive_directory_iterator();
       it.increment(ec)) {
    const fsys::file_status st = it->symlink_status(ec);
    if (ec || (!fsys::is_regular_file(st) && !fsys::is_directory(st))) return false;
    if (!fsys::is_regular_file(st)) continue;
    const std::string relative = fsys::relative(it->path(), staging, ec).generic_string();
    if (ec || !IsPlainRelative(relative) || IsOwnName(relative)) return false;
    files->push_back(relative);
  }
  std::sort(files->begin(), files->end());
  return !ec;
}

// What the install will do, in order: folders before the files in them,
// the version file last. False when a file's place is taken by a folder.
bool PlanInstall(const Places& at, const std::vector<std::string>& files, Journal* journal) {
  std::set<std::string> made;
  std::error_code ec;
  auto add = [&](const std::string& relative) {
    const fsys::path target = at.program / relative;
    std::vector<fsys::path> missing;
    for (fsys::path folder = target.parent_path(); folder != at.program && !fsys::exists(fsys::symlink_status(folder, ec));
         folder = folder.parent_path())
      missing.push_back(folder);
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
      const std::string folder = fsys::relative(*it, at.program, ec).generic_string();
      if (made.insert(folder).second) journal->entries.push_back({'D', folder});
    }
    const fsys::file_status old = fsys::symlink_status(target, ec);
    if (fsys::exists(old) && !fsys::is_regular_file(old) && !fsys::is_symlink(old)) return false;
    journal->entries.push_back({fsys::exists(old) ? 'R' : 'N', relative});
    return true;
  };
  for (const std::string& relative : files)
    if (!add(relative)) return false;
  if (std::find(files.begin(), files.end(), kCurrentVersionFile) == files.end()) return add(kCurrentVersionFile);
  return true;
}

// Undoes every change the journal names, last first; repeating it after a
// kill changes nothing more. A replaced file's backup is renamed back (a
// rename between two links of one file does nothing, so a file that was
// linked but not yet replaced stays as it is).
bool Undo(const Places& at, const Journal& journal) {
  bool ok = true;
  for (auto it = journal.entries.rbegin(); it != journal.entries.rend(); ++it) {
    std::error_code absent, ec;  // a missing path is no failure here
    const fsys::path target = at.program / it->relative, saved = at.backup / it->relative;
    const fsys::file_status st = fsys::symlink_status(target, absent);
    if (it->kind == 'D') {
      if (fsys::is_directory(st)) fsys::remove(target, ec);
    } else if (fsys::exists(fsys::symlink_status(saved, absent))) {
      fsys::rename(saved, target, ec);
    } else if (it->kind == 'N' && fsys::exists(st) && !fsys::is_directory(st)) {
      fsys::remove(target, ec);
    }
    ok = ok && !ec;
  }
  return ok;
}

// The staging and backup folders go, then the journal and the temporary
// files of the atomic writes a kill may have cut short.
void Finish(const Places& at, const std::function<void()>& step) {
  platform::fs::RemoveTree(at.stagingText);
  if (step) step();
  platform::fs::RemoveTree(at.backupText);
  if (step) step();
  platform::fs::DeleteFile(at.journal);
  if (step) step();
  platform::fs::RemoveAtomicWriteLeftovers(at.journal);
  platform::fs::RemoveAtomicWriteLeftovers(at.folder + kCurrentVersionFile);
}

struct LockHeld {
  ~LockHeld() { platform::fs::ReleaseNamedLock(kUpdateLock); }
};

}  // namespace

InstallResult InstallUpdate(const std::string& programFolder, std::string_view version,
                            const std::function<void()>& step) {
  auto tick = [&step] {
    if (step) step();
  };
  Places at(programFolder);
  if (!platform::fs::AcquireNamedLock(kUpdateLock)) return InstallResult::kNotMoved;
  LockHeld held;
  std::vector<std::string> files;
  Journal journal;
  if (!at.Resolve() || !ListStaged(at.staging, &files) || !PlanInstall(at, files, &journal))
    return InstallResult::kNotMoved;
  // No backup may be older than the journal: the undo restores every one.
  platform::fs::RemoveTree(at.backupText);
  tick();
  if (!platform::fs::WriteFileAtomic(at.journal, Serialize(journal))) return InstallResult::kNotMoved;
  tick();
  auto undo = [&](InstallResult result) {
    if (Undo(at, journal)) Finish(at, {});
    return result;
  };
  std::error_code ec;
  for (const Entry& e : journal.entries) {
    const fsys::path target = at.program / e.relative, saved = at.backup / e.relative;
    if (e.kind == 'D') {
      if (!fsys::create_directory(target, ec) || ec) return undo(InstallResult::kNotMoved);
      tick();
      continue;
    }
    if (e.kind == 'R') {
      fsys::create_directories(saved.parent_path(), ec);
      if (ec || (fsys::create_hard_link(target, saved, ec), ec)) return undo(InstallResult::kNotMoved);
      tick();
    }
    if (e.relative == kCurrentVersionFile && !fsys::exists(at.staging / e.relative)) break;  // written below
    fsys::rename(at.staging / e.relative, target, ec);
    if (ec) return undo(InstallResult::kNotMoved);
    tick();
  }
  if (!WriteCurrentVersion(programFolder, version)) return undo(InstallResult::kVersionNotRecorded);
  tick();
  // The commit: from here on the recovery completes instead of undoing.
  if (!platform::fs::WriteFileAtomic(at.journal, Serialize(Journal{true, {}})))
    return undo(InstallResult::kVersionNotRecorded);
  tick();
  Finish(at, step);
  return InstallResult::kInstalled;
}

RecoveryResult RecoverInterruptedUpdate(const std::string& programFolder) {
  Places at(programFolder);
  if (!platform::fs::AcquireNamedLock(kUpdateLock)) return RecoveryResult::kBusy;
  LockHeld held;
  if (!at.Resolve()) return RecoveryResult::kLeft;
  if (!platform::fs::Exists(at.journal)) {
    // An unpack or a clean-up was cut short: nothing of the program changed.
    Finish(at, {});
    return RecoveryResult::kNothing;
  }
  std::string text;
  std::optional<Journal> journal;
  if (platform::fs::ReadWholeFile(at.journal, text)) journal = Parse(text);
  if (!journal || (!journal->committed && !Undo(at, *journal))) return RecoveryResult::kLeft;
  Finish(at, {});
  return RecoveryResult::kRecovered;
}

}  // namespace client
