// Shared pieces of the files-and-paths layer (not part of its interface).
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs/fs.h"
#include "platform/fs/path_text.h"

namespace platform::fs::detail {

// Sets the last error and returns false, for one-line failure returns.
bool Fail(uint32_t code);
// The Win32 code for an errno value of a failed call on native.
uint32_t ErrorFromErrno(int err, const std::filesystem::path& native);
// ERROR_FILE_NOT_FOUND when the folder exists, else ERROR_PATH_NOT_FOUND.
uint32_t MissingError(const std::filesystem::path& native);

// A path resolved to its full form: a drive letter with its components, or
// a native absolute path (drive 0).
struct FullName {
  char drive = 0;
  std::vector<std::string> parts;  // GBK, no "." or ".."
};
// Resolves a text against the current directory (sets the last error).
std::optional<FullName> Resolve(std::string_view path);
std::string Format(const FullName& name);
// Forgets the current directory (back to the process's working directory).
void ResetCurrentDirectory();
// The full name of a native path (drive form when under a drive folder).
FullName FromNativeName(const std::filesystem::path& native);

// Native folder of a drive letter; nullopt (kErrorPathNotFound) when the
// drive has no folder under the system root.
std::optional<std::filesystem::path> DriveFolder(char letter);
// The same path without looking whether it exists; nullopt for a character
// that is no drive letter.
std::optional<std::filesystem::path> DrivePath(char letter);
// True for a drive's folder and for "/", which are never removed whole.
bool IsRoot(const std::filesystem::path& native);

// ASCII case-insensitive equality of two UTF-8 names (bytes >= 0x80 are
// never folded, so UTF-8 sequences compare exactly).
bool EqualsAsciiNoCase(std::string_view a, std::string_view b);

// Attributes of a file already stat'ed.
uint32_t AttributesOf(const std::filesystem::path& native, const struct stat& st);
FileTimes TimesOf(const std::filesystem::path& native, const struct stat& st);
// Copies the DOS attribute bits that live beside the mode (xattr).
void CopyDosAttributes(int fromFd, int toFd);
// True when the file is marked read-only (owner write bit cleared).
inline bool IsReadOnlyMode(const struct stat& st) { return !S_ISDIR(st.st_mode) && !(st.st_mode & S_IWUSR); }

// The folder holding a native path, opened (O_PATH) without following a link
// below a drive's folder, and the last component's name. Below a drive the
// last component is never followed either; elsewhere paths are taken as
// they are (the installation's own links keep working).
struct Parent {
  Parent() = default;
  Parent(const Parent&) = delete;
  Parent& operator=(const Parent&) = delete;
  ~Parent();
  int fd = -1;
  std::string name;
  bool belowDrive = false;
  int NoFollow() const { return belowDrive ? O_NOFOLLOW : 0; }
  int NoFollowAt() const { return belowDrive ? AT_SYMLINK_NOFOLLOW : 0; }
};
// False with errno (ELOOP for a link where none may be).
bool OpenParent(const std::filesystem::path& native, Parent& parent);
// The descriptor of the entry itself for a change of its attributes or
// times: O_PATH, never of a link below a drive (-1, ELOOP); a shared file
// (IsShared) first gets a file of its own (ReplaceShared), whose read-write
// descriptor is returned. -1 with errno.
int OpenEntryToChange(const std::filesystem::path& native);
// "/proc/self/fd/<fd>", for the calls that take a path only.
std::string FdPath(int fd);

// Share-mode locks on an open descriptor: false when another open's share
// mode forbids this access (or this share mode forbids another's access).
bool AcquireShareLocks(int fd, uint32_t access, uint32_t share);
// True when some open of the entry does not share `what` (kShareWrite or
// kShareDelete) with others.
bool ShareRefused(const Parent& parent, uint32_t what);

// Below a drive a regular file with a second name is shared with a name
// the system does not own (a candidate's hard link): it is read like any
// file, but never written or re-attributed.
inline bool IsShared(const Parent& parent, const struct stat& st) {
  return parent.belowDrive && S_ISREG(st.st_mode) && st.st_nlink > 1;
}
// Gives the entry a file of its own: a new file in the same folder with the
// old one's mode and DOS attributes, and its bytes and times when keepBytes
// (else empty), renamed over the name. Its descriptor (read and write), or -1 with
// errno; the old file is only read.
int ReplaceShared(const Parent& parent, bool keepBytes);
// Copies the whole of `from` into the empty `to`, holes (SEEK_HOLE) kept
// as holes. Both are read and written at explicit offsets, so `to`'s file
// position stays where it was; `from`'s moves (the search for its data
// seeks it). False with errno.
bool CopyBytes(int from, int to);
// The start of the temporaries' names beside name: ".<name>.vtmp-", the
// name cut (at a character's start) so that a temporary's name, pid and
// counter included, always fits in a folder entry.
std::string TemporaryPrefix(const std::string& name);
// Creates TemporaryPrefix(name) + "<pid>-<n>" beside name in the folder dir
// (what an atomic rewrite writes into; a writer killed meanwhile leaves it
// for RemoveAtomicWriteLeftovers). The descriptor (flags plus create,
// exclusive, no-follow) and its name, or -1 with errno.
int CreateTemporary(int dir, const std::string& name, int flags, std::string& temp);

}  // namespace platform::fs::detail
