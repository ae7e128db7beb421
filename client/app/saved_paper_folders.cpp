#include "client/app/saved_paper_folders.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <set>
#include <vector>

#include "platform/fs/entries_at.h"
#include "platform/fs/folder_walk.h"

namespace client {

namespace {

struct Folder {
  int fd = -1;
  explicit Folder(int f) : fd(f) {}
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder() {
    if (fd >= 0) close(fd);
  }
};

// A name on disk (UTF-8) with its ASCII letters upper-cased, as the
// system's names compare.
std::string NameKey(std::string name) {
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return name;
}

bool IsFolderAt(int folder, const std::string& name) {
  struct stat st;
  return fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

int OpenFolderAt(int folder, const std::string& name) {
  return openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// A name the server cannot foresee, so that no file of the saved paper
// lands among the fresh folders.
std::string AsideName() {
  std::random_device random;
  char name[32];
  std::snprintf(name, sizeof name, "~FRESH%08X%08X.TMP", random(), random());
  return name;
}

}  // namespace

std::optional<std::string> SetFreshFoldersAside(const std::string& examFolder) {
  Folder exam(platform::fs::OpenFolder(examFolder));
  std::vector<std::string> names;
  if (exam.fd < 0 || !platform::fs::EntryNames(exam.fd, names)) return std::nullopt;
  const std::string aside = AsideName();
  if (mkdirat(exam.fd, aside.c_str(), 0700) != 0) return std::nullopt;
  Folder held(OpenFolderAt(exam.fd, aside));
  if (held.fd < 0) {
    platform::fs::RemoveEntryAt(exam.fd, aside.c_str());
    return std::nullopt;
  }
  // A folder that cannot move (a mount point) stays: the saved paper's
  // folder of its name is laid over it.
  for (const std::string& name : names)
    if (IsFolderAt(exam.fd, name)) renameat2(exam.fd, name.c_str(), held.fd, name.c_str(), RENAME_NOREPLACE);
  return aside;
}

bool TakeBackFreshFolders(const std::string& examFolder, const std::string& aside) {
  Folder exam(platform::fs::OpenFolder(examFolder));
  std::vector<std::string> present, fresh;
  if (exam.fd < 0 || !platform::fs::EntryNames(exam.fd, present)) return false;
  Folder held(OpenFolderAt(exam.fd, aside));
  if (held.fd < 0 || !platform::fs::EntryNames(held.fd, fresh)) return false;
  std::set<std::string> saved;
  for (const std::string& name : present)
    if (name != aside) saved.insert(NameKey(name));
  bool ok = true;
  for (const std::string& name : fresh) {
    // A name the saved paper brought (also one that comes meanwhile) is
    // his folder as he left it; any other fresh folder stays until it is back.
    if (!saved.count(NameKey(name))) {
      if (renameat2(held.fd, name.c_str(), exam.fd, name.c_str(), RENAME_NOREPLACE) == 0) continue;
      if (errno != EEXIST) {
        ok = false;
        continue;
      }
    }
    if (!platform::fs::RemoveEntryAt(held.fd, name.c_str())) ok = false;
  }
  return ok && platform::fs::RemoveEntryAt(exam.fd, aside.c_str());
}

}  // namespace client
