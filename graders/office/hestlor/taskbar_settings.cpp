/*
 * Turns the stored taskbar option byte into flags, with a default when there is none, and reduces
 * a fresh read to the two application-bar state bits.
 */
#include "graders/office/hestlor/taskbar_settings.h"

#include <string>

#include "base/tirrel/taskbar_options.h"

namespace hestlor {

int CTaskbarSettings::ReadSettings(int* flags) {
  int value = kDefaultFlags;
  std::string data;
  // Strictly greater, so the byte at the offset exists; the unsigned cast keeps values from 128 up
  // positive.
  if (tirrel::ReadTaskbarSettingsValue(&data) && data.size() > tirrel::kTaskbarOptionOffset)
    value = static_cast<unsigned char>(data[tirrel::kTaskbarOptionOffset]);
  if (flags != nullptr)
    *flags = value;
  else
    m_nFlags = value;
  return value;
}

void CTaskbarState::Refresh() {
  CTaskbarSettings settings;
  int flags = 0;
  settings.ReadSettings(&flags);
  m_nState = flags & (kAutoHide | kAlwaysOnTop);
}

}  // namespace hestlor
