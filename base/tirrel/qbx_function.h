// CQbxFunction: stateless utilities (static): folder and path forwarders,
// registry helpers, tree copy and deletion, shell links, standard message
// boxes and the name/value editor.
//
// CreateDirectoryA, IsDirectory, IsRootDir and GetFullPath forward to
// CQbxDirectoryQueue; the other members are defined with the registry, file,
// shell and window utilities of the library.
#pragma once

#include <cstdio>
#include <string>

#include "platform/registry/registry.h"
#include "base/tirrel/tirrel_export.h"

class CQbxCtrlVC;
class CQbxNameStringQueue;

// Root keys by number (GetRegKeyHandle); any other value gives null.
enum ERegKeyHandleType {
  QBX_HKEY_CLASSES_ROOT = 100,
  QBX_HKEY_CURRENT_CONFIG = 101,
  QBX_HKEY_CURRENT_USER = 102,
  QBX_HKEY_DYN_DATA = 103,
  QBX_HKEY_LOCAL_MACHINE = 104,
  QBX_HKEY_PERFORMANCE_DATA = 105,
  QBX_HKEY_USERS = 106,
};

class TIRREL_API CQbxFunction {
 public:
  CQbxFunction() {}
  ~CQbxFunction() {}
  CQbxFunction& operator=(const CQbxFunction&) { return *this; }

  // Folders and paths (CQbxDirectoryQueue's).
  static bool CreateDirectoryA(const char* path);
  static bool IsDirectory(const char* path);
  static bool IsRootDir(const char* path);
  static std::string GetFullPath(const char* path);

  // Registry: machine true selects HKEY_LOCAL_MACHINE, false
  // HKEY_CURRENT_USER.
  static platform::registry::HKEY GetRegKeyHandle(ERegKeyHandleType type);
  static bool ExistKeyName(const char* subkey, platform::registry::HKEY root);
  static std::string ParentKeyName(const char* path);
  static bool CreateRegKey(const char* subkey, bool machine);
  static bool SetRegString(const char* subkey, const char* name, const char* text, bool machine);
  static bool GetRegValueString(const char* subkey, const char* name, char* buffer, int size, bool machine);
  static bool DeleteRegValue(const char* subkey, const char* name, bool machine);
  static bool SetAutoRun(const char* name, const char* command, bool machine);
  static bool DeleteAutoRun(const char* name, bool machine);

  // Standard boxes (topmost, question icon, second button default).
  static int CheckAbortRetryIgnore(const char* text, const char* caption);  // 1 Abort, 0 Retry, -1 else
  static bool CheckYesNo(const char* text, const char* caption);
  static int MsgBox(const char* text, const char* caption);

  // Tree copy with retry questions and an optional progress driver.
  static bool CopyFiles(const char* source, const char* target, CQbxCtrlVC* progress, const char* title);
  static bool CopyFilesWithDlg(const char* source, const char* target, const char* text, const char* title);
  static bool DeleteTree(const char* path);
  static bool CreateGroupItem(const char* folder, const char* workingFolder, const char* name,
                              const char* target);
  // Cuts or extends the open file to its current position.
  static bool SetCurrentSize(std::FILE* file);
  static bool EditNameStringQueue(CQbxNameStringQueue& list, const char* title);
};
