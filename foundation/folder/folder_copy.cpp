#include "foundation/folder/folder_copy.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "foundation/text/path_text.h"
#include "platform/fs/fs.h"
#include "platform/process/process.h"
#include "platform/registry/registry.h"
#include "platform/time/clock.h"
#include "platform/ui/ui.h"

namespace foundation {

namespace fs = platform::fs;
namespace reg = platform::registry;

namespace {

constexpr char kDriverKey[] = "SYSTEM\\ControlSet001\\Services\\UnlockerDriver5";
constexpr char kNtPrefix[] = "\\??\\";
constexpr uint32_t kUnlockerWaitMs = 20000;
constexpr int kOpenAttempts = 6;
constexpr uint32_t kOpenPauseMs = 50;

// The text of a REG_SZ value's data (up to its NUL).
std::string ValueText(const std::string& data) { return data.substr(0, data.find('\0')); }

bool QueryImagePath(reg::HKEY key, uint32_t* type, std::string* text) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string data;
    if (reg::QueryValue(key, "ImagePath", type, &data) == reg::kOk) {
      *text = ValueText(data);
      return true;
    }
  }
  return false;
}

// Points the tool's driver entry at the driver of our plugins folder.
// False when the entry exists and cannot be read or set.
bool PrepareDriverEntry(const std::string& driver) {
  reg::HKEY key = 0;
  if (reg::OpenKey(reg::HKEY_LOCAL_MACHINE, kDriverKey, reg::KEY_ALL_ACCESS, &key) != reg::kOk) return true;
  uint32_t type = reg::REG_SZ;
  std::string current;
  bool ok = QueryImagePath(key, &type, &current);
  if (ok) {
    size_t prefix = current.find(kNtPrefix);
    if (prefix != std::string::npos) current = current.substr(prefix + 4);
    if (current != driver) {
      std::string wanted = kNtPrefix + driver;
      uint32_t writeType = type == reg::REG_EXPAND_SZ ? reg::REG_EXPAND_SZ : reg::REG_SZ;
      std::string readBack;
      ok = reg::SetString(key, "ImagePath", wanted, writeType) == reg::kOk && QueryImagePath(key, &type, &readBack) &&
           readBack == wanted;
    }
  }
  reg::CloseKey(key);
  return ok;
}

bool OpenWithRetries(fs::File& file, const std::string& path) {
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    if (file.Open(path, fs::kAccessRead, fs::kShareRead | fs::kShareWrite, fs::kOpenExisting)) return true;
    platform::time::Sleep(kOpenPauseMs);
  }
  return false;
}

// Same length and same bytes.
bool SameContents(const std::string& a, const std::string& b) {
  fs::File fa, fb;
  if (!OpenWithRetries(fa, a) || !OpenWithRetries(fb, b)) return false;
  if (fa.Size() < 0 || fa.Size() != fb.Size()) return false;
  std::vector<char> bufA(1 << 16), bufB(1 << 16);
  for (;;) {
    int64_t na = fa.Read(bufA.data(), bufA.size());
    int64_t nb = fb.Read(bufB.data(), bufB.size());
    if (na < 0 || na != nb) return false;
    if (na == 0) return true;
    if (!std::equal(bufA.begin(), bufA.begin() + na, bufB.begin())) return false;
  }
}

bool CanOpenForAppending(const std::string& path) {
  std::FILE* f = fs::OpenStdio(path, "ab", fs::kShareRead | fs::kShareWrite);
  if (!f) return false;
  fs::CloseStdio(f);
  return true;
}

}  // namespace

CFolderCopy::CFolderCopy(const std::string& source, const std::string& destination)
    : m_Source(source), m_Destination(destination) {}

bool CFolderCopy::IsWow64() const { return false; }

unsigned int CFolderCopy::RunUnlocker() {
  std::string program = fs::FromNative(fs::ProgramFolder());
  AppendBackslash(program);
  const bool wide = IsWow64();
  std::string plugins = program + (wide ? "plugins\\UNLCK64\\" : "plugins\\UNLCK32\\");
  std::string tool = plugins + (wide ? "UNLCK64.exe" : "UNLCK32.exe");
  std::string driver = plugins + "UnlockerDriver5.sys";

  if (!PrepareDriverEntry(driver)) return 0;
  if (!fs::Exists(tool)) return platform::process::kWaitFailed;
  std::optional<platform::process::Process> started = platform::process::Start({tool, m_Source, "/s"});
  if (!started) return platform::process::kWaitFailed;
  return started->Wait(kUnlockerWaitMs);
}

bool CFolderCopy::CheckFilesNotLocked() {
  std::list<std::string> files;
  ListFiles(m_Source, files);
  const std::vector<std::string> paths(files.begin(), files.end());
  const std::vector<std::vector<platform::process::ProcessInfo>> holders = platform::process::HoldersOfEach(paths);
  for (size_t i = 0; i < paths.size(); ++i) {
    const std::string& path = paths[i];
    if (!CanOpenForAppending(path) || !holders[i].empty()) {
      const std::string text = "检测到有文件被占用！文件名为\n" + path;
      if (notice_) notice_(text);
      else platform::ui::MessageBox(text, "", platform::ui::MB_OK);
      return false;
    }
  }
  return true;
}

bool CFolderCopy::CopyAndVerify() {
  // Without a destination the relative names would land in a drive's root.
  if (m_Destination.empty()) return false;
  std::list<std::string> source;
  ListFiles(m_Source, source);
  const size_t sourceLength = m_Source.size();
  for (const std::string& path : source) {
    std::string target = m_Destination + path.substr(sourceLength);
    size_t separator = LastSeparator(target);
    if (separator != std::string::npos && separator > 0) {
      std::string folder = target.substr(0, separator);
      if (!fs::IsDirectory(folder) && !fs::CreateDirectories(folder)) return false;
    }
    if (!fs::CopyFile(path, target, false)) return false;
  }

  std::list<std::string> copy;
  ListFiles(m_Destination, copy);
  if (source.size() != copy.size()) return false;
  const size_t copyLength = m_Destination.size();
  for (auto a = source.begin(), b = copy.begin(); a != source.end(); ++a, ++b) {
    if (a->compare(sourceLength, std::string::npos, *b, copyLength, std::string::npos) != 0) return false;
    if (!SameContents(*a, *b)) return false;
  }
  return true;
}

void CFolderCopy::ListFiles(const std::string& folder, std::list<std::string>& files) {
  // Depth first in finding order, with a stack of its own: a candidate's
  // folders may nest deeper than any stack would allow. Links are never
  // followed, so no walk loops.
  struct Level {
    std::string folder;
    std::vector<fs::FindData> entries;
    size_t next = 0;
  };
  std::vector<Level> levels;
  levels.push_back({folder, fs::FindFiles(folder + "\\*")});
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next == level.entries.size()) {
      levels.pop_back();
      continue;
    }
    const fs::FindData& entry = level.entries[level.next++];
    // Links, FIFOs and sockets are left out as the answer pack leaves them
    // out: a copy never reads through a link or waits on a FIFO.
    if (entry.name == "." || entry.name == ".." || entry.special) continue;
    std::string path = level.folder + "\\" + entry.name;
    if (entry.attributes & fs::kAttrDirectory) {
      std::vector<fs::FindData> inner = fs::FindFiles(path + "\\*");
      levels.push_back({std::move(path), std::move(inner)});
    } else {
      files.push_front(std::move(path));
    }
  }
}

}  // namespace foundation
