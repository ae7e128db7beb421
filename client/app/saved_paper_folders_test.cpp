// A moved candidate's question folders laid in by his saved paper: the
// fresh paper's copy of a folder he left goes (a renamed or deleted file of
// it does not come back), a folder he did not leave stays as the paper
// brought it, and nothing a link leads to is moved or removed.
#include "client/app/saved_paper_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/testkit/temp_root.h"

namespace {

namespace fsys = std::filesystem;
using velmora::test::ReadFile;
using velmora::test::WriteFile;

// Every entry below a folder, links not followed: a file with its bytes, a
// link as "->" and its target, a folder as its name and "/".
std::map<std::string, std::string> Listing(const fsys::path& folder) {
  std::map<std::string, std::string> all;
  for (const auto& e : fsys::recursive_directory_iterator(folder)) {
    const std::string name = e.path().lexically_relative(folder).string();
    if (e.is_symlink()) all[name] = "->" + fsys::read_symlink(e.path()).string();
    else if (e.is_regular_file()) all[name] = ReadFile(e.path());
    else all[name + "/"] = "";
  }
  return all;
}

TEST(SavedPaperFoldersTest, AFolderTheSavedPaperBringsReplacesTheFreshOne) {
  velmora::test::TempRoot root;
  const fsys::path exam = root.drive('D') / "EXAM" / "KS", outside = root.drive('D') / "ELSEWHERE";
  WriteFile(outside / "keep.txt", "not the paper's");
  // The fresh paper: its files, two question folders, and links the paper
  // folder must never be left through.
  WriteFile(exam / "KSSJ.TTS", "fresh paper");
  WriteFile(exam / "WIN1" / "old.txt", "x");
  WriteFile(exam / "WIN1" / "data" / "a.txt", "123456789");
  fsys::create_directory_symlink(outside, exam / "WIN1" / "out");
  WriteFile(exam / "W1" / "answer.docx", "fresh document");
  fsys::create_directory_symlink(outside, exam / "LINKED");

  const std::optional<std::string> aside = client::SetFreshFoldersAside("D:\\EXAM\\KS\\");
  ASSERT_TRUE(aside);
  EXPECT_EQ(Listing(exam), (std::map<std::string, std::string>{{"KSSJ.TTS", "fresh paper"},
                                                                 {"LINKED", "->" + outside.string()},
                                                                 {*aside + "/", ""},
                                                                 {*aside + "/W1/", ""},
                                                                 {*aside + "/W1/answer.docx", "fresh document"},
                                                                 {*aside + "/WIN1/", ""},
                                                                 {*aside + "/WIN1/data/", ""},
                                                                 {*aside + "/WIN1/data/a.txt", "123456789"},
                                                                 {*aside + "/WIN1/old.txt", "x"},
                                                                 {*aside + "/WIN1/out", "->" + outside.string()}}));

  // His saved paper: his paper file, and his Windows folder (under another
  // case) with old.txt renamed and data\a.txt deleted.
  WriteFile(exam / "KSSJ.TTS", "his paper");
  WriteFile(exam / "win1" / "new.txt", "x");
  fsys::create_directories(exam / "win1" / "data");
  EXPECT_TRUE(client::TakeBackFreshFolders("D:\\EXAM\\KS\\", *aside));
  EXPECT_EQ(Listing(exam), (std::map<std::string, std::string>{{"KSSJ.TTS", "his paper"},
                                                                 {"LINKED", "->" + outside.string()},
                                                                 {"W1/", ""},
                                                                 {"W1/answer.docx", "fresh document"},
                                                                 {"win1/", ""},
                                                                 {"win1/data/", ""},
                                                                 {"win1/new.txt", "x"}}));
  EXPECT_EQ(Listing(outside), (std::map<std::string, std::string>{{"keep.txt", "not the paper's"}}));
}

TEST(SavedPaperFoldersTest, NoExamFolderSetsNothingAside) {
  velmora::test::TempRoot root;
  EXPECT_FALSE(client::SetFreshFoldersAside("D:\\EXAM\\NONE\\"));
  EXPECT_FALSE(client::TakeBackFreshFolders("D:\\EXAM\\NONE\\", "~FRESH.TMP"));
}

}  // namespace
