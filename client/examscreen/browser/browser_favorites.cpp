// The favourites members of CQuestionBrowserEnv.
#include <utility>
#include <vector>

#include "client/examscreen/browser/internet_shortcut.h"
#include "client/examscreen/browser/question_browser_env.h"
#include "platform/fs/fs.h"
#include "platform/fs/path_text.h"
#include "platform/registry/shell_folders.h"
#include "platform/text/blank_text.h"
#include "platform/text/text.h"

namespace velmora::examscreen {
namespace {

// Longest URL accepted, in bytes. ReadFavoritesText checks it for the whole list and
// CreateFavorite again for each entry.
constexpr size_t kMaxUrl = 2047;
constexpr const char kProbeName[] = "~velmora-favorites.probe";

// The search resumes after the inserted text, so a replacement that contains the pattern is not
// replaced again. An empty pattern would match everywhere and never finish.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

std::string Trimmed(std::string_view text) {
  return std::string(platform::text::TrimRightBlanks(platform::text::TrimLeftBlanks(text)));
}

// The trailing separator is removed because callers add their own backslash; they treat an empty
// result as a missing folder.
std::string ShellFolder(const char* name) {
  return std::string(platform::fs::WithoutSeparator(
      platform::registry::ReadShellFolder(platform::registry::HKEY_CURRENT_USER, name)));
}

// An empty url stands for a folder entry, for which CreateFavorite writes no shortcut.
struct Favorite {
  std::string name, url;
};

// The favourites of a text, upper-cased as the paper's texts are compared.
std::vector<Favorite> ParseFavoritesText(const std::string& text) {
  // CREATEFILE=LINKS\A.URL::X gives the name LINKS\A.URL and the URL X. A line with neither key,
  // such as the &&P&& heading, is passed over.
  std::vector<Favorite> out;
  // Keys match in any letter case this way, but names and URLs come out in upper case too.
  const std::string upper = Trimmed(platform::text::UpperAscii(text));
  for (size_t start = 0; start < upper.size();) {
    size_t end = upper.find('\n', start);
    if (end == std::string::npos) end = upper.size();
    const std::string line = Trimmed(std::string_view(upper).substr(start, end - start));
    start = end + 1;
    if (line.find("CREATEFILE=") != std::string::npos) {
      const std::string value = Trimmed(std::string_view(line).substr(11));
      // Only the first "::" separates, so a later one stays in the URL.
      const size_t colons = value.find("::");
      if (colons == std::string::npos) {
        out.push_back({value, ""});
      } else {
        out.push_back({value.substr(0, colons), value.substr(colons + 2)});
      }
    } else if (line.find("CREATEDIR=") != std::string::npos) {
      out.push_back({Trimmed(std::string_view(line).substr(10)), ""});
    }
  }
  return out;
}

}  // namespace

// Drops one leading backslash on the right and adds one on the left if needed: D:\KS and \Q1 give
// D:\KS\Q1. An empty left side adds none.
std::string JoinFolder(std::string_view left, std::string_view right) {
  if (!right.empty() && right.front() == '\\') right.remove_prefix(1);
  std::string out = left.empty() || platform::fs::EndsWithSeparator(left) ? std::string(left) : std::string(left) + "\\";
  return out + std::string(right);
}

// Keeps a name below the favourites folder by refusing a leading slash, a ".." part and a colon,
// as in a drive letter. A leading backslash passes, since CreateFavorite appends such a name to
// the folder.
bool IsConfinedName(std::string_view name) {
  if (!name.empty() && name.front() == '/') return false;
  for (const std::string& part : platform::fs::SplitPath(name)) {
    if (part == ".." || part.find(':') != std::string::npos) return false;
  }
  return true;
}

std::string FavoritesFolder() { return ShellFolder("Favorites"); }
std::string CookiesFolder() { return ShellFolder("Cookies"); }
std::string InternetCacheFolder() { return ShellFolder("Cache"); }

// Appends full paths to the two member texts, going into subfolders first. It never clears them,
// so the caller must do that before the outermost call.
bool CQuestionBrowserEnv::ScanFavorites(const std::string& folder) {
  const std::string base = platform::fs::WithSeparator(folder);
  for (const platform::fs::FindData& entry : platform::fs::FindFiles(base + "*.*")) {
    const std::string path = base + entry.name;
    if (entry.attributes & platform::fs::kAttrDirectory) {
      if (!ScanFavorites(path)) return false;
      m_FavoriteFolderLines += path + "\\\r\n";
      continue;
    }
    std::string text;
    if (!platform::fs::ReadWholeFile(path, text)) return false;
    const size_t url = text.find("URL=");
    if (url == std::string::npos) continue;
    const size_t begin = url + 4;
    const size_t newline = text.find('\n', begin);
    m_FavoriteFileLines += path + "::" + text.substr(begin, newline == std::string::npos ? std::string::npos : newline + 1 - begin);
  }
  return true;
}

bool CQuestionBrowserEnv::BuildFavoritesText(std::string* text) {
  const std::string favorites = FavoritesFolder();
  if (favorites.empty()) return false;
  m_FavoriteFileLines.clear();
  m_FavoriteFolderLines.clear();
  ScanFavorites(favorites);
  // Swapping the folder prefix for the key makes the entries relative, so they can be recreated
  // under another favourites folder. With the folder C:\Fav, C:\Fav\A.url::X becomes
  // CREATEFILE=A.url::X.
  ReplaceAll(m_FavoriteFileLines, favorites + "\\", "CREATEFILE=");
  ReplaceAll(m_FavoriteFolderLines, favorites + "\\", "CREATEDIR=");
  *text = "&&P&&\r\n" + m_FavoriteFolderLines + m_FavoriteFileLines;
  return true;
}

bool CQuestionBrowserEnv::BackupFavorites(const std::string& folder) {
  std::string text;
  return BuildFavoritesText(&text) && platform::fs::WriteFileAtomic(JoinFolder(folder, kFavoritesBackupName), text);
}

bool CQuestionBrowserEnv::SaveQuestionFavorites(const std::string& questionFolder, const std::string& paperFolder) {
  std::string text;
  return BuildFavoritesText(&text) &&
         platform::fs::WriteFileAtomic(JoinFolder(JoinFolder(paperFolder, questionFolder), kQuestionFavoritesName), text);
}

bool CQuestionBrowserEnv::ReadFavoritesText(const std::string& text, bool clearFirst) {
  const std::vector<Favorite> favorites = ParseFavoritesText(text);
  // The whole list is checked before the folder is touched, so one refused entry leaves the
  // present favourites as they were.
  for (const Favorite& f : favorites) {
    if (!IsConfinedName(f.name) || f.url.size() > kMaxUrl) return false;
  }
  const std::string folder = FavoritesFolder();
  if (clearFirst) {
    // Nothing is deleted from a folder in which nothing could be written.
    const std::string probe = JoinFolder(folder, kProbeName);
    if (folder.empty() || !platform::fs::WriteFileAtomic(probe, "")) return false;
    platform::fs::DeleteFile(probe);
    if (!DeleteFolderContents(folder, false, 1)) return false;
  }
  bool made = true;
  // The call stands before "&& made" so that the remaining entries are still tried after one
  // fails.
  for (const Favorite& f : favorites) made = CreateFavorite(f.name, f.url, false) && made;
  return made;
}

bool CQuestionBrowserEnv::InitFavorites(const std::string& sectionP, const std::string& questionFolder,
                                        const std::string& paperFolder) {
  if (FavoritesFolder().empty()) return false;
  if (!m_HasBrowserQuestion) return true;
  const std::string saved = JoinFolder(JoinFolder(paperFolder, questionFolder), kQuestionFavoritesName);
  std::string text = sectionP;
  // A list saved by SaveQuestionFavorites takes the place of sectionP. If it exists but cannot be
  // read, the call fails instead of falling back to sectionP.
  if (platform::fs::Exists(saved) && !platform::fs::ReadWholeFile(saved, text)) return false;
  return ReadFavoritesText(text, true);
}

bool CQuestionBrowserEnv::RestoreFavorites(const std::string& folder) {
  if (!m_HasBrowserQuestion) return true;
  const std::string backup = JoinFolder(folder, kFavoritesBackupName);
  std::string text;
  if (!platform::fs::Exists(backup) || !platform::fs::ReadWholeFile(backup, text) || text.empty()) return false;
  // Adds the backup to what is there without emptying the folder first.
  return ReadFavoritesText(text, false);
}

bool CQuestionBrowserEnv::CreateFavorite(const std::string& name, const std::string& url, bool clearFirst) {
  const std::string folder = FavoritesFolder();
  if (folder.empty() || !IsConfinedName(name) || url.size() > kMaxUrl) return false;
  // ReadFavoritesText passes false here, as clearing for each entry would delete those just made.
  if (clearFirst) DeleteFolderContents(folder, false, 1);
  const std::string target = !name.empty() && name.front() == '\\' ? folder + name : folder + "\\" + name;
  const size_t last = platform::fs::LastSeparator(target);
  if (!EnsureFolderPath(std::string(platform::fs::WithoutSeparator(target.substr(0, last))))) return false;
  if (url.empty()) return true;
  return WriteProfileString(target, "InternetShortcut", "URL", url);
}

bool CQuestionBrowserEnv::EnsureFolderPath(const std::string& path) {
  if (platform::fs::Exists(path)) return true;
  platform::fs::CreateDirectories(path);
  // The outcome is judged by what now exists, not by what CreateDirectories returned.
  return platform::fs::IsDirectory(path);
}

bool CQuestionBrowserEnv::ClearFavorites() {
  const std::string folder = FavoritesFolder();
  if (folder.empty()) return false;
  // Without a browser question the favourites were not replaced by InitFavorites, so they are left
  // alone and this counts as success.
  return m_HasBrowserQuestion ? DeleteFolderContents(folder, false, 1) : true;
}

}  // namespace velmora::examscreen
