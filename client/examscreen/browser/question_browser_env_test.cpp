// Favourites, history, cache and the image editor's preferences on a
// temporary system root. The shortcuts the system writes are read back by
// Python's configparser (tests/peers/browser/url_files.py).
#include "client/examscreen/browser/question_browser_env.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "client/examscreen/browser/internet_shortcut.h"
#include "client/examscreen/browser/url_cache.h"
#include "platform/fs/fs.h"
#include "platform/fs/path_text.h"
#include "platform/registry/registry.h"
#include "platform/registry/shell_folders.h"
#include "platform/time/clock.h"
#include "tests/peers/browser/url_files.h"
#include "tests/testkit/temp_root.h"

namespace velmora::examscreen {
namespace {

namespace reg = platform::registry;
namespace fs = platform::fs;
using velmora::test::Python;
using velmora::test::Run;
using velmora::test::SourceDir;

constexpr const char* kFavorites = "C:\\Documents and Settings\\考生\\Favorites";
constexpr const char* kCookies = "C:\\Documents and Settings\\考生\\Cookies";
constexpr const char* kCache = "C:\\Documents and Settings\\考生\\Local Settings\\Temporary Internet Files";
constexpr const char* kPaper = "D:\\KS\\EXAM";

// A failed ASSERT leaves only this helper, not the test that called it; the test goes on with the
// failure recorded.
void Put(const std::string& path, std::string_view data) {
  ASSERT_TRUE(fs::CreateDirectories(std::string(fs::ParentFolder(path))));
  ASSERT_TRUE(fs::WriteFileAtomic(path, data)) << path;
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value; after a failed
// read the caller still gets a string to compare.
std::string Read(const std::string& path) {
  std::string data;
  EXPECT_TRUE(fs::ReadWholeFile(path, data)) << path;
  return data;
}

// Each test gets its own root and environment object, with the three shell folders registered and
// created. The flag for a web-browsing question starts off, so tests that need favourites made or
// deleted must turn it on.
class BrowserEnvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetShellFolder("Favorites", kFavorites);
    SetShellFolder("Cookies", kCookies);
    SetShellFolder("Cache", kCache);
    for (const char* folder : {kFavorites, kCookies, kCache, kPaper}) ASSERT_TRUE(fs::CreateDirectories(folder));
    // A file that clearing has to leave in place; several tests look for it afterwards.
    Put(std::string(kFavorites) + "\\desktop.ini", "[.ShellClassInfo]\r\n");
  }

  // Called once per folder on the same key: CreateKey opens the key when it is already there, so
  // earlier values stay. Tests also call it midway to point the environment at another folder.
  static void SetShellFolder(const char* name, const std::string& path) {
    reg::HKEY key = 0;
    ASSERT_EQ(reg::CreateKey(reg::HKEY_CURRENT_USER, reg::kShellFoldersKey, 0, reg::KEY_ALL_ACCESS, &key), reg::kOk);
    reg::SetString(key, name, path);
    reg::CloseKey(key);
  }

  // The favourites as configparser reads them: "relative path|URL" and
  // "folder/".
  static std::set<std::string> Favorites() { return velmora::test::UrlFiles(*fs::ToNative(kFavorites)); }

  // Lists one level only, files and folders alike, without their contents.
  static std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    for (const fs::FindData& f : fs::FindFiles(folder + "\\*.*")) names.insert(f.name);
    return names;
  }

  // Declared before env_, so it is destroyed after it and the root outlives the object working in
  // it.
  velmora::test::TempRoot root_;
  CQuestionBrowserEnv env_;
};

