// The special folders made for a person with a home of the test's own:
// where GLib (the library pcmanfm finds its desktop with) says the desktop
// is, and the bookmarks GLib reads back as folders, each named as Windows
// names it; what a person or the machine had already stays.
#include "platform/desktop/special_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/fs/fs.h"
#include "platform/registry/registry.h"
#include "platform/registry/shell_folders.h"
#include "platform/text/text.h"
#include "tests/testkit/scoped_env.h"
#include "tests/testkit/temp_root.h"

namespace platform::desktop {
namespace {

namespace fsys = std::filesystem;
namespace reg = platform::registry;
using velmora::test::Python;
using velmora::test::WriteFile;

// Literals are GBK here; files and paths are UTF-8.
std::string U(const std::string& gbk) { return platform::text::GbkToUtf8Lossy(gbk); }

class SpecialFoldersTest : public ::testing::Test {
 protected:
  // With XDG_CONFIG_HOME unset, the code under test and GLib both look in .config under the
  // temporary home, not in the settings of whoever runs the tests.
  void SetUp() override {
    home_ = root_.root() / "home";
    fsys::create_directories(home_);
    env_.Set("HOME", home_.string());
    env_.Set("XDG_CONFIG_HOME", std::nullopt);
  }

  // GLib's desktop folder for this home.
  static std::string GlibDesktop() {
    // GLib keeps the special folders it has read for the life of a process, so each call starts a
    // new Python, which reads the current user-dirs.dirs. The empty end keeps a newline out of the
    // compared path.
    std::string out;
    EXPECT_EQ(velmora::test::Run({Python(), "-c",
                   "from gi.repository import GLib\n"
                   "print(GLib.get_user_special_dir(GLib.UserDirectory.DIRECTORY_DESKTOP), end='')"},
                  &out),
              0);
    return out;
  }
  // The bookmarks as "folder|label" lines, the folder decoded by GLib.
  std::string Bookmarks() {
    std::string out;
    // The first space ends the URI, because spaces within a folder's name are percent-encoded
    // there; what follows is the label, spaces included.
    EXPECT_EQ(velmora::test::Run({Python(), "-c",
                   "import sys\nfrom gi.repository import GLib\n"
                   "for line in open(sys.argv[1], encoding='utf-8').read().splitlines():\n"
                   "  uri, _, label = line.partition(' ')\n"
                   "  print(GLib.filename_from_uri(uri)[0] + '|' + label)",
                   (home_ / ".config/gtk-3.0/bookmarks").string()},
                  &out),
              0);
    return out;
  }
  // Stands in for a value set before the installation, under the same key that
  // InstallSpecialFolders writes.
  static int32_t SetValue(const char* name, const std::string& folder) {
    reg::HKEY key = 0;
    int32_t rc = reg::CreateKey(reg::HKEY_CURRENT_USER, reg::kShellFoldersKey, reg::REG_OPTION_NON_VOLATILE,
                                reg::KEY_ALL_ACCESS, &key);
    if (rc != reg::kOk) return rc;
    rc = reg::SetString(key, name, folder);
    reg::CloseKey(key);
    return rc;
  }
  // Registry text is GBK, while the expected paths are UTF-8.
  static std::string Value(reg::HKEY root, const char* name) {
    return platform::text::GbkToUtf8Lossy(reg::ReadShellFolder(root, name));
  }

