#include "graders/office/hestlor/taskbar_settings.h"

#include <string>

#include "platform/registry/registry.h"

namespace hestlor {

namespace reg = platform::registry;

namespace {
constexpr const char* kStuckRects = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StuckRects2";
}

int CTaskbarSettings::ReadSettings(int* flags) {
  int value = kDefaultFlags;
  reg::HKEY key = 0;
  if (reg::OpenKey(reg::HKEY_CURRENT_USER, kStuckRects, reg::KEY_READ, &key) == reg::kOk) {
    uint32_t type = 0;
    std::string data;
    if (reg::QueryValue(key, "Settings", &type, &data) == reg::kOk && type == reg::REG_BINARY && data.size() > 8)
      value = static_cast<unsigned char>(data[8]);
    reg::CloseKey(key);
  }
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