// Full round trip: save, clear, restore. The four files differ in line endings and content to pin
// down how the text is cut and joined.
TEST_F(BrowserEnvTest, BackupListsTheFavouritesAndRestoreMakesThemAgain) {
  Put(std::string(kFavorites) + "\\新闻\\新浪.url", "[InternetShortcut]\r\nURL=http://www.sina.com.cn/\r\nIconIndex=0\r\n");
  // Lines end in "\n" alone; the backup text is expected to carry that ending over unchanged.
  Put(std::string(kFavorites) + "\\新闻\\体育\\球.url", "[InternetShortcut]\nURL=http://sports.cn/a?b=1\n");
  // Has no address, so it gets no CREATEFILE line, yet its folder is still listed and made again.
  Put(std::string(kFavorites) + "\\Links\\note.txt", "no address here");
  // Ends without a line break, so in the backup the next CREATEFILE follows directly after this
  // address.
  Put(std::string(kFavorites) + "\\Google.url", "[InternetShortcut]\r\nURL=http://www.google.com/");
  ASSERT_TRUE(env_.BackupFavorites(kPaper));
  // Subfolders before their folder; a file's URL text runs to its line end.
  EXPECT_EQ(Read(std::string(kPaper) + "\\Favorite.BAK"),
            "&&P&&\r\n"
            "CREATEDIR=Links\\\r\n"
            "CREATEDIR=新闻\\体育\\\r\n"
            "CREATEDIR=新闻\\\r\n"
            "CREATEFILE=Google.url::http://www.google.com/"
            "CREATEFILE=新闻\\体育\\球.url::http://sports.cn/a?b=1\n"
            "CREATEFILE=新闻\\新浪.url::http://www.sina.com.cn/\r\n");

  // Needed for the next two calls to do anything: with the flag off they return true and leave the
  // folder alone.
  env_.SetHasBrowserQuestion(true);
  ASSERT_TRUE(env_.ClearFavorites());
  EXPECT_EQ(Names(kFavorites), std::set<std::string>{"desktop.ini"});
  ASSERT_TRUE(env_.RestoreFavorites(kPaper));
  // Upper case throughout; the shortcut without a line break swallowed the
  // next line into its address.
  EXPECT_EQ(Favorites(), (std::set<std::string>{
                             "LINKS/",
                             "新闻/",
                             "新闻/体育/",
                             "GOOGLE.URL|HTTP://WWW.GOOGLE.COM/CREATEFILE=新闻\\体育\\球.URL::HTTP://SPORTS.CN/A?B=1",
                             "新闻/新浪.URL|HTTP://WWW.SINA.COM.CN/",
                         }));
}

// Covers both sources of a question's favourites: section P while the question folder has no saved
// file, then the saved file in its place.
TEST_F(BrowserEnvTest, QuestionFavouritesComeFromSectionPThenFromTheSavedFile) {
  env_.SetHasBrowserQuestion(true);
  Put(std::string(kFavorites) + "\\old.url", "[InternetShortcut]\r\nURL=http://old/\r\n");
  // The INIT line is a browser setting in the same section; the expected set shows that it makes
  // no favourite.
  const std::string p =
      "&&P&&\r\nCREATEDIR=工具\\\r\nCREATEFILE=工具\\百度.url::http://www.baidu.com/\r\n"
      "INIT::AdvancedSetting(InlineImages=no)\r\n";
  ASSERT_TRUE(env_.InitFavorites(p, "0001", kPaper));
  // old.url is gone, so the question's favourites replace those present rather than adding to
  // them.
  EXPECT_EQ(Favorites(), (std::set<std::string>{"工具/", "工具/百度.URL|HTTP://WWW.BAIDU.COM/"}));
  EXPECT_TRUE(fs::Exists(std::string(kFavorites) + "\\desktop.ini"));

  // The candidate adds one and leaves the question: the file takes over.
  ASSERT_TRUE(fs::CreateDirectories(std::string(kPaper) + "\\0001"));
  Put(std::string(kFavorites) + "\\mine.url", "[InternetShortcut]\r\nURL=http://mine/\r\n");
  ASSERT_TRUE(env_.SaveQuestionFavorites("0001", kPaper));
  // mine.url keeps its lower case because the test wrote it directly; the other shortcut went
  // through InitFavorites, which left it in upper case.
  EXPECT_EQ(Read(std::string(kPaper) + "\\0001\\InitFavoritel.dat"),
            "&&P&&\r\nCREATEDIR=工具\\\r\nCREATEFILE=mine.url::http://mine/\r\n"
            "CREATEFILE=工具\\百度.URL::HTTP://WWW.BAIDU.COM/\r\n");
  // Section P now names other.url, which must not appear. The folder is given as "\0001" to show
  // that a leading "\" leads to the same question folder.
  ASSERT_TRUE(env_.InitFavorites("&&P&&\r\nCREATEFILE=other.url::http://other/\r\n", "\\0001", kPaper));
  EXPECT_EQ(Favorites(),
            (std::set<std::string>{"工具/", "工具/百度.URL|HTTP://WWW.BAIDU.COM/", "MINE.URL|HTTP://MINE/"}));
}

