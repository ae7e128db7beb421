// Folder macros: the start-up entries from the registry store, spellings in
// any case, one spelling per key, and parameter pieces.
#include <gtest/gtest.h>

#include "platform/registry/registry.h"
#include "simulation/picture/folder_macros.h"
#include "tests/testkit/temp_root.h"

namespace pontrax {
namespace {

namespace reg = platform::registry;

class FolderMacrosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reg::HKEY key = 0;
    ASSERT_EQ(reg::CreateKey(reg::HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                             0, reg::KEY_WRITE, &key),
              reg::kOk);
    reg::SetString(key, "Personal", "C:\\Users\\k\\文档");
    reg::SetString(key, "DeskTop", "C:\\Users\\k\\Desktop");
    reg::CloseKey(key);
    AddStartupMacros(table_);
  }
  velmora::test::TempRoot root_;
  CMacroTable table_;
};

TEST_F(FolderMacrosTest, StartupEntries) {
  const auto entries = table_.Entries();
  ASSERT_EQ(entries.size(), 7u);  // no Favorites, Start Menu, ... in this store
  EXPECT_EQ(entries[0].first, "%SYSTEM%");
  EXPECT_EQ(entries[0].second, "C:\\WINDOWS\\system32");
  EXPECT_EQ(entries[1].first, "%WINDOWS%");
  EXPECT_EQ(entries[2].first, "%桌面%");
  EXPECT_EQ(entries[3].first, "%DESKTOP%");
  EXPECT_EQ(entries[4].first, "%MYDOCUMENTS%");
  EXPECT_EQ(entries[5].first, "%我的文档%");
  EXPECT_EQ(entries[6].first, "%PERSONAL%");
}

TEST_F(FolderMacrosTest, Expansion) {
  struct Case {
    const char* text;
    const char* expanded;
  } cases[] = {
      {"%mydocuments%\\IMGLOGS.DAT", "C:\\Users\\k\\文档\\IMGLOGS.DAT"},
      {"%我的文档%\\IMGLOGS.DAT", "C:\\Users\\k\\文档\\IMGLOGS.DAT"},
      {"%桌面%\\a;%桌面%\\b", "C:\\Users\\k\\Desktop\\a;C:\\Users\\k\\Desktop\\b"},
      // Each key is searched once: the first spelling is replaced wherever
      // it stands, another spelling stays.
      {"%DeskTop%\\a %desktop%\\b %DeskTop%", "C:\\Users\\k\\Desktop\\a %desktop%\\b C:\\Users\\k\\Desktop"},
      {"plain\\text.dat", "plain\\text.dat"},
      {"%unknown%\\x", "%unknown%\\x"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(table_.ExpandMacros(c.text), c.expanded) << c.text;
}

TEST_F(FolderMacrosTest, ParametersAndSetMacro) {
  EXPECT_EQ(table_.SetMacro(nullptr, "x"), -1);
  EXPECT_EQ(table_.SetMacro("%k%", nullptr), -1);
  table_.SetParameters("考试目录=D:\\KS\\0001;考试信息目录=D:\\KS\\info;=skipped;noequals; 空格 =v;;");
  EXPECT_EQ(table_.ExpandMacros("%考试信息目录%\\SimRun.DAT"), "D:\\KS\\info\\SimRun.DAT");
  EXPECT_EQ(table_.ExpandMacros("%考试目录%"), "D:\\KS\\0001");
  EXPECT_EQ(table_.ExpandMacros("%空格%"), "v");
  EXPECT_EQ(table_.Entries().size(), 10u);
  // A later value replaces the entry in its place.
  table_.SetParameters("考试目录=E:\\other");
  EXPECT_EQ(table_.ExpandMacros("%考试目录%"), "E:\\other");
  EXPECT_EQ(table_.SetMacro(" %考试目录% ", "F:"), 7);
  // A value inserted by an earlier entry is searched by the later ones.
  table_.SetMacro("%A%", "%B%\\a");
  table_.SetMacro("%B%", "root");
  EXPECT_EQ(table_.ExpandMacros("%a%"), "root\\a");
  table_.SetParameters(nullptr);
}

}  // namespace
}  // namespace pontrax
