// CQuestionBrowserEnv: the browser and image-editor side of a question's
// environment, the base of CQuestionEnv (client/examscreen/screen). It
// keeps the PC's own favourites in "Favorite.BAK" of the paper folder while
// the exam screen is open, gives each web-browsing question the favourites
// of its paper (section P, or the question's
// "InitFavoritel.dat" once the candidate has left the question), saves the
// favourites the candidate made, clears typed addresses, cookies, the URL
// cache and cached pages, applies and saves the browser settings
// (CIESettings), and prepares the image editor's preferences file.
//
// The favourites, cookies and cache folders are the shell's special folders
// (Shell Folders "Favorites", "Cookies", "Cache" in the registry store); a
// favourite is an Internet shortcut, an INI file with section
// "InternetShortcut" and key "URL". Favourites texts:
//   &&P&&
//   CREATEDIR=<folder relative to the favourites>\          (subfolders first)
//   CREATEFILE=<file relative to the favourites>::<URL line of the file>
//
// Safety: names from a favourites text are confined to the favourites
// folder (no "..", no drive, no absolute path); a text with such a name is
// refused whole before anything is deleted or written, and so is a
// favourites folder in which nothing can be written. Every file is written
// whole (temporary file and rename). Failures are results only; the callers
// show their messages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "client/examscreen/browser/ie_settings.h"

namespace velmora::examscreen {

inline constexpr const char kFavoritesBackupName[] = "Favorite.BAK";
inline constexpr const char kQuestionFavoritesName[] = "InitFavoritel.dat";
inline constexpr const char kTypedUrlsKey[] = "Software\\Microsoft\\Internet Explorer\\TypedURLs";

// The folder rule of the question environment: a "\" added to left unless
// it ends in one, one leading "\" removed from right.
std::string JoinFolder(std::string_view left, std::string_view right);
// A favourite's name stays inside the favourites folder: no ".." part, no
// drive and no native absolute path.
bool IsConfinedName(std::string_view name);

class CQuestionBrowserEnv {
 public:
  CQuestionBrowserEnv() = default;
  virtual ~CQuestionBrowserEnv() = default;

  // The paper holds a web-browsing question: enables InitFavorites,
  // RestoreFavorites and the deleting part of ClearFavorites.
  void SetHasBrowserQuestion(bool on) { m_HasBrowserQuestion = on; }
  bool HasBrowserQuestion() const { return m_HasBrowserQuestion; }
  CIESettings& IESettings() { return m_IESettings; }

  bool BackupFavorites(const std::string& folder);
  bool RestoreFavorites(const std::string& folder);
  bool InitFavorites(const std::string& sectionP, const std::string& questionFolder, const std::string& paperFolder);
  bool SaveQuestionFavorites(const std::string& questionFolder, const std::string& paperFolder);
  bool ScanFavorites(const std::string& folder);
  bool CreateFavorite(const std::string& name, const std::string& url, bool clearFirst);
  bool EnsureFolderPath(const std::string& path);
  bool ClearFavorites();
  bool ClearCookies();
  bool ClearInternetCache();
  bool ClearBrowsingHistory();
  bool DeleteFolderContents(const std::string& folder, bool deleteDesktopIni, int unused);
  bool DeleteUrlCacheEntries(int mode);

  bool SetupPhotoshopPrefs(const std::string& paperFolder, const std::string& questionFolder,
                           const std::string& sectionP, const std::string& programFolder);
  bool SetPhotoshopSettingsPath(const std::string& folder, int version);

  const std::string& favoriteFileLines() const { return m_FavoriteFileLines; }
  const std::string& favoriteFolderLines() const { return m_FavoriteFolderLines; }

 private:
  // The favourites text of the current favourites ("" when the folder is
  // not known).
  bool BuildFavoritesText(std::string* text);
  // Reads a favourites text and makes its favourites; refuses the whole
  // text (false, nothing made) when a name leaves the favourites folder.
  bool ReadFavoritesText(const std::string& text, bool clearFirst);

  CIESettings m_IESettings;
  bool m_HasBrowserQuestion = false;
  std::string m_FavoriteFileLines;
  std::string m_FavoriteFolderLines;
};

// The special folder of the current user ("" when the shell does not know it).
std::string FavoritesFolder();
std::string CookiesFolder();
std::string InternetCacheFolder();

}  // namespace velmora::examscreen