TEST_F(BrowserEnvTest, WithoutABrowserQuestionOnlyTheBackupIsWritten) {
  Put(std::string(kFavorites) + "\\keep.url", "[InternetShortcut]\r\nURL=http://keep/\r\n");
  // Success here means there was nothing to do; the lower-case name and address checked below show
  // that the shortcut was not rewritten.
  EXPECT_TRUE(env_.InitFavorites("&&P&&\r\nCREATEFILE=x.url::http://x/\r\n", "0001", kPaper));
  EXPECT_TRUE(env_.ClearFavorites());
  // Returns true although no backup exists yet, since the flag is off. The last check turns it on,
  // and then a folder without a backup is a failure.
  EXPECT_TRUE(env_.RestoreFavorites(kPaper));
  EXPECT_EQ(Favorites(), std::set<std::string>{"keep.url|http://keep/"});
  EXPECT_TRUE(env_.BackupFavorites(kPaper));
  EXPECT_TRUE(fs::Exists(std::string(kPaper) + "\\Favorite.BAK"));
  env_.SetHasBrowserQuestion(true);
  EXPECT_FALSE(env_.RestoreFavorites("D:\\KS\\nowhere"));
}

TEST_F(BrowserEnvTest, NamesLeavingTheFavouritesAreRefusedBeforeAnythingChanges) {
  env_.SetHasBrowserQuestion(true);
  Put(std::string(kFavorites) + "\\keep.url", "[InternetShortcut]\r\nURL=http://keep/\r\n");
  // The names leave by leading ".." parts, by ".." parts after an ordinary one, by a drive and by
  // a native absolute path. The second shows that looking at the start of a name is not enough.
  for (const char* bad : {"CREATEFILE=..\\..\\evil.url::http://evil/", "CREATEDIR=a\\..\\..\\..\\evil\\",
                          "CREATEFILE=D:\\KS\\evil.url::http://evil/", "CREATEFILE=/tmp/evil.url::http://evil/"}) {
    // good.url stands before the bad line, so a reader that made favourites line by line would
    // already have created it and deleted keep.url.
    EXPECT_FALSE(env_.InitFavorites(std::string("&&P&&\r\nCREATEFILE=good.url::http://good/\r\n") + bad + "\r\n",
                                    "0001", kPaper))
        << bad;
    EXPECT_EQ(Favorites(), std::set<std::string>{"keep.url|http://keep/"}) << bad;
  }
  // A single favourite does not pass through a favourites text, so the name rule is checked here
  // separately.
  EXPECT_FALSE(env_.CreateFavorite("..\\evil.url", "http://evil/", false));
  // Where "..\evil.url" would land from the favourites folder; the next line covers the name with
  // a drive.
  EXPECT_FALSE(fs::Exists("C:\\Documents and Settings\\考生\\EVIL.URL"));
  EXPECT_FALSE(fs::Exists("D:\\KS\\EVIL.URL"));
}

TEST_F(BrowserEnvTest, AFolderThatCannotBeWrittenFailsWithNothingHalfWritten) {
  env_.SetHasBrowserQuestion(true);
  // The favourites "folder" is a file: nothing can be made in it.
  Put("C:\\Blocked", "a file");
  SetShellFolder("Favorites", "C:\\Blocked");
  EXPECT_FALSE(env_.InitFavorites("&&P&&\r\nCREATEFILE=a.url::http://a/\r\n", "0001", kPaper));
  EXPECT_FALSE(env_.CreateFavorite("a.url", "http://a/", false));
  // The file standing in for the folder must come through with its content intact.
  EXPECT_EQ(Read("C:\\Blocked"), "a file");
  // A paper folder in which the backup cannot be written.
  SetShellFolder("Favorites", kFavorites);
  Put("D:\\KS\\FILE", "x");
  // The paper "folder" is a file this time, so there is no place for the backup.
  EXPECT_FALSE(env_.BackupFavorites("D:\\KS\\FILE"));
  EXPECT_EQ(Read("D:\\KS\\FILE"), "x");
  // Exact names, so a temporary file left behind by the failed write would show up too.
  EXPECT_EQ(Names("D:\\KS"), (std::set<std::string>{"EXAM", "FILE"}));
  // No favourites folder known at all.
  reg::DeleteTree(reg::HKEY_CURRENT_USER, reg::kShellFoldersKey);
  // Fails even for an empty section P: the folder has to be known first. The cookies folder was
  // registered under the same deleted key, so ClearCookies fails as well.
  EXPECT_FALSE(env_.InitFavorites("", "0001", kPaper));
  EXPECT_FALSE(env_.BackupFavorites(kPaper));
  EXPECT_FALSE(env_.ClearFavorites());
  EXPECT_FALSE(env_.ClearCookies());
}

