/*
 * Supplies a default taskbar record and stores it in the user's registry when the value is absent.
 * InstallTaskbarDefaults opens or creates the key, queries the value, and asks
 * DefaultTaskbarSettings for the bytes only if the query finds nothing.
 */
#include "platform/desktop/taskbar_defaults.h"

#include "platform/registry/registry.h"

namespace platform::desktop {

namespace reg = platform::registry;

std::string DefaultTaskbarSettings() {
  // APPBARDATA-like: size 0x28, -1, options, edge 3 (bottom), bar size
  // 62 x 30, then the bar's rectangle (-2, 740, 1026, 770).
  static const unsigned char kBytes[40] = {0x28, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0x02, 0x00,
                                           0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x3e, 0x00, 0x00, 0x00,
                                           0x1e, 0x00, 0x00, 0x00, 0xfe, 0xff, 0xff, 0xff, 0xe4, 0x02,
                                           0x00, 0x00, 0x02, 0x04, 0x00, 0x00, 0x02, 0x03, 0x00, 0x00};
  // The length is passed because the data holds zero bytes: read as a C string it would stop after
  // the first byte.
  return std::string(reinterpret_cast<const char*>(kBytes), sizeof kBytes);
}

int32_t InstallTaskbarDefaults() {
  reg::HKEY key = 0;
  int32_t rc = reg::CreateKey(reg::HKEY_CURRENT_USER, kTaskbarSettingsKey, reg::REG_OPTION_NON_VOLATILE,
                              reg::KEY_ALL_ACCESS, &key);
  if (rc != reg::kOk) return rc;
  uint32_t type = 0;
  std::string data;
  rc = reg::QueryValue(key, "Settings", &type, &data);
  // Any other query error is returned without writing, so a value that could not be read is not
  // overwritten.
  if (rc == reg::kErrorFileNotFound) {
    const std::string value = DefaultTaskbarSettings();
    rc = reg::SetValue(key, "Settings", reg::REG_BINARY, value.data(), static_cast<uint32_t>(value.size()));
  }
  reg::CloseKey(key);
  return rc;
}

}  // namespace platform::desktop
