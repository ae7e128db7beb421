// 开始答题 clicked through the X server on the exam screen, shown on its own
// 1024 x 768 Xvfb display, in the start mode that opens the question's
// program: a Windows operation opens its work folder in the desktop's file
// manager — asked the freedesktop way, the handler of folders being a
// recorder named in the test's own XDG settings — and a Word question starts
// LibreOffice's Writer on its document (a recorder in LibreOffice's name
// first in PATH; application_path_test checks the real one is found). With
// no stand-in installed, the message names the work folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "client/examscreen/screen/application_path.h"
#include "client/examscreen/screen/exam_screen_dlg.h"
#include "client/examscreen/screen/exam_screen_testing.h"
#include "client/examscreen/screen/question_start.h"
#include "platform/fs/fs.h"
#include "platform/qt/qt_text.h"
#include "platform/time/clock.h"
#include "tests/fixtures/paper/paper_fixture.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"
#include "tests/testkit/x_input.h"

namespace velmora::examscreen {
namespace {

static const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kXvfb);

namespace fsys = std::filesystem;

constexpr int kKey = 0x29;

class DesktopAppStartTest : public velmora::test::ExamScreenSuite {
 protected:
  void SetUp() override {
    folder_ = root_->drive('D') / "KS";
    fsys::remove_all(folder_);
    velmora::test::PaperDescription p;
    p.candidateId = "0001";
    p.categories = {{"Windows操作题", 4, 0, "", {{.text = "windows&&Z&&\r\nWIN1", .tag = "OP1"}}},
                    {"字处理题", 4, 2, "", {{.text = "word&&Z&&\r\nWORD1&&Y&&\r\n文档 1.docx", .tag = "OP2"}}}};
    p.folders = {"WIN1", "WORD1"};
    p.files.push_back({"Temp.TTS", std::string(12, '\0')});
    std::string error;
    ASSERT_TRUE(velmora::test::WritePaperFolder(p, kKey, folder_, &error)) << error;
    velmora::test::WriteFile(*platform::fs::ToNative("D:\\KS\\WORD1\\文档 1.docx"), "doc");
    std::strcpy(settings_.PaperFolder, "D:\\KS");
    std::memset(settings_.TestSets, '0', 30);
    settings_.TestSets[3] = '2';  // start the question's program
    std::strcpy(candidate_.ExamineeID, "0001");

    // The desktop of the test's own: folders open in the recorder.
    // A desktop of each test's own: an opener started by an earlier test
    // that ends late cannot write into this one's.
    const fsys::path desk = root_->root() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    recorded_ = desk / "recorded.txt";
    const fsys::path recorder = desk / "bin" / "recorder";
    velmora::test::WriteFile(recorder, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" + recorded_.string() + ".tmp'\n"
                                       "mv '" + recorded_.string() + ".tmp' '" + recorded_.string() + "'\n");
    fsys::permissions(recorder, fsys::perms::owner_all);
    velmora::test::WriteFile(desk / "data" / "applications" / "recorder.desktop",
                             "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + recorder.string() +
                                 " %f\nMimeType=inode/directory;\n");
    velmora::test::WriteFile(desk / "config" / "mimeapps.list", "[Default Applications]\ninode/directory=recorder.desktop\n");
    fsys::create_directories(desk / "home");
    saved_ = {{"HOME", Get("HOME")}, {"XDG_CONFIG_HOME", Get("XDG_CONFIG_HOME")}, {"XDG_DATA_HOME", Get("XDG_DATA_HOME")},
              {"XDG_DATA_DIRS", Get("XDG_DATA_DIRS")}, {"XDG_CURRENT_DESKTOP", Get("XDG_CURRENT_DESKTOP")},
              {"PATH", Get("PATH")}};
    setenv("HOME", (desk / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (desk / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (desk / "data").c_str(), 1);
    setenv("XDG_DATA_DIRS", (desk / "data").c_str(), 1);
    unsetenv("XDG_CURRENT_DESKTOP");
    // LibreOffice's name leads to the recorder.
    fsys::create_directories(desk / "office");
    fsys::create_symlink(recorder, desk / "office" / "libreoffice");
    setenv("PATH", ((desk / "office").string() + ":" + saved_.back().second).c_str(), 1);
    platform::time::SetClock(&clock_);
  }
  void TearDown() override {
    screen_.reset();
    platform::time::SetClock(nullptr);
    for (const auto& [name, value] : saved_) {
      if (value.empty()) unsetenv(name.c_str());
      else setenv(name.c_str(), value.c_str(), 1);
    }
  }
  static std::string Get(const char* name) { return std::getenv(name) ? std::getenv(name) : ""; }

  // The screen, shown, with the kinds' programs looked up as the client
  // does; the question of the kind selected.
  void OpenAt(int kind) {
    screen_ = std::make_unique<CExamScreenDlg>(&owner_);
    screen_->SetExamContext(settings_, candidate_, entry_, {});
    screen_->SetPaperKey(kKey);
    screen_->hooks.programForKind = [](int k, std::string* path) { return GetApplicationPath(k, path); };
    screen_->messageBox = [this](const std::string& text, int, int) {
      messages_.push_back(text);
      return 1;
    };
    ASSERT_TRUE(screen_->Create(422));
    screen_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen_.get()));
    // Selected as the other screen tests do; a selection the screen posted
    // while opening is handled first, so that it cannot replace this one.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    for (const ExamQuestionItem& q : screen_->questions())
      if (q.kind == kind) screen_->OnSelectQuestion(q.indexInGroup, q.groupIndex);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(screen_->currentQuestion().kind, kind);
    messages_.clear();
  }
  // Clicks 开始答题; what the started program was given (argv[0]'s name,
  // then its arguments), once it has run.
  std::vector<std::string> ClickStart() {
    QWidget* start = screen_->button(IDC_QUIZ_START);
    EXPECT_TRUE(start->isVisible() && start->isEnabled());
    EXPECT_TRUE(velmora::test::ClickAt(start->mapToGlobal(start->rect().center())));
    velmora::test::PumpUntil([&] { return fsys::exists(recorded_) || NotStarted() > 0; });
    std::vector<std::string> lines;
    if (!fsys::exists(recorded_)) return lines;
    std::istringstream text(velmora::test::ReadFile(recorded_));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    if (!lines.empty()) lines[0] = fsys::path(lines[0]).filename().string();
    return lines;
  }