TEST_F(BrowserEnvTest, HistoryCookiesAndCacheAreCleared) {
  reg::HKEY key = 0;
  ASSERT_EQ(reg::CreateKey(reg::HKEY_CURRENT_USER, kTypedUrlsKey, 0, reg::KEY_ALL_ACCESS, &key), reg::kOk);
  reg::SetString(key, "url1", "http://typed/");
  reg::CloseKey(key);
  // Carries another type bit beside the cookie bit, and must still be treated as a cookie below.
  ASSERT_TRUE(AddUrlCacheEntry("Cookie:ks@sina.com.cn/", kCookieCacheEntry | 1));
  ASSERT_TRUE(AddUrlCacheEntry("http://www.sina.com.cn/", 1));
  Put(std::string(kCookies) + "\\ks@sina[1].txt", "c");
  Put(std::string(kCookies) + "\\desktop.ini", "d");
  Put(std::string(kCache) + "\\Content.IE5\\AB12\\index[1].htm", "<html>");

  std::vector<std::pair<std::string, uint32_t>> entries;
  // Mode 1 takes the cookie entry and leaves the page entry.
  EXPECT_TRUE(env_.DeleteUrlCacheEntries(1));
  ASSERT_TRUE(UrlCacheEntries(&entries));
  EXPECT_EQ(entries, (std::vector<std::pair<std::string, uint32_t>>{{"http://www.sina.com.cn/", 1}}));
  // A mode of 7 reports success and deletes nothing; the page entry is still counted afterwards.
  EXPECT_TRUE(env_.DeleteUrlCacheEntries(7));
  ASSERT_TRUE(UrlCacheEntries(&entries));
  EXPECT_EQ(entries.size(), 1u);

  // Put back because mode 1 removed it; ClearBrowsingHistory then faces both kinds of entry and
  // must leave none.
  ASSERT_TRUE(AddUrlCacheEntry("Cookie:ks@sina.com.cn/", kCookieCacheEntry));
  EXPECT_TRUE(env_.ClearBrowsingHistory());
  // The key itself must be gone, not just its values. As the open fails, there is no handle to
  // close.
  EXPECT_NE(reg::OpenKey(reg::HKEY_CURRENT_USER, kTypedUrlsKey, reg::KEY_READ, &key), reg::kOk);
  ASSERT_TRUE(UrlCacheEntries(&entries));
  EXPECT_TRUE(entries.empty());
  // The cookies folder keeps its desktop.ini, while the cache folder loses everything, nested
  // folders included.
  EXPECT_EQ(Names(kCookies), std::set<std::string>{"desktop.ini"});
  EXPECT_TRUE(Names(kCache).empty());
}

TEST(InternetShortcutTest, OneKeyIsSetAndTheRestKept) {
  // In turn: empty text gains section and key; an existing key is replaced in its place; a new key
  // goes before the blank line that ends the section, with the header matched despite its case;
  // and a "url" in another section is left alone while the section is added at the end.
  struct Case {
    const char* before;
    const char* after;
  } cases[] = {
      {"", "[InternetShortcut]\r\nURL=http://n/\r\n"},
      {"[InternetShortcut]\r\nURL=http://o/\r\nIconIndex=1\r\n", "[InternetShortcut]\r\nURL=http://n/\r\nIconIndex=1\r\n"},
      {"[internetshortcut]\nIconIndex=1\n\n[Other]\nURL=x\n",
       "[internetshortcut]\r\nIconIndex=1\r\nURL=http://n/\r\n\r\n[Other]\r\nURL=x\r\n"},
      {"[Other]\r\nurl=x\r\n", "[Other]\r\nurl=x\r\n[InternetShortcut]\r\nURL=http://n/\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(SetProfileString(c.before, "InternetShortcut", "URL", "http://n/"), c.after);
}

// Sets up templates in the program folder and both registry keys, so that each test can take away
// or spoil one thing and see the call fail.
class PhotoshopPrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With the fake clock the 30 ms pause is recorded instead of waited for.
    platform::time::SetClock(&clock_);
    // 9000 bytes reach past both drive offsets, 6673 and 8697. The filling is lower-case letters,
    // so a 'D' in the result can only have been written there.
    std::string data(9000, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 26);
    template_ = data;
    // The template for "CS3" is left out on purpose; a later test relies on its absence and then
    // supplies a short one.
    for (const char* name : {"AdobePhotoshopCS预置.psp", "Adobe Photoshop CS 预置_0.psp", "Adobe Photoshop CS3 Prefs_0.psp"}) {
      Put(std::string(kProgram) + name, data);
    }
    ASSERT_TRUE(fs::CreateDirectories(kPaper));
    for (const char* key : {"Software\\Adobe\\Photoshop\\8.0", "Software\\Adobe\\Photoshop\\10.0"}) {
      reg::HKEY h = 0;
      ASSERT_EQ(reg::CreateKey(reg::HKEY_CURRENT_USER, key, 0, reg::KEY_ALL_ACCESS, &h), reg::kOk);
      // The value must exist beforehand, because the setting is only changed when it can be read;
      // it differs from the paper folder so that a write is really needed.
      reg::SetString(h, "SettingsFilePath", "C:\\elsewhere");
      reg::CloseKey(h);
    }
  }
  // The clock is a member of the fixture, so it must be unregistered before the fixture is
  // destroyed.
  void TearDown() override { platform::time::SetClock(nullptr); }

  // The result of GetString is not checked; a failed read shows up as a path that does not match.
  static std::string SettingsPath(const char* key) {
    std::string path;
    reg::GetString(reg::HKEY_CURRENT_USER, key, "SettingsFilePath", &path);
    return path;
  }

  static constexpr const char* kProgram = "C:\\Program Files\\Velmora\\";
  velmora::test::TempRoot root_;
  platform::time::FakeClock clock_;
  CQuestionBrowserEnv env_;
  std::string template_;
};

