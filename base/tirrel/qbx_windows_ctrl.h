// CQbxWindowsCtrl: stateless window, message and file helpers (static).
//
// ShowMessage, OutMemory and IsDirectory are the library's message box,
// fatal exit on memory shortage and folder test. The window, copy, tree and
// taskbar members are defined with the file, shell, window and registry
// utilities of the library.
#pragma once

#include <cstdint>

#include "base/tirrel/tirrel_export.h"

class TIRREL_API CQbxWindowsCtrl {
 public:
  CQbxWindowsCtrl() {}
  ~CQbxWindowsCtrl() {}
  CQbxWindowsCtrl& operator=(const CQbxWindowsCtrl&) { return *this; }

  // Information box, topmost, task- and system-modal (through the ui sink).
  static void ShowMessage(const char* text, const char* caption);
  // "不能分配内存，可能没有足够的内存!!" titled "严重错误!", then ends the
  // process with exit code 1.
  [[noreturn]] static void OutMemory();
  // The attributes can be read and have the folder bit.
  static bool IsDirectory(const char* path);

  // Closes every top-level window whose title contains the text.
  static void CloseApplicationWindow(const char* text);
  // The window walk's callback: 1 to go on, 0 for a null window.
  static int EnumWindowsProc(uint64_t window, const char* text);
  // Copies the files of source matching the pattern into target (folders
  // too when subfolders is true); the number of failures.
  static int CopyFiles(const char* target, const char* source, const char* pattern, bool subfolders);
  static bool DeleteTree(const char* path);
  // Does nothing; false.
  static bool SetNewFont(void* deviceContext, void* font, const char* faceName, double size, bool bold,
                         bool italic);

  // The taskbar option byte and flags (0x1000 personalised menus, 0x8000
  // settings unreadable).
  static uint32_t GetSystemTaskBarStatus();
  static uint32_t GetSystemTaskBarStatus(bool* autoHide, bool* onTop, bool* smallIcons, bool* clockShown,
                                         bool* intelliMenus);
};
