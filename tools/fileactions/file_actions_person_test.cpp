// A person at the exam PC's file manager (real pcmanfm under openbox on a
// display of the test's own) uses the system's actions with the mouse and
// keys, as root and as an ordinary user: 属性 sets and clears hidden,
// read-only and archive as the Windows-operation grader reads them (Cancel
// changes nothing), 压缩(zipped)文件夹 makes the .zip the grader's ZipFile
// accepts (Chinese names kept, planted links and pipes left out), 创建快捷方式
// makes "Y.LNK" that lnkinfo reads, and Tools > Find Files finds a file by
// name in the work folder.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tools/fileactions/file_manager_person.h"

namespace {

using namespace fileactions::test;

class FileActionsPerson : public FileManagerPerson {
 protected:
  // Opens 属性 for the folder's one item, presses keys in the dialog
  // ("alt+h" and the like) and ends it with end ("Return" or "Escape").
  void Attributes(const crossing::ShownWindow& window, const std::vector<std::string>& keys, const std::string& end) {
    ChooseAction(window, 2);
    auto dialog = crossing::AwaitWindow(0, U8(u8"属性"));
    ASSERT_TRUE(dialog.has_value()) << "no 属性 dialog";
    ASSERT_TRUE(crossing::Focus(*dialog));
    for (const std::string& key : keys) ASSERT_TRUE(crossing::Keys(key));
    ASSERT_TRUE(crossing::Keys(end));
    ASSERT_TRUE(velmora::test::WaitFor([] { return !crossing::WindowOf(0, U8(u8" 属性")); })) << "the dialog stayed";
  }