TEST_F(PhotoshopPrefsTest, TheDriveLetterGoesIntoTheCsPreferences) {
  ASSERT_TRUE(env_.SetupPhotoshopPrefs(kPaper, "0003", "Photoshoplog=CS\r\n", kProgram));
  std::string expected = template_;
  // The letter comes from the paper folder, "D:\KS\EXAM", not from the program folder on C:.
  expected[0x1A11] = 'D';
  EXPECT_EQ(Read(std::string(kPaper) + "\\Adobe Photoshop CS 预置.psp"), expected);
  // The working copy stays as the template was; the letter goes only into the preferences file.
  EXPECT_EQ(Read(std::string(kPaper) + "\\AdobePhotoshopCS预置.psp"), template_);
  EXPECT_EQ(SettingsPath("Software\\Adobe\\Photoshop\\8.0"), kPaper);
  EXPECT_EQ(clock_.slept(), 30u);

  // Blanks around "=" and after the version are accepted. "03" has no drive offset, so the result
  // equals the template byte for byte.
  ASSERT_TRUE(env_.SetupPhotoshopPrefs(kPaper, "0003", "Photoshoplog = 03 ", kProgram));
  EXPECT_EQ(Read(std::string(kPaper) + "\\Adobe Photoshop CS3 Prefs.psp"), template_);
  EXPECT_EQ(SettingsPath("Software\\Adobe\\Photoshop\\10.0"), kPaper);
}

TEST_F(PhotoshopPrefsTest, MissingTemplatesVersionsAndKeysFail) {
  // An empty section P is a success with nothing prepared; a section without "Photoshoplog" or
  // with a version not in the table is a failure.
  EXPECT_TRUE(env_.SetupPhotoshopPrefs(kPaper, "0003", "", kProgram));
  EXPECT_FALSE(env_.SetupPhotoshopPrefs(kPaper, "0003", "Version=CS", kProgram));
  EXPECT_FALSE(env_.SetupPhotoshopPrefs(kPaper, "0003", "Photoshoplog=CS4", kProgram));
  // CS3's template is not in the program folder.
  EXPECT_FALSE(env_.SetupPhotoshopPrefs(kPaper, "0003", "Photoshoplog=CS3", kProgram));
  EXPECT_FALSE(fs::Exists(std::string(kPaper) + "\\Adobe Photoshop CS3 Prefs.psp"));
  // A template too short for the drive letter.
  Put(std::string(kProgram) + "AdobePhotoshopCS3Prefs.psp", "short");
  // Five bytes do not reach offset 8697, so the call stops before writing preferences.
  EXPECT_FALSE(env_.SetupPhotoshopPrefs(kPaper, "0003", "Photoshoplog=CS3", kProgram));
  reg::DeleteTree(reg::HKEY_CURRENT_USER, "Software\\Adobe");
  // The "00" template is present and copied unchanged, so the deleted registry key is what makes
  // this fail.
  EXPECT_FALSE(env_.SetupPhotoshopPrefs(kPaper, "0003", "Photoshoplog=00", kProgram));
  // Versions 8 and 10 have a settings key; 9 has none and is refused before the registry is
  // opened.
  EXPECT_FALSE(env_.SetPhotoshopSettingsPath(kPaper, 9));
}

}  // namespace
}  // namespace velmora::examscreen
