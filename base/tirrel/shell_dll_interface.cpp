/*
 * Passes archive calls to CQbxCompress and the rest to CQbxFunction, handing back their results
 * and keeping no state of its own. The members for the common folders do more: they read the
 * folder's path from the machine's registry through CommonFolder, then go through CreateShellLink
 * to CQbxFunction::CreateGroupItem. When that path cannot be read they return false before any
 * link is touched.
 */
#include "base/tirrel/shell_dll_interface.h"

#include <string>

#include "base/tirrel/archive.h"
#include "base/tirrel/file_util.h"

namespace {

constexpr const char* kMachineShellFolders = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// The machine's shell folder of that name; false when it cannot be read.
bool CommonFolder(const char* value, std::string* folder) {
  char buffer[1024];
  // *folder is written only after a successful read, so on false the caller's string is unchanged.
  // A value that is not a plain string counts as unreadable as well.
  if (!CQbxFunction::GetRegValueString(kMachineShellFolders, value, buffer, sizeof buffer, true)) return false;
  *folder = buffer;
  return true;
}

}  // namespace

// Null alone selects the call without a caption; an empty caption still goes to the overload that
// takes one.
bool CQbxDllInterface::HLCompress(const char* archive, const char* source, const char* base, int32_t offset,
                                  const char* caption) {
  if (caption != nullptr) return CQbxCompress::HLCompress(archive, source, base, offset, caption);
  return CQbxCompress::HLCompress(archive, source, base, offset);
}

bool CQbxDllInterface::HLUnCompress(const char* archive, const char* target, int32_t offset, const char* caption) {
  if (caption != nullptr) return CQbxCompress::HLUnCompress(archive, target, offset, caption);
  return CQbxCompress::HLUnCompress(archive, target, offset);
}

bool CQbxDllInterface::CopyDirectory(const char* source, const char* target, const char* text, const char* title) {
  return CQbxFunction::CopyFilesWithDlg(source, target, text, title);
}

bool CQbxDllInterface::DeleteTree(const char* path) { return CQbxFunction::DeleteTree(path); }

bool CQbxDllInterface::SetAutoRun(const char* name, const char* command, bool machine) {
  return CQbxFunction::SetAutoRun(name, command, machine);
}

// Keeps the behaviour of the call behind it: the entry is blanked before it is deleted, and a
// missing Run key gives false.
bool CQbxDllInterface::DeleteAutoRun(const char* name, bool machine) { return CQbxFunction::DeleteAutoRun(name, machine); }

bool CQbxDllInterface::SetRegString(const char* subkey, const char* name, const char* text, bool machine) {
  return CQbxFunction::SetRegString(subkey, name, text, machine);
}

bool CQbxDllInterface::DeleteRegValue(const char* subkey, const char* name, bool machine) {
  return CQbxFunction::DeleteRegValue(subkey, name, machine);
}

bool CQbxDllInterface::GetRegValueString(const char* subkey, const char* name, char* buffer, int size, bool machine) {
  return CQbxFunction::GetRegValueString(subkey, name, buffer, size, machine);
}

uint32_t CQbxDllInterface::GetRegKeyHandle(ERegKeyHandleType type) { return CQbxFunction::GetRegKeyHandle(type); }

// folder is where the link file goes, while workingFolder is stored inside the link and is also
// tried first as the base of target. The file is called name plus ".LNK", and an existing one is
// replaced.
bool CQbxDllInterface::CreateShellLink(const char* folder, const char* workingFolder, const char* name,
                                       const char* target) {
  return CQbxFunction::CreateGroupItem(folder, workingFolder, name, target);
}

bool CQbxDllInterface::CreateDesktopShellLink(const char* workingFolder, const char* name, const char* target) {
  std::string folder;
  // The && stops at a failed lookup, so CreateShellLink never sees an empty folder left by a
  // failed read.
  return CommonFolder("Common Desktop", &folder) && CreateShellLink(folder.c_str(), workingFolder, name, target);
}

bool CQbxDllInterface::CreateStartupShellLink(const char* workingFolder, const char* name, const char* target) {
  std::string folder;
  return CommonFolder("Common Startup", &folder) && CreateShellLink(folder.c_str(), workingFolder, name, target);
}

bool CQbxDllInterface::CreateProgramsShellLink(const char* group, const char* workingFolder, const char* name,
                                               const char* target) {
  std::string folder;
  if (!CommonFolder("Common Programs", &folder)) return false;
  // A null group is joined as an empty text, which asks for the Programs folder itself.
  folder = tirrel::JoinPath(folder, group != nullptr ? group : "");
  // The result is not checked, because the folder may exist already; if it cannot be used, saving
  // the link fails and that is what the caller gets.
  CQbxFunction::CreateDirectoryA(folder.c_str());
  return CreateShellLink(folder.c_str(), workingFolder, name, target);
}