  // The messages that said the program could not start.
  int NotStarted() const {
    return static_cast<int>(std::count_if(messages_.begin(), messages_.end(), [](const std::string& m) {
      return m.rfind(kMessageProgramNotStarted, 0) == 0;
    }));
  }

  fsys::path folder_, recorded_;
  std::vector<std::pair<std::string, std::string>> saved_;
  EnvRuleInfo settings_{};
  StudentInfoRecord candidate_{};
  EnvRuleEntry entry_{};
  QWidget owner_;
  std::unique_ptr<CExamScreenDlg> screen_;
  std::vector<std::string> messages_;
  // Virtual time for the window search, which starts once the program has run.
  velmora::test::SettledClock clock_{[this] { return recorded_.empty() || fsys::exists(recorded_); }};
};

TEST_F(DesktopAppStartTest, AWindowsOperationOpensItsWorkFolderInTheDesktopsFileManager) {
  ASSERT_NO_FATAL_FAILURE(OpenAt(0));
  velmora::test::SaveScreen("exam_screen_windows_question");
  EXPECT_EQ(ClickStart(), (std::vector<std::string>{"recorder", (folder_ / "WIN1").string()}));
  EXPECT_EQ(NotStarted(), 0);
}

TEST_F(DesktopAppStartTest, AWordQuestionStartsWriterOnItsDocument) {
  ASSERT_NO_FATAL_FAILURE(OpenAt(2));
  EXPECT_EQ(ClickStart(), (std::vector<std::string>{"libreoffice", "--writer",
                                                    platform::fs::ToNative("D:\\KS\\WORD1\\文档 1.docx")->string()}));
  EXPECT_EQ(NotStarted(), 0);
}

TEST_F(DesktopAppStartTest, WithoutAFileManagerTheMessageNamesTheWorkFolder) {
  setenv("PATH", (root_->root() / "no-programs").c_str(), 1);
  ASSERT_NO_FATAL_FAILURE(OpenAt(0));
  ClickStart();
  ASSERT_EQ(NotStarted(), 1);
  EXPECT_NE(std::find(messages_.begin(), messages_.end(),
                      std::string(kMessageProgramNotStarted) + "\r\n\r\n本题工作目录：D:\\KS\\WIN1"),
            messages_.end());
  EXPECT_FALSE(fsys::exists(recorded_));
}

}  // namespace
}  // namespace velmora::examscreen
