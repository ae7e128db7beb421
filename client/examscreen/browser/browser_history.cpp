// The clearing members of CQuestionBrowserEnv: typed addresses, cookies,
// the URL cache and the cached pages.
#include <vector>

#include "client/examscreen/browser/question_browser_env.h"
#include "client/examscreen/browser/url_cache.h"
#include "platform/fs/fs.h"
#include "platform/fs/path_text.h"
#include "platform/registry/registry.h"
#include "platform/text/text.h"

namespace velmora::examscreen {

// Empties folder without removing it, going down into subfolders by calling itself with the same
// desktop.ini choice. True means the folder could be listed; the result of a single deletion is
// not passed on.
bool CQuestionBrowserEnv::DeleteFolderContents(const std::string& folder, bool deleteDesktopIni, int /*unused*/) {
  if (folder.empty()) return false;
  const std::string base = platform::fs::WithSeparator(folder);
  const std::vector<platform::fs::FindData> entries = platform::fs::FindFiles(base + "*.*");
  // An empty listing with kErrorFileNotFound means there is nothing to delete and counts as
  // success.
  if (entries.empty() && platform::fs::LastError() != platform::fs::kErrorFileNotFound) return false;
  for (const platform::fs::FindData& entry : entries) {
    if (!deleteDesktopIni && platform::text::EqualsNoCase(entry.name, "desktop.ini")) continue;
    const std::string path = base + entry.name;
    // Windows refuses to delete a read-only file, so that bit is cleared first and the other
    // attributes are kept.
    platform::fs::SetAttributes(path, entry.attributes & ~platform::fs::kAttrReadOnly);
    if (entry.attributes & platform::fs::kAttrDirectory) {
      // The contents go first, since Windows removes a directory only when it is empty.
      DeleteFolderContents(path, deleteDesktopIni, 1);
      platform::fs::RemoveDirectory(path);
    } else {
      platform::fs::DeleteFile(path);
    }
  }
  return true;
}

bool CQuestionBrowserEnv::ClearCookies() {
  const std::string folder = CookiesFolder();
  return !folder.empty() && DeleteFolderContents(folder, false, 1);
}

bool CQuestionBrowserEnv::ClearInternetCache() {
  const std::string folder = InternetCacheFolder();
  return !folder.empty() && DeleteFolderContents(folder, false, 1);
}

// Mode 1 removes the cookie entries and mode 0 all others; any other mode removes nothing and
// still returns true.
bool CQuestionBrowserEnv::DeleteUrlCacheEntries(int mode) {
  std::vector<std::pair<std::string, uint32_t>> entries;
  if (!UrlCacheEntries(&entries)) return false;
  for (const auto& [url, type] : entries) {
    const bool cookie = (type & kCookieCacheEntry) != 0;
    if ((mode == 1 && cookie) || (mode == 0 && !cookie)) RemoveUrlCacheEntry(url);
  }
  return true;
}

// No step looks at the result of the one before, so a folder or listing that fails does not stop
// the rest, and the result is true in every case.
bool CQuestionBrowserEnv::ClearBrowsingHistory() {
  platform::registry::DeleteTree(platform::registry::HKEY_CURRENT_USER, kTypedUrlsKey);
  DeleteUrlCacheEntries(1);
  DeleteFolderContents(CookiesFolder(), false, 1);
  DeleteUrlCacheEntries(0);
  DeleteFolderContents(InternetCacheFolder(), false, 1);
  return true;
}

}  // namespace velmora::examscreen
