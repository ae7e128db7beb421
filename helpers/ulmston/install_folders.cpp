#include "helpers/ulmston/install_folders.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "helpers/squale/path_text.h"
#include "platform/fs/fs.h"
#include "platform/registry/registry.h"

namespace ulmston {
namespace {

namespace reg = platform::registry;

constexpr const char* kAppPaths = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths";

ProgramSource AppPath(const char* subKey, const char* programFile) {
  ProgramSource s;
  s.kind = ProgramSource::kRegistry;
  s.keyPath = std::string(kAppPaths) + subKey;
  s.valueName = "Path";
  s.programFile = programFile;
  return s;
}

ProgramSource Registered(const char* keyPath, const char* valueName, const char* programFile) {
  ProgramSource s;
  s.kind = ProgramSource::kRegistry;
  s.keyPath = keyPath;
  s.valueName = valueName;
  s.programFile = programFile;
  return s;
}

ProgramSource Fixed(const char* result) {
  ProgramSource s;
  s.fixed = result;
  return s;
}

ProgramSource InSystemFolder(const char* programFile) {
  ProgramSource s;
  s.kind = ProgramSource::kSystemFolder;
  s.fixed = programFile;
  return s;
}

std::string Format(const char* format, const std::string& a, const std::string& b = "") {
  char text[1024];
  std::snprintf(text, sizeof text, format, static_cast<int32_t>(reg::HKEY_LOCAL_MACHINE), a.c_str(), b.c_str());
  return text;
}

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

// %ProgramFiles% of the system: the environment's value, else the system
// root's program-files folder.
std::string ProgramFilesFolder() {
  const char* value = std::getenv("ProgramFiles");
  return value != nullptr && *value != '\0' ? std::string(value) : platform::fs::ProgramFilesFolder();
}

}  // namespace

std::optional<ProgramSource> SourceForKind(int32_t kind) {
  struct Row {
    std::vector<int32_t> kinds;
    ProgramSource source;
  };
  // clang-format off
  static const std::vector<Row> kTable = {
      {{0, 1050}, Fixed("explorer")},
      {{2, 3}, AppPath("\\Winword.exe", "WINWORD.exe")},
      {{4}, AppPath("\\Excel.exe", "EXCEL.exe")},
      {{5}, AppPath("\\PowerPnt.exe", "POWERPNT.EXE")},
      {{6}, AppPath("\\Authorware 7.exe", "Authorware 7.exe")},
      {{7, 150}, AppPath("\\IEXPLORE.EXE", "IEXPLORE.EXE")},
      {{8}, AppPath("\\msimn.exe", "msimn.exe")},
      {{9, 130}, AppPath("\\Photoshop.exe", "PhotoShop.exe")},
      {{10}, AppPath("\\Flash.exe", "Flash.exe")},
      {{11}, AppPath("\\MSACCESS.EXE", "MSACCESS.EXE")},
      {{21, 64, 131, 140, 141, 142}, Fixed("")},
      {{31}, AppPath("\\frontpg.exe", "FRONTPG.EXE")},
      {{32}, InSystemFolder("mspaint.exe")},
      {{65}, Registered("SOFTWARE\\Microsoft\\VisualStudio\\6.0\\Setup\\Microsoft Visual Basic", "ProductDir", "VB6.EXE")},
      {{66}, InSystemFolder("notepad.exe")},
      {{128}, Registered("SOFTWARE\\Syntrillium\\CEPro2", "INIDIR", "coolpro2.exe")},
      {{129}, AppPath("\\Adobe Premiere.exe", "\\Adobe Premiere Pro.exe")},
  };
  // clang-format on
  for (const Row& row : kTable)
    for (int32_t k : row.kinds)
      if (k == kind) return row.source;
  return std::nullopt;
}

bool FindProgram(int32_t kind, std::string& path, std::string& error) {
  const std::string systemFolder = helpers::WithSeparator(platform::fs::SystemFolder());
  std::optional<ProgramSource> source = SourceForKind(kind);
  if (!source) {
    error = "Unknow String";
    return false;
  }
  if (source->kind == ProgramSource::kFixed) {
    path = source->fixed;
    return true;
  }
  if (source->kind == ProgramSource::kSystemFolder) {
    path = systemFolder + source->fixed;
    return true;
  }

  reg::HKEY key = 0;
  if (reg::OpenKey(reg::HKEY_LOCAL_MACHINE, source->keyPath, reg::KEY_READ, &key) != reg::kOk) {
    error = Format("未发现RootKey=%d KeyPath=%s的子键(读注册表失败)", source->keyPath);
    return false;
  }
  char value[kPathBufferSize + 1] = {};
  uint32_t size = kPathBufferSize;
  uint32_t type = 0;
  int32_t rc = reg::QueryValueEx(key, source->valueName, &type, value, &size);
  reg::CloseKey(key);
  if (rc != reg::kOk) {
    error = Format("无法读取RootKey=%d KeyPath=%s KeyName=%s的键(查询键值失败)", source->keyPath, source->valueName);
    return false;
  }

  std::string folder = value;
  std::string program = source->programFile;
  // The browser registers its folder with a list separator after it.
  if (program == "IEXPLORE.EXE" && !folder.empty()) folder.pop_back();
  if (program == "msimn.exe") ReplaceAll(folder, "%ProgramFiles%", ProgramFilesFolder());
  if (!program.empty() && program.front() == '\\') program.erase(0, 1);
  std::string full = helpers::WithSeparator(folder) + program;
  if (!platform::fs::Exists(full)) return false;
  if (full.size() >= kPathBufferSize) {
    error = "程序路径过长: " + full;
    return false;
  }
  path = full;
  return true;
}

}  // namespace ulmston
