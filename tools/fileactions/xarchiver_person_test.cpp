// A person at the exam PC's file manager compresses a folder with Chinese
// names through the archiver the file manager offers (xarchiver's
// Compress..., which runs Info-ZIP's zip), picks the zip type and clicks
// Create, as root and as an ordinary user; the grader's ZipFile reads the
// archive as it reads one Windows' "Send to compressed folder" makes: every
// file under the folder's name, sub-folders included, and a file the
// archive lacks fails the rule.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "tools/fileactions/file_manager_person.h"

namespace {

using namespace fileactions::test;

class XarchiverPerson : public FileManagerPerson {
 protected:
  // Picks the archive type in the new-archive dialog with the mouse and
  // keys: a click opens the type list, a key moves in it, Return takes the
  // type and closes it, until the box reads "zip". The list is sorted by
  // name and zip stands near its end.
  static void PickZip(const crossing::ShownWindow& dialog) {
    // The type box at the dialog's lower left, in GTK's default layout, and
    // the places above and below it where the open list shows the types
    // before and after the current one (one of them at the list's ends).
    const QPoint box(dialog.geometry.left() + 144, dialog.geometry.bottom() + 1 - 90);
    const QRect boxText(box + QPoint(-40, -10), QSize(60, 20));
    const QRect above(box + QPoint(-40, -40), QSize(80, 20)), below(box + QPoint(-40, 22), QSize(80, 20));
    auto listShown = [&] { return ShowsSomething(above) || ShowsSomething(below); };
    std::string shown;
    for (int tries = 0; tries < 30; ++tries) {
      ASSERT_TRUE(crossing::ClickOn(box));
      ASSERT_TRUE(velmora::test::WaitFor(listShown)) << "no list of types";
      ASSERT_TRUE(crossing::Keys(tries == 0 ? "End" : "Up"));
      ASSERT_TRUE(crossing::Keys("Return"));
      ASSERT_TRUE(velmora::test::WaitFor([&] { return !listShown(); })) << "the list stayed";
      // The same text twice: the box has drawn its new type.
      std::string before;
      ASSERT_TRUE(velmora::test::WaitFor([&] {
        before = std::exchange(shown, crossing::ReadScreen(boxText, "abcdefghijklmnopqrstuvwxyz0123456789."));
        return !shown.empty() && shown == before;
      }));
      if (shown == "zip") return;
    }
    FAIL() << "the type box never read zip, last " << shown;
  }
};

TEST_P(XarchiverPerson, CompressedFolderGradesAsWindowsZip) {
  const fsys::path folder = InAnswer("文件夹");
  velmora::test::WriteFile(folder / U8(u8"五.txt"), "5");
  velmora::test::WriteFile(folder / U8(u8"报告.DOC"), "d");
  velmora::test::WriteFile(folder / U8(u8"子目录") / U8(u8"六.txt"), "6");
  fsys::create_directories(folder / U8(u8"空"));
  // The question started the file manager in the work folder: the
  // archiver's dialog offers that folder to save in.
  auto window = OpenFolder(Native(kAnswerFolder), kAnswerFolder);
  ASSERT_TRUE(window.has_value()) << "pcmanfm showed no window";
  ASSERT_NO_FATAL_FAILURE(OpenItemMenu(*window));
  ASSERT_TRUE(crossing::Keys("m")) << "Compress...";
  auto dialog = crossing::AwaitWindow(0, "Create a new archive");
  ASSERT_TRUE(dialog.has_value()) << "no Compress... dialog";
  ASSERT_NO_FATAL_FAILURE(PickZip(*dialog));
  // Create, at the dialog's lower right.
  ASSERT_TRUE(crossing::ClickOn(QPoint(dialog->geometry.right() + 1 - 51, dialog->geometry.bottom() + 1 - 44)));
  const fsys::path made = InAnswer("文件夹.zip");
  ASSERT_TRUE(velmora::test::WaitFor([&] { return fsys::exists(made); })) << "no archive";
  ASSERT_TRUE(velmora::test::WaitFor([] { return !crossing::WindowOf(0, "xarchiver").has_value(); }));
  struct stat st {};
  ASSERT_EQ(stat(made.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, AsNobody() ? velmora::test::kNobody : geteuid()) << "made by another user than the person";
  std::string listing;
  ASSERT_EQ(velmora::test::Run({"unzip", "-Z1", made.string()}, &listing), 0);
  EXPECT_NE(listing.find(U8(u8"文件夹/子目录/六.txt")), std::string::npos) << listing;
  struct Case {
    const char* rule;
    double r;
  } cases[] = {
      {"ZipFile(文件夹.zip, 文件夹, *.*)", 1},
      {"ZipFile(文件夹.zip, 文件夹, *.txt)", 1},
      {"ZipFile(文件夹.zip, 文件夹, *.doc)", 1},
      {"ZipFile(文件夹.zip, 文件夹\\子目录, *.*)", 1},
  };
  for (const Case& c : cases) {
    std::string log;
    EXPECT_EQ(Grade(std::string("&10 ") + c.rule + "\r\n", &log), c.r) << Utf8(c.rule) << "\n" << Utf8(log);
  }
  // A file made after the archive is not in it.
  velmora::test::WriteFile(folder / U8(u8"后加.txt"), "late");
  EXPECT_EQ(Grade("&10 ZipFile(文件夹.zip, 文件夹, *.txt)\r\n"), 0.0);
}

INSTANTIATE_TEST_SUITE_P(People, XarchiverPerson, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Nobody" : "Root"; });

}  // namespace