  uint32_t AttributesOf(const std::string& gbkPath) { return fs::GetAttributes(gbkPath); }
};

TEST_P(FileActionsPerson, AttributesAreSetAndClearedAsTheGraderReadsThem) {
  const std::string folder = std::string(kAnswerFolder) + "\\attr";
  velmora::test::WriteFile(InAnswer("attr/a.txt"), "a");
  auto window = OpenFolder(InAnswer("attr"));
  ASSERT_TRUE(window.has_value()) << "pcmanfm showed no window";
  const std::string file = folder + "\\a.txt";
  // A file written here reads as archive; hidden ticked, archive cleared.
  Attributes(*window, {"alt+h", "alt+i"}, "Return");
  EXPECT_TRUE(velmora::test::WaitFor([&] { return AttributesOf(file) == fs::kAttrHidden; })) << AttributesOf(file);
  EXPECT_EQ(Grade("&10 FileAttr(attr\\a.txt=+H-A-R)\r\n"), 1.0);
  // Cancel changes nothing.
  Attributes(*window, {"alt+h", "alt+r"}, "Escape");
  EXPECT_EQ(AttributesOf(file), static_cast<uint32_t>(fs::kAttrHidden));
  // Read-only and archive set, hidden cleared.
  Attributes(*window, {"alt+h", "alt+r", "alt+i"}, "Return");
  EXPECT_TRUE(velmora::test::WaitFor([&] { return AttributesOf(file) == (fs::kAttrReadOnly | fs::kAttrArchive); }))
      << AttributesOf(file);
  EXPECT_EQ(Grade("&10 FileAttr(attr\\a.txt=+R+A-H)\r\n"), 1.0);
}

TEST_P(FileActionsPerson, FoldersAreMadeReadOnlyAndPlainAgain) {
  fsys::create_directories(InAnswer("ro/sub"));
  auto window = OpenFolder(InAnswer("ro"));
  ASSERT_TRUE(window.has_value()) << "pcmanfm showed no window";
  const std::string sub = std::string(kAnswerFolder) + "\\ro\\sub";
  Attributes(*window, {"alt+r"}, "Return");
  EXPECT_TRUE(velmora::test::WaitFor([&] { return AttributesOf(sub) == (fs::kAttrDirectory | fs::kAttrReadOnly); }))
      << AttributesOf(sub);
  EXPECT_EQ(Grade("&10 FileAttr(ro\\sub=+R)\r\n"), 1.0);
  Attributes(*window, {"alt+r"}, "Return");
  EXPECT_TRUE(velmora::test::WaitFor([&] { return AttributesOf(sub) == fs::kAttrDirectory; })) << AttributesOf(sub);
  EXPECT_EQ(Grade("&10 FileAttr(ro\\sub=-R)\r\n"), 1.0);
}

TEST_P(FileActionsPerson, CompressedFolderKeepsChineseNamesAndNothingFromOutside) {
  const fsys::path folder = InAnswer("zip") + "/" + U8(u8"文件夹");
  velmora::test::WriteFile(folder / U8(u8"五.txt"), "5");
  velmora::test::WriteFile(folder / "sub" / "b.txt", "b");
  const fsys::path outside = root_.root() / "outside-secret.txt";
  velmora::test::WriteFile(outside, "outside-secret-bytes");
  // Planted entries, outside the pattern the rule counts files by.
  fsys::create_symlink(outside, folder / "link.dat");
  ASSERT_EQ(mkfifo((folder / "pipe.dat").c_str(), 0644), 0);
  const fsys::path shared = root_.root() / "outside-shared.txt";
  velmora::test::WriteFile(shared, "outside-shared-bytes");
  fsys::create_hard_link(shared, folder / "hard.dat");
  velmora::test::WriteFile(root_.root() / "outside-folder" / "inner-secret.txt", "inner-secret-bytes");
  fsys::create_directory_symlink(root_.root() / "outside-folder", folder / "linkdir.dat");
  auto window = OpenFolder(InAnswer("zip"));
  ASSERT_TRUE(window.has_value()) << "pcmanfm showed no window";
  ChooseAction(*window, 4);
  const fsys::path made = InAnswer("zip") + "/" + U8(u8"文件夹.zip");
  ASSERT_TRUE(velmora::test::WaitFor([&] { return fsys::exists(made); })) << "no archive";
  struct stat st {};
  ASSERT_EQ(stat(made.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, AsNobody() ? velmora::test::kNobody : geteuid()) << "made by another user than the person";
  std::string log;
  EXPECT_EQ(Grade("&10 ZipFile(zip\\文件夹.zip, zip\\文件夹, *.txt)\r\n", &log), 1.0) << Utf8(log);
  std::string listing;
  ASSERT_EQ(velmora::test::Run({"unzip", "-Z1", made.string()}, &listing), 0);
  EXPECT_NE(listing.find(U8(u8"文件夹/五.txt")), std::string::npos) << listing;
  EXPECT_NE(listing.find(U8(u8"文件夹/sub/b.txt")), std::string::npos) << listing;
  EXPECT_EQ(listing.find("link.dat"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("pipe.dat"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("linkdir"), std::string::npos) << listing;
  std::string bytes;
  ASSERT_TRUE(fs::ReadWholeFile(fs::FromNative(made), bytes));
  EXPECT_EQ(bytes.find("outside-secret-bytes"), std::string::npos);
  EXPECT_EQ(bytes.find("outside-shared-bytes"), std::string::npos);
  EXPECT_EQ(bytes.find("inner-secret"), std::string::npos);
}

TEST_P(FileActionsPerson, ShortcutIsNamedAsTyped) {
  velmora::test::WriteFile(InAnswer("lnk/target.txt"), "t");
  auto window = OpenFolder(InAnswer("lnk"));
  ASSERT_TRUE(window.has_value()) << "pcmanfm showed no window";
  ChooseAction(*window, 3);
  auto dialog = crossing::AwaitWindow(0, U8(u8"创建快捷方式"));
  ASSERT_TRUE(dialog.has_value()) << "no dialog";
  ASSERT_TRUE(crossing::Focus(*dialog));
  ASSERT_TRUE(crossing::Keys("ctrl+a"));
  ASSERT_TRUE(crossing::TypeText("Y"));
  ASSERT_TRUE(crossing::Keys("Return"));
  const fsys::path made = InAnswer("lnk/Y.LNK");
  ASSERT_TRUE(velmora::test::WaitFor([&] { return fsys::exists(made); })) << "no shortcut";
  EXPECT_EQ(Grade("&10 ExistFile(lnk\\Y.lnk)\r\n"), 1.0);
  std::string info;
  ASSERT_EQ(velmora::test::Run({"lnkinfo", made.string()}, &info), 0);
  EXPECT_NE(info.find("D:\\KS\\0001\\WIN1\\lnk\\target.txt"), std::string::npos) << info;

  // The next place offered is the desktop, the person's desktop folder
  // while the registry names none.
  ChooseAction(*window, 3);
  dialog = crossing::AwaitWindow(0, U8(u8"创建快捷方式"));
  ASSERT_TRUE(dialog.has_value()) << "no dialog";
  ASSERT_TRUE(crossing::Focus(*dialog));
  ASSERT_TRUE(crossing::Keys("ctrl+a"));
  ASSERT_TRUE(crossing::TypeText("Z"));
  ASSERT_TRUE(crossing::Keys("alt+l"));
  ASSERT_TRUE(crossing::Keys("Down"));
  ASSERT_TRUE(crossing::Keys("Return"));
  EXPECT_TRUE(velmora::test::WaitFor([&] { return fsys::exists(home_ / "Desktop" / "Z.LNK"); })) << "none on the desktop";
}

TEST_P(FileActionsPerson, FindFilesFindsByName) {
  velmora::test::WriteFile(InAnswer("find/deep/er/needle.txt"), "n");
  auto window = OpenFolder(InAnswer("find"));
  ASSERT_TRUE(window.has_value()) << "pcmanfm showed no window";
  ASSERT_TRUE(crossing::Focus(*window));
  ASSERT_TRUE(crossing::Keys("shift+ctrl+f"));
  auto dialog = crossing::AwaitWindow(0, "Search Files");
  ASSERT_TRUE(dialog.has_value()) << "Find Files stayed greyed";
  ASSERT_TRUE(crossing::Focus(*dialog));
  ASSERT_TRUE(crossing::TypeText("needle.txt"));
  ASSERT_TRUE(crossing::Keys("Return"));
  std::optional<crossing::ShownWindow> results;
  ASSERT_TRUE(velmora::test::WaitFor([&] {
    results = crossing::WindowOf(0, "Search Results");
    return results.has_value();
  })) << "no results";
  // The results list the file by its name, in a list's first row.
  const QRect row(results->geometry.topLeft() + QPoint(kFirstItemX - 23, kFirstItemY + 20), QSize(160, 22));
  EXPECT_TRUE(velmora::test::WaitFor([&] { return crossing::ReadScreen(row, "").find("needle") != std::string::npos; }))
      << crossing::ReadScreen(row, "");
}

INSTANTIATE_TEST_SUITE_P(People, FileActionsPerson, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Nobody" : "Root"; });

}  // namespace
