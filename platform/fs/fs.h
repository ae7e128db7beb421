// Windows-style files and paths on Linux.
//
// System code keeps Windows path texts (GBK, "D:\KS\0001\a.doc", "\sub\f.txt",
// relative names) and maps them to the Linux file system only here:
//  - The system root (setting VELMORA_ROOT, default ~/.local/share/velmora)
//    holds the drives as drive_c/, drive_d/, ...; "C:\WINDOWS",
//    "C:\WINDOWS\system32" and "C:\Program Files" are the known folders,
//    registry/ the registry store and run/ the lock files.
//  - A native absolute path ("/tmp/x") stays where it points.
//  - "\" and "/" both separate components; splitting is GBK-aware (a trail
//    byte 0x5C is not a separator).
//  - Each existing component is looked up case-insensitively: the exact name
//    first, else the single case-insensitive match.
//  - File names on disk are UTF-8; texts given and returned here are GBK.
//  - A path never leaves its drive: ".." at a drive's root stays at the root.
//    A drive letter without a folder under the root is an error
//    (ERROR_PATH_NOT_FOUND) and nothing is touched.
//  - Below a drive's folder nothing is reached through a symbolic link (a
//    Windows candidate cannot make one): an open, a listing, an attribute or
//    time change, a delete, move or tree removal that meets a link fails
//    with ERROR_ACCESS_DENIED, and a creating open or an atomic write
//    replaces a last link by a new file. Elsewhere only reads of existing
//    files follow a last link. Deletes, moves and tree removals act on a
//    last link itself, never on what it leads to.
//  - Below a drive's folder a regular file with a second (hard) link is read
//    as it is, but never written or re-attributed: before an open that
//    writes or truncates, or an attribute or time change, the name gets a
//    file of its own (empty for a truncating open, else a copy of the bytes,
//    mode and attributes), and the other name's file keeps everything.
// Failures are values: every call returns a flag or a sentinel and sets the
// thread's last error (Win32 codes) readable through LastError().
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::fs {

// Win32 error codes used by the layer.
enum : uint32_t {
  kErrorSuccess = 0,
  kErrorFileNotFound = 2,
  kErrorPathNotFound = 3,
  kErrorAccessDenied = 5,
  kErrorInvalidHandle = 6,
  kErrorNotEnoughMemory = 8,
  kErrorNotSameDevice = 17,
  kErrorWriteProtect = 19,
  kErrorGenFailure = 31,
  kErrorSharingViolation = 32,
  kErrorLockViolation = 33,
  kErrorHandleEof = 38,
  kErrorFileExists = 80,
  kErrorInvalidParameter = 87,
  kErrorDiskFull = 112,
  kErrorInvalidName = 123,
  kErrorDirNotEmpty = 145,
  kErrorAlreadyExists = 183,
  kErrorFileTooLarge = 223,
  kErrorDirectory = 267,
};
uint32_t LastError();
void SetLastError(uint32_t code);

// --- The system root and the known folders --------------------------------
std::filesystem::path SystemRoot();
// Tests point the layer at a temporary root (created with drive_c, drive_d
// and the known folders when missing).
void SetSystemRoot(const std::filesystem::path& root);
// Creates the drive folders and known folders under the root when missing.
bool EnsureSystemLayout();

// Folder of the running executable (native path); tests may override it.
std::filesystem::path ProgramFolder();
void SetProgramFolder(const std::filesystem::path& folder);

// Known folders as Windows texts, without a trailing "\".
std::string WindowsFolder();      // "C:\WINDOWS"
std::string SystemFolder();       // "C:\WINDOWS\system32"
std::string ProgramFilesFolder(); // "C:\Program Files"

// --- Path texts ------------------------------------------------------------
// Splits at "\" and "/", GBK-aware; empty components are dropped.
std::vector<std::string> SplitPath(std::string_view path);
// GetFullPathName: an absolute Windows text with "." and ".." resolved
// (never above the drive's root), relative texts taken against the current
// directory, "\x" against the current drive. Native absolute paths stay
// native ("/a/../b" gives "/b"). Separators in the result are "\" for drive
// paths and "/" for native ones. nullopt for an empty or invalid text.
std::optional<std::string> FullPath(std::string_view path);
// Current directory as a text (initially the process's working directory).
std::string CurrentDirectory();
bool SetCurrentDirectory(std::string_view path);

// Maps a path text to the native path. Existing components are matched
// case-insensitively; the remaining ones are appended as given (converted to
// UTF-8). nullopt (with the last error set) for an unmapped drive or an
// invalid name.
std::optional<std::filesystem::path> ToNative(std::string_view path);
// The Windows text of a native path under the system root ("C:\..."), or the
// native path itself as GBK text when it lies outside the drives.
std::string FromNative(const std::filesystem::path& native);

// Windows wildcard match, case-insensitive: "*" any run, "?" one character
// (a double-byte character counts as one); "*.*" matches every name, "*."
// matches names without an extension.
bool MatchPattern(std::string_view pattern, std::string_view name);

// --- Attributes and times --------------------------------------------------
enum : uint32_t {
  kAttrReadOnly = 0x1,
  kAttrHidden = 0x2,
  kAttrSystem = 0x4,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
  kAttrNormal = 0x80,
  kInvalidAttributes = 0xFFFFFFFF,
};
// Read-only is the absence of write permission; hidden, system and archive
// live in the extended attribute user.DOSATTRIB where the file system has it.
// A regular file whose attributes were never set reads as archive, as every
// file Windows creates or changes does.
uint32_t GetAttributes(std::string_view path);
bool SetAttributes(std::string_view path, uint32_t attributes);
// The same for a file or folder already open (any access): changes exactly
// the file the descriptor holds, whatever links its path went through, and
// never a regular file with a second (hard) link (kErrorAccessDenied).
bool SetOpenFileAttributes(int fd, uint32_t attributes);

// FILETIME: 100-nanosecond intervals since 1601-01-01 UTC.
struct FileTimes {
  uint64_t creation = 0, lastAccess = 0, lastWrite = 0;
};
bool GetFileTimes(std::string_view path, FileTimes& times);
// A zero field is left unchanged; creation time is kept only where the file
// system records it.
bool SetFileTimes(std::string_view path, const FileTimes& times);
uint64_t UnixToFileTime(int64_t seconds, int64_t nanoseconds);
void FileTimeToUnix(uint64_t fileTime, int64_t& seconds, int64_t& nanoseconds);

// --- Listing ---------------------------------------------------------------
struct FindData {
  std::string name;  // GBK, the name as on disk
  uint32_t attributes = 0;
  uint64_t size = 0;
  FileTimes times;
  // No file or folder of its own: a link (below a drive, where a link is
  // described as itself), a FIFO, a socket or a device. Copies, checks and
  // packs of a candidate's folder leave such entries out.
  bool special = false;
};
// FindFirstFile/FindNextFile over "folder\pattern": the matching entries
// (never "." or ".."), sorted case-insensitively as NTFS lists them. An
// empty result with last error kErrorFileNotFound when nothing matches,
// kErrorPathNotFound when the folder does not exist.
std::vector<FindData> FindFiles(std::string_view pattern);

// --- Whole files and folders -----------------------------------------------
bool Exists(std::string_view path);
bool IsDirectory(std::string_view path);
bool CreateDirectory(std::string_view path);        // one level, like Win32
bool CreateDirectories(std::string_view path);      // every missing level
bool RemoveDirectory(std::string_view path);        // empty folders only
// The folder and everything in it, never a drive; a link in it or at the
// name goes itself. A tree of any depth goes, however long its paths.
bool RemoveTree(std::string_view path);
// Refused for a read-only file (kErrorAccessDenied) and for a file another
// open does not share for deletion (kErrorSharingViolation), as on Windows.
bool DeleteFile(std::string_view path);
// Keeps the source's attributes and last write time; a failed copy leaves
// no partial target.
bool CopyFile(std::string_view from, std::string_view to, bool failIfExists);
// rename(2) that never replaces an existing target (kErrorAlreadyExists),
// like Win32 MoveFile; a change of case only is a rename. A file moves to
// another file system as copy and delete.
bool MoveFile(std::string_view from, std::string_view to);
std::optional<uint64_t> FileSize(std::string_view path);
// Whole-file reads hold the file in memory: one larger than the limit (no
// file the system or a candidate's applications write comes near it, and a
// 32-bit process of the original could not have held much more) is refused
// with kErrorFileTooLarge before anything is read.
inline constexpr uint64_t kWholeFileLimit = uint64_t{256} << 20;
bool ReadWholeFile(std::string_view path, std::string& data, uint64_t limit = kWholeFileLimit);
// Replaces the file by writing a temporary file beside it and renaming it
// over the old one: a crash leaves either the old or the new file whole.
bool WriteFileAtomic(std::string_view path, std::string_view data);
class File;
// The same for content written piece by piece: fill writes it to the
// temporary file (open for writing, at its start); false from fill, like a
// failed write, removes the temporary file and leaves the old one.
bool WriteFileAtomic(std::string_view path, const std::function<bool(File&)>& fill);
// The same replacement of a native file, for a writer that holds a lock of
// its own over the file (the registry store): the data goes to temp, a
// fixed name in target's folder (created with mode 0644, or truncated), is
// flushed to disk and renamed over target, and the folder is flushed. On
// failure temp is removed and target is left as it was.
bool ReplaceNativeFile(const std::filesystem::path& target, const std::filesystem::path& temp,
                       std::string_view data);
// A new, empty file at path for a writer that keeps the descriptor (a
// child's output): whatever stood at the name (a link, a FIFO, a file with
// another name) is removed first and never written through, and the folder
// is reached as every write reaches it. The descriptor (write only,
// close-on-exec, mode 0644), or -1 with the last error (a folder at the
// name: kErrorAccessDenied).
int CreateFreshFile(std::string_view path);

// --- Opens with share modes ------------------------------------------------
// Share modes are advisory locks among Velmora's own processes (open file
// description locks, so two opens in one process conflict too).
enum : uint32_t { kAccessRead = 0x1, kAccessWrite = 0x2 };
enum : uint32_t { kShareNone = 0x0, kShareRead = 0x1, kShareWrite = 0x2, kShareDelete = 0x4 };
enum Disposition : uint32_t {
  kCreateNew = 1,
  kCreateAlways = 2,
  kOpenExisting = 3,
  kOpenAlways = 4,
  kTruncateExisting = 5,
};

namespace detail {
struct Parent;
}

class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // CreateFile: false with the last error (kErrorSharingViolation when
  // another open's share mode forbids this one, kErrorAccessDenied for write
  // access to a read-only file or for a folder). On success the last error
  // is kErrorAlreadyExists when kCreateAlways/kOpenAlways found the file.
  // An open without access (0) takes no part in share modes.
  bool Open(std::string_view path, uint32_t access, uint32_t share, Disposition disposition);
  // The same for the entry name (its exact name on disk, UTF-8) of an open
  // folder, for code that walks a tree by descriptors: never through a
  // link, as below a drive.
  bool OpenAt(int folder, const char* name, uint32_t access, uint32_t share, Disposition disposition);
  bool IsOpen() const { return fd_ >= 0; }
  void Close();

  // Bytes read or written, -1 on failure.
  int64_t Read(void* buffer, uint64_t count);
  // Everything from the current position to the end into data; false (data
  // untouched) when a read fails or there is more than limit bytes
  // (kErrorFileTooLarge).
  bool ReadToEnd(std::string& data, uint64_t limit = kWholeFileLimit);
  // The same bytes handed to piece in turn (at most 64 KiB each), so that
  // a large file is never held whole; false also when piece returns false.
  bool ReadPieces(const std::function<bool(std::string_view)>& piece, uint64_t limit = kWholeFileLimit);
  int64_t Write(const void* buffer, uint64_t count);
  // whence: 0 begin, 1 current, 2 end. New position or -1.
  int64_t Seek(int64_t offset, int whence);
  int64_t Size() const;
  bool SetEndOfFile();
  bool Flush();
  int fd() const { return fd_; }
  // Gives up ownership of the descriptor (and the share locks held on it).
  int Detach();
  // Takes ownership of an open descriptor, with the given access and no
  // share locks (the reverse of Detach).
  void Adopt(int fd, uint32_t access);

 private:
  bool OpenIn(const detail::Parent& parent, const std::filesystem::path& native, uint32_t access, uint32_t share,
              Disposition disposition);

  int fd_ = -1;
  uint32_t access_ = 0;
};

// fopen with a stdio mode ("rb", "rb+", "rt+", "wb", "ab", "a+") and a share
// mode, for code written around FILE*. Text and binary modes are the same on
// Linux. The lock is released by CloseStdio (use it, not fclose).
std::FILE* OpenStdio(std::string_view path, const char* mode, uint32_t share = kShareRead | kShareWrite);
int CloseStdio(std::FILE* file);

// Lock files under run/ of the system root (named mutexes, single instance).
// True when this process now holds the named lock.
bool AcquireNamedLock(std::string_view name);
void ReleaseNamedLock(std::string_view name);

}  // namespace platform::fs
