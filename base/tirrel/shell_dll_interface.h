// CQbxDllInterface: archive, folder, registry and shell-link operations
// behind one class (the archive members with a progress window when given
// a caption), and shell links in the machine's common Desktop, Startup and
// Programs folders (the "Shell Folders" values under HKEY_LOCAL_MACHINE).
#pragma once

#include <cstdint>

#include "base/tirrel/qbx_function.h"
#include "base/tirrel/tirrel_export.h"

class TIRREL_API CQbxDllInterface {
 public:
  CQbxDllInterface() {}
  ~CQbxDllInterface() {}
  CQbxDllInterface& operator=(const CQbxDllInterface&) { return *this; }

  // With a caption in the progress window, with null without a window.
  bool HLCompress(const char* archive, const char* source, const char* base, int32_t offset, const char* caption);
  bool HLUnCompress(const char* archive, const char* target, int32_t offset, const char* caption);

  static bool CopyDirectory(const char* source, const char* target, const char* text, const char* title);
  static bool DeleteTree(const char* path);
  static bool SetAutoRun(const char* name, const char* command, bool machine);
  static bool DeleteAutoRun(const char* name, bool machine);
  static bool SetRegString(const char* subkey, const char* name, const char* text, bool machine);
  static bool DeleteRegValue(const char* subkey, const char* name, bool machine);
  static bool GetRegValueString(const char* subkey, const char* name, char* buffer, int size, bool machine);
  static uint32_t GetRegKeyHandle(ERegKeyHandleType type);

  static bool CreateShellLink(const char* folder, const char* workingFolder, const char* name, const char* target);
  // False when the machine has no such folder value.
  static bool CreateDesktopShellLink(const char* workingFolder, const char* name, const char* target);
  static bool CreateStartupShellLink(const char* workingFolder, const char* name, const char* target);
  // The link goes into the Programs folder's group (created when missing).
  static bool CreateProgramsShellLink(const char* group, const char* workingFolder, const char* name,
                                      const char* target);
};
