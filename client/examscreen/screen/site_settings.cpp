/*
 * Reads one text setting from the client's registry key at each call, treating a failed read and
 * an empty value alike: both give the fallback.
 */
#include "client/examscreen/screen/site_settings.h"

#include "platform/registry/registry.h"

namespace velmora::examscreen {

std::string SiteSetting(std::string_view name, std::string_view fallback) {
  std::string value;
  if (platform::registry::GetString(platform::registry::HKEY_LOCAL_MACHINE, kClientSettingsKey, name, &value) !=
          platform::registry::kOk ||
      value.empty()) {
    return std::string(fallback);
  }
  return value;
}

}  // namespace velmora::examscreen
