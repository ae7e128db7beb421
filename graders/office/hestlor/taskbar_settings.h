// The taskbar as the desktop-settings store keeps it: the option byte that
// base/tirrel/taskbar_options.h reads (1 auto-hide, 2 always on top, 4 small
// icons, 8 clock hidden); 128 when the value cannot be read.
//
// CTaskbarState is the shell's application-bar state (ABM_GETSTATE: 1
// auto-hide, 2 always on top), read from the same byte, since the store is
// the desktop's only record of it.
#pragma once

#include "base/tirrel/taskbar_options.h"

namespace hestlor {

class CTaskbarSettings {
 public:
  static constexpr int kDefaultFlags = 128;

  CTaskbarSettings() = default;
  virtual ~CTaskbarSettings() = default;

  // The flags; stored into m_nFlags when flags is null.
  int ReadSettings(int* flags = nullptr);
  bool IsClockShown() const { return (m_nFlags & tirrel::kTaskbarClockHidden) == 0; }
  bool IsSmallIcons() const { return (m_nFlags & tirrel::kTaskbarSmallIcons) != 0; }

  int m_nFlags = kDefaultFlags;
};

class CTaskbarState {
 public:
  enum { kAutoHide = tirrel::kTaskbarAutoHide, kAlwaysOnTop = tirrel::kTaskbarAlwaysOnTop };

  CTaskbarState() { Refresh(); }
  virtual ~CTaskbarState() = default;
  void Refresh();

  int m_nState = 0;
};

}  // namespace hestlor
