// The browser's URL cache, simulated: one entry per value of the registry
// store's key below, named by its URL, a REG_DWORD holding the entry type
// (kCookieCacheEntry marks a cookie). The simulated browser adds entries;
// the browser preparation enumerates and deletes them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace velmora::examscreen {

inline constexpr const char kUrlCacheKey[] = "Software\\Velmora\\Browser\\UrlCache";
inline constexpr uint32_t kCookieCacheEntry = 0x00100000;

bool AddUrlCacheEntry(const std::string& url, uint32_t type);
// Every entry (URL, type), in the store's order; nullopt-like false when the
// cache cannot be opened.
bool UrlCacheEntries(std::vector<std::pair<std::string, uint32_t>>* entries);
bool RemoveUrlCacheEntry(const std::string& url);

}  // namespace velmora::examscreen
