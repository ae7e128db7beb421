// Shortcuts made where the person picks, as the Windows-operation grader
// finds them: the target's folder, the desktop and the Start menu's folders
// the registry's shell folders name; refused names write nothing, and an
// entry planted under the name (a link too) is never written through.
#include "tools/fileactions/shortcut_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "graders/office/hestlor/hestlor_testkit.h"
#include "platform/fs/fs.h"

namespace {

namespace fs = platform::fs;
namespace fsys = std::filesystem;

std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

constexpr const char* kShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

class Shortcuts : public hestlor::test::WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    velmora::test::WriteFile(InAnswer("t.txt"), "t");
    target_ = InAnswer("t.txt");
  }
  fsys::path target_;
};

TEST_F(Shortcuts, MadeInEveryPlaceTheGraderLooks) {
  const std::string profile = "C:\\Documents and Settings\\考生";
  for (const char* folder : {"\\桌面", "\\「开始」菜单\\程序\\启动"}) ASSERT_TRUE(fs::CreateDirectories(profile + folder));
  // The peer takes the lines as this file's texts (GBK).
  WriteRegistry("HKEY_CURRENT_USER", {std::string(kShellFolders) + "|sz|Desktop|" + profile + "\\桌面",
                                      std::string(kShellFolders) + "|sz|Start Menu|" + profile + "\\「开始」菜单",
                                      std::string(kShellFolders) + "|sz|Programs|" + profile + "\\「开始」菜单\\程序",
                                      std::string(kShellFolders) + "|sz|Startup|" + profile +
                                          "\\「开始」菜单\\程序\\启动"});
  const auto places = fileactions::ShortcutPlaces(target_);
  ASSERT_EQ(places.size(), 5u);
  EXPECT_EQ(places[0].folder, target_.parent_path());
  EXPECT_EQ(places[1].label, U8(u8"桌面"));
  std::string why;
  for (const auto& place : places) {
    auto made = fileactions::MakeShortcut(place.folder, U8(u8"我的Y"), target_, &why);
    ASSERT_TRUE(made.has_value()) << place.label << ": " << why;
    EXPECT_EQ(made->filename().string(), U8(u8"我的Y.LNK"));
    std::string info;
    EXPECT_EQ(velmora::test::Run({"lnkinfo", made->string()}, &info), 0);
    EXPECT_NE(info.find("D:\\KS\\0001\\WIN1\\t.txt"), std::string::npos) << info;
  }
  EXPECT_EQ(Grade("&10 DestTopShortCut(我的Y.lnk)\r\n"), 1.0);
  EXPECT_EQ(Grade("&10 StartMenuShortCut(我的Y.lnk)\r\n"), 1.0);
  EXPECT_EQ(Grade("&10 ExistFile(我的Y.lnk)\r\n"), 1.0);
}

// Without the registry's value the desktop is the one the file manager
// shows: the user's desktop folder ($HOME/Desktop where the user's folder
// list names none).
TEST_F(Shortcuts, TheDesktopFallsBackToTheFileManagersOne) {
  const fsys::path home = root_.root() / "home";
  fsys::create_directories(home / "Desktop");
  const std::string before = getenv("HOME") ? getenv("HOME") : "";
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
  const auto places = fileactions::ShortcutPlaces(target_);
  setenv("HOME", before.c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  ASSERT_EQ(places.size(), 2u);
  EXPECT_EQ(places[1].folder, home / "Desktop");
}

TEST_F(Shortcuts, RefusedNamesAndTakenNamesWriteNothing) {
  const fsys::path folder = target_.parent_path();
  const fsys::path outside = root_.root() / "outside.txt";
  velmora::test::WriteFile(outside, "kept");
  fsys::create_symlink(outside, folder / "L.LNK");
  velmora::test::WriteFile(folder / "Taken.lnk", "kept");
  std::string why;
  for (const char* name : {"", "   ", "a/b", "a\\b", "a:b", "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b", "L", "l.lnk",
                           "Taken", "TAKEN.LNK"}) {
    why.clear();
    EXPECT_FALSE(fileactions::MakeShortcut(folder, name, target_, &why)) << name;
    EXPECT_FALSE(why.empty()) << name;
  }
  std::string kept;
  ASSERT_TRUE(fs::ReadWholeFile(fs::FromNative(outside), kept));
  EXPECT_EQ(kept, "kept");
  EXPECT_EQ(velmora::test::Run({"bash", "-c", "ls '" + folder.string() + "' | wc -l"}, &kept), 0);
  EXPECT_EQ(kept, "3\n");  // t.txt, L.LNK and Taken.lnk: nothing new
  // A link as the target is refused too.
  fsys::create_symlink(outside, folder / "link.txt");
  EXPECT_FALSE(fileactions::MakeShortcut(folder, "Z", folder / "link.txt", &why));
  EXPECT_FALSE(fsys::exists(folder / "Z.LNK"));
}

}  // namespace