  // Members are destroyed in reverse order, so env_ goes before the folder that HOME points to.
  velmora::test::TempRoot root_;
  fsys::path home_;
  velmora::test::ScopedEnv env_;
};

// The cases cover the fallback without a file, a folder below the home after a comment and another
// key, the home itself, and an absolute path with a space.
TEST_F(SpecialFoldersTest, DesktopIsWhereGlibFindsIt) {
  struct Case {
    const char* userDirs;  // nullptr: no user-dirs.dirs
  } cases[] = {
      {nullptr},
      {"# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/文档\"\nXDG_DESKTOP_DIR=\"$HOME/桌面\"\n"},
      {"XDG_DESKTOP_DIR=\"$HOME\"\n"},
      {"XDG_DESKTOP_DIR=\"/ABSOLUTE/my desk\"\n"},
  };
  for (const Case& c : cases) {
    std::string absolute = c.userDirs ? c.userDirs : "";
    // Puts the temporary root in place of the nine characters "/ABSOLUTE", which leaves root +
    // "/my desk".
    if (const size_t at = absolute.find("/ABSOLUTE"); at != std::string::npos)
      absolute.replace(at, 9, root_.root().string());
    // Clears the file of the case before, so that a case without one really has none.
    fsys::remove_all(home_ / ".config");
    if (c.userDirs) WriteFile(home_ / ".config/user-dirs.dirs", U(absolute));
    const std::optional<fsys::path> desktop = UserDesktopFolder();
    ASSERT_TRUE(desktop.has_value());
    // Only the paths are compared; the desktop folder need not exist, as UserDesktopFolder does
    // not make it.
    EXPECT_EQ(desktop->string(), GlibDesktop()) << absolute;
  }
}

TEST_F(SpecialFoldersTest, FoldersValuesAndBookmarks) {
  WriteFile(home_ / ".config/user-dirs.dirs", U("XDG_DESKTOP_DIR=\"$HOME/桌面\"\n"));
  // The person's own bookmark, from before GTK 3.
  WriteFile(home_ / ".gtk-bookmarks", U("file:///tmp 临时\n"));
  ASSERT_EQ(InstallSpecialFolders(), 0);
  // By now each value names a real folder and each URI is in the bookmark file, so both are left
  // as they are. The exact bookmark list below would show a doubled line.
  ASSERT_EQ(InstallSpecialFolders(), 0);  // a second start adds nothing

  const std::string home = home_.string();
  const std::string desktop = home + U("/桌面"), startup = home + U("/「开始」菜单/程序/启动");
  const struct {
    reg::HKEY root;
    const char* name;
    std::string folder;
  } values[] = {
      {reg::HKEY_CURRENT_USER, "Desktop", desktop},
      {reg::HKEY_CURRENT_USER, "Favorites", home + U("/收藏夹")},
      {reg::HKEY_CURRENT_USER, "Programs", home + U("/「开始」菜单/程序")},
      {reg::HKEY_CURRENT_USER, "Startup", startup},
      {reg::HKEY_LOCAL_MACHINE, "Common Desktop", desktop},
      {reg::HKEY_LOCAL_MACHINE, "Common Startup", startup},
  };
  // The machine's two values must name the same folders as the user's Desktop and Startup.
  for (const auto& v : values) {
    EXPECT_EQ(Value(v.root, v.name), v.folder) << v.name;
    EXPECT_TRUE(fsys::is_directory(v.folder)) << v.folder;
  }
  // The old file's line comes first because the new file starts from its text; the four folders
  // follow in the order InstallSpecialFolders passes them. The desktop gets no bookmark.
  EXPECT_EQ(Bookmarks(), U("/tmp|临时\n") + home + U("/收藏夹|收藏夹\n") + home + U("/「开始」菜单|「开始」菜单\n") +
                             home + U("/「开始」菜单/程序|程序\n") + startup + U("|启动\n"));
}

// The two values differ only in whether their folder exists: "own desktop" is made first and is
// kept, "/no/such/folder" is not there and gives way to the default.
TEST_F(SpecialFoldersTest, AFolderOfTheMachineStaysAMissingOneIsReplaced) {
  const fsys::path own = root_.root() / "own desktop";
  fsys::create_directories(own);
  ASSERT_EQ(SetValue("Desktop", own.string()), 0);
  ASSERT_EQ(SetValue("Favorites", "/no/such/folder"), 0);
  ASSERT_EQ(InstallSpecialFolders(), 0);
  EXPECT_EQ(Value(reg::HKEY_CURRENT_USER, "Desktop"), own.string());
  EXPECT_EQ(Value(reg::HKEY_CURRENT_USER, "Favorites"), home_.string() + U("/收藏夹"));
}

}  // namespace
}  // namespace platform::desktop
