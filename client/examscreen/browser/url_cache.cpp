/*
 * Keeps URL cache entries as registry values under one key of the current user. Adding, listing
 * and removing each open the key through the same helper, do one job and close it again, so a
 * handle does not outlive its call. The functions share nothing but the key itself.
 */
#include "client/examscreen/browser/url_cache.h"

#include <cstring>

#include "platform/registry/registry.h"

namespace velmora::examscreen {
namespace {

namespace reg = platform::registry;

// The cache's key, created when missing (an empty cache).
bool OpenCache(reg::HKEY* key) {
  return reg::CreateKey(reg::HKEY_CURRENT_USER, kUrlCacheKey, reg::REG_OPTION_NON_VOLATILE, reg::KEY_ALL_ACCESS,
                        key) == reg::kOk;
}

}  // namespace

bool AddUrlCacheEntry(const std::string& url, uint32_t type) {
  reg::HKEY key = 0;
  // An empty URL is refused before the key is opened, so such a call does not create the key.
  if (url.empty() || !OpenCache(&key)) return false;
  const bool added = reg::SetDword(key, url, type) == reg::kOk;
  reg::CloseKey(key);
  return added;
}

bool UrlCacheEntries(std::vector<std::pair<std::string, uint32_t>>* entries) {
  entries->clear();
  reg::HKEY key = 0;
  if (!OpenCache(&key)) return false;
  std::string name, data;
  uint32_t type = 0;
  for (uint32_t i = 0; reg::EnumValue(key, i, &name, &type, &data) == reg::kOk; ++i) {
    uint32_t entryType = 0;
    // A value that is not a four-byte REG_DWORD is still listed, with type 0, so its name can
    // still be passed to RemoveUrlCacheEntry.
    if (type == reg::REG_DWORD && data.size() == sizeof entryType) std::memcpy(&entryType, data.data(), sizeof entryType);
    entries->emplace_back(name, entryType);
  }
  reg::CloseKey(key);
  return true;
}

bool RemoveUrlCacheEntry(const std::string& url) {
  reg::HKEY key = 0;
  if (!OpenCache(&key)) return false;
  const bool removed = reg::DeleteValue(key, url) == reg::kOk;
  reg::CloseKey(key);
  return removed;
}

}  // namespace velmora::examscreen
