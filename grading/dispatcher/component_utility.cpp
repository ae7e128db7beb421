// CDllInstaller: copies component libraries ("*.DLL") of a folder tree into
// the system folder, keeping their file times, and (un)registers them; and
// answers where a ProgID's in-process server lives. No marking step uses it.
//
// Registration calls the component's DllRegisterServer/DllUnregisterServer.
// Libraries are only ever loaded from the program folder, never from a
// copied file elsewhere, so a component is registered through the library
// of the same name in the program folder.
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/text/path_text.h"
#include "grading/dispatcher/mark_dispatcher.h"
#include "platform/fs/fs.h"
#include "platform/module/module.h"
#include "platform/registry/registry.h"
#include "platform/ui/ui.h"

namespace quillon {

namespace fs = platform::fs;
namespace reg = platform::registry;

namespace {

// Bytes CopyDll moves per read, so memory use does not grow with the size of the library.
constexpr size_t kCopyBlock = 40960;
constexpr uint32_t kValueBufferSize = 2048;
constexpr const char* kFixedSourceFolder = "C:\\Program Files\\Haldenco\\Components";

using ServerEntry = int32_t (*)();

// The file name of a path text (after its last separator).
std::string FileName(const std::string& path) {
  // A path without a separator comes back whole; one that ends in a separator gives "".
  const size_t at = foundation::LastSeparator(path);
  return at == std::string::npos ? path : path.substr(at + 1);
}

// Calls a registration entry of the component's library: its result, or
// nullopt when the library cannot be loaded; -1 when the entry is missing.
std::optional<int32_t> CallServerEntry(const std::string& file, const char* entry) {
  platform::module::Library library;
  if (!library.Load(FileName(file))) return std::nullopt;
  auto call = library.Function<ServerEntry>(entry);
  // The -1 for a missing entry differs from 0, so RegisterServer and UnregisterServer both report
  // it as failure.
  return call ? call() : -1;
}

// A REG_SZ default value of an HKEY_CLASSES_ROOT key, "" otherwise.
std::string ClassesRootString(const std::string& key) {
  // REG_EXPAND_SZ is accepted too, and its text is returned without expanding variables.
  reg::HKEY handle = 0;
  if (reg::OpenKey(reg::HKEY_CLASSES_ROOT, key, reg::KEY_READ, &handle) != reg::kOk) return {};
  // Zero-filled and one byte larger than the size passed to the query, so the text stays
  // terminated even when the value fills the buffer.
  char buffer[kValueBufferSize + 1] = {};
  uint32_t size = kValueBufferSize;
  uint32_t type = 0;
  const int32_t rc = reg::QueryValueEx(handle, "", &type, buffer, &size);
  // Closed before the result is checked, so no return path leaves the key open.
  reg::CloseKey(handle);
  if (rc != reg::kOk || (type != reg::REG_SZ && type != reg::REG_EXPAND_SZ)) return {};
  // Stops at the first NUL or at size, so values stored with or without a terminator both read
  // correctly.
  return std::string(buffer, strnlen(buffer, size));
}

// Local calendar fields from year down to second, with the nanoseconds dropped. Tuples compare
// from the left, so the order of the fields makes the comparison chronological.
std::tuple<int, int, int, int, int, int> LocalFields(uint64_t fileTime) {
  int64_t seconds = 0, nanoseconds = 0;
  fs::FileTimeToUnix(fileTime, seconds, nanoseconds);
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&t, &local);
  return {local.tm_year, local.tm_mon, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

}  // namespace

// Walks the source tree and repeats its subfolders under the target. A null targetFolder means the
// System folder below the Windows folder. A library that fails does not stop the walk.
void CDllInstaller::CopyFolderDlls(const std::string& sourceFolder, const char* targetFolder, bool onlyNewer,
                                   bool registerServers) {
  std::string source = sourceFolder;
  foundation::AppendBackslash(source);
  std::string target = targetFolder ? targetFolder : GetWindowsFolder() + "\\System";
  foundation::AppendBackslash(target);
  if (!fs::IsDirectory(target)) fs::CreateDirectories(target);

  for (const fs::FindData& entry : fs::FindFiles(source + "*.*")) {
    // Subfolders are handled before the name filter, which would otherwise drop them. This is also
    // why the search uses "*.*" rather than "*.DLL".
    if (entry.attributes & fs::kAttrDirectory) {
      CopyFolderDlls(source + entry.name, (target + entry.name).c_str(), onlyNewer, registerServers);
      continue;
    }
    if (!fs::MatchPattern("*.DLL", entry.name)) continue;
    const std::string from = source + entry.name, to = target + entry.name;
    // CopyDll stands first in the condition so that the copy takes place even with m_ShowMessages
    // off; the flag decides only whether a failure is shown.
    if (!CopyDll(from, to, onlyNewer) && m_ShowMessages) {
      std::string text = "不能复制文件：\r\n源文件:" + from + "\r\n目标文件:" + to + "\r\n\r\n请手工进行复制文件！！！！";
      if (registerServers) text += "\r\n复制完成后，请用REGSVR32命令注册文件。";
      platform::ui::MessageBox(text);
    }
    // Again the call comes before the flag. It also registers a library that CopyDll left in place
    // because the target was not older.
    if (registerServers && !RegisterServer(to) && m_ShowMessages)
      platform::ui::MessageBox("自动注册文件失败,请用REGSVR32命令注册" + to + "!");
  }
}

void CDllInstaller::InstallFromFixedFolder() { CopyFolderDlls(kFixedSourceFolder, nullptr, true, true); }

// True means the target is usable: either copied now or, with onlyNewer, already recent enough. A
// read or write error returns false at once, before file times are set or the library is
// registered.
bool CDllInstaller::CopyDll(const std::string& source, const std::string& target, bool onlyNewer) {
  if (!fs::Exists(source)) {
    platform::ui::MessageBox("不存在文件：" + source);
    return false;
  }
  uint64_t creation = 0, lastWrite = 0, lastAccess = 0;
  const bool haveTimes = GetFileTimes(source, &creation, &lastWrite, &lastAccess);
  // With onlyNewer off, an existing target is overwritten whatever its date.
  if (fs::Exists(target) && onlyNewer && !NeedsCopy(source, target)) return true;

  // Runs before the file is replaced; its result is ignored, so a component that cannot be
  // unregistered does not block the copy.
  UnregisterServer(target);
  fs::File in, out;
  if (!in.Open(source, fs::kAccessRead, fs::kShareRead, fs::kOpenExisting)) return false;
  // Clears a read-only attribute, which would make opening the target for writing fail.
  if (fs::Exists(target)) fs::SetAttributes(target, fs::kAttrNormal);
  if (!out.Open(target, fs::kAccessWrite, fs::kShareNone, fs::kCreateAlways)) return false;
  std::vector<char> block(kCopyBlock);
  for (;;) {
    // Negative is an error and 0 the end of the file. With full reads, 100000 bytes arrive as
    // 40960, 40960 and 18080, then 0. A short write counts as failure.
    const int64_t got = in.Read(block.data(), block.size());
    if (got < 0) return false;
    if (got == 0) break;
    if (out.Write(block.data(), static_cast<uint64_t>(got)) != got) return false;
  }
  // The target is open without sharing, so it must be closed before SetFileTimes and
  // RegisterServer work on it by path. Setting the times last also keeps the writes from changing
  // them again.
  in.Close();
  out.Close();
  if (haveTimes) SetFileTimes(target, creation, lastWrite, lastAccess);
  RegisterServer(target);
  return true;
}

// If either file's times cannot be read the answer is true, so doubt leads to a copy. Equal times
// need none.
bool CDllInstaller::NeedsCopy(const std::string& source, const std::string& target) {
  uint64_t c = 0, sourceWrite = 0, targetWrite = 0, a = 0;
  if (!GetFileTimes(target, &c, &targetWrite, &a) || !GetFileTimes(source, &c, &sourceWrite, &a)) return true;
  return CompareFileTimes(targetWrite, sourceWrite) < 0;
}

// Compares to the second: 10:00:05.2 and 10:00:05.9 on the same day give 0, so a fraction of a
// second does not trigger a copy.
int CDllInstaller::CompareFileTimes(uint64_t a, uint64_t b) {
  const auto fa = LocalFields(a), fb = LocalFields(b);
  return fa < fb ? -1 : (fb < fa ? 1 : 0);
}

// Any output pointer may be null. On failure the outputs are left untouched.
bool CDllInstaller::GetFileTimes(const std::string& file, uint64_t* creation, uint64_t* lastWrite,
                                 uint64_t* lastAccess) {
  fs::FileTimes times;
  if (!fs::GetFileTimes(file, times)) return false;
  if (creation) *creation = times.creation;
  if (lastWrite) *lastWrite = times.lastWrite;
  if (lastAccess) *lastAccess = times.lastAccess;
  return true;
}

bool CDllInstaller::SetFileTimes(const std::string& file, uint64_t creation, uint64_t lastWrite,
                                 uint64_t lastAccess) {
  fs::FileTimes times;
  times.creation = creation;
  times.lastWrite = lastWrite;
  times.lastAccess = lastAccess;
  return fs::SetFileTimes(file, times);
}

// Success is exactly 0; a library that cannot be loaded, a missing entry or any other code gives
// false.
bool CDllInstaller::RegisterServer(const std::string& file) {
  const std::optional<int32_t> result = CallServerEntry(file, "DllRegisterServer");
  return result && *result == 0;
}

// Unlike RegisterServer, a library that cannot be loaded counts as success here, while a missing
// entry still gives false.
bool CDllInstaller::UnregisterServer(const std::string& file) {
  const std::optional<int32_t> result = CallServerEntry(file, "DllUnregisterServer");
  return !result || *result == 0;
}

std::string CDllInstaller::GetWindowsFolder() { return fs::WindowsFolder(); }

// Registered means that the ProgID's ClsID key has a non-empty string as its default value;
// whether the server file exists is not checked.
bool CDllInstaller::IsProgIdRegistered(const std::string& progId) { return !GetProgIdClsid(progId).empty(); }

std::string CDllInstaller::GetProgIdClsid(const std::string& progId) { return ClassesRootString(progId + "\\ClsID"); }

// Two lookups: the ProgID gives the class ID, whose text then serves unchanged as a key name below
// ClsID. Without a class ID the second lookup is skipped, and "" also results when InprocServer32
// has no string value.
std::string CDllInstaller::GetInprocServerPath(const std::string& progId) {
  const std::string clsid = GetProgIdClsid(progId);
  if (clsid.empty()) return {};
  return ClassesRootString("ClsID\\" + clsid + "\\InprocServer32");
}

}  // namespace quillon
