// The main dialog offscreen, against real files and processes: the group
// and paper lists, the random and chosen modes, the opening's clean-up
// after Velmora, Exit while Velmora runs, the system menu and its About
// dialog, the environment check, and a second shell.
#include "shell/corvane/corvane_dlg.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "client/examscreen/screen/hosts_block.h"
#include "platform/process/process.h"
#include "platform/qt/qt_text.h"
#include "shell/corvane/corvane_testutil.h"
#include "shell/corvane/velmora_processes.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/wait.h"

namespace corvane::test {
namespace {

const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);

class CorvaneDlgTest : public PracticeInstall {
 protected:
  void SetUp() override {
    PracticeInstall::SetUp();
    // Set before a dialog opens, since the opening rewrites the hosts file; the machine's own file
    // is thus left alone.
    hosts_ = root_.root() / "hosts";
    velmora::examscreen::SetHostsFilePath(hosts_);
  }
  void TearDown() override {
    velmora::examscreen::SetHostsFilePath({});
    PracticeInstall::TearDown();
  }
  // A folder of the groups folder (GBK name).
  fsys::path Group(const std::string& name) { return *platform::fs::ToNative("D:\\Practice\\TestDir\\" + name); }
  static std::vector<std::string> Items(QComboBox* box) {
    std::vector<std::string> items;
    for (int i = 0; i < box->count(); ++i) items.push_back(platform::ui::ToGbk(box->itemText(i)));
    return items;
  }
  // A stand-in Velmora that runs until the hold file goes.
  platform::process::Process StartHeldVelmora() {
    velmora::test::WriteFile(hold_, "");
    // The child inherits the variable; it is unset right after the start so that processes started
    // later do not hold as well.
    setenv("CORVANE_STANDIN_HOLD", hold_.c_str(), 1);
    auto p = platform::process::Start({(programs_ / "Velmora").string()});
    unsetenv("CORVANE_STANDIN_HOLD");
    // Waits until the process can be found by the same check the tests use, so that a following
    // Exit or opening cannot miss it.
    EXPECT_TRUE(p && velmora::test::WaitFor([] { return IsVelmoraRunning(); }));
    return p.value_or(platform::process::Process());
  }

  fsys::path hosts_, hold_ = root_.root() / "hold";
};

TEST_F(CorvaneDlgTest, OpeningCleansUpAfterVelmoraAndListsTheGroups) {
  // The block runs from the START mark to the last star of the END line. The line break after it
  // stays, which is why the expected text has an empty line between localhost and ::1.
  velmora::test::WriteFile(hosts_, "127.0.0.1 localhost\r\n# 考试系统START 学号:2010010001******************\r\n"
                                   "127.0.0.1 www.example.com\r\n# 考试系统END******************\r\n::1 ip6\r\n");
  // Created out of order on purpose: the box must list them sorted.
  for (const char* group : {"二级", "一级", "Office"}) fsys::create_directories(Group(group));
  platform::process::Process velmora = StartHeldVelmora();
  CHLVelmoraDlg dialog;
  ASSERT_TRUE(dialog.OnInitDialog());
  // The Velmora left running is ended, its hosts block removed.
  EXPECT_EQ(velmora.Wait(60000), platform::process::kWaitObject0);
  EXPECT_FALSE(IsVelmoraRunning());
  EXPECT_EQ(velmora::test::ReadFile(hosts_), "127.0.0.1 localhost\r\n\r\n::1 ip6\r\n");
  EXPECT_EQ(Items(dialog.groups()), (std::vector<std::string>{"Office", "一级", "二级"}));
  EXPECT_EQ(dialog.groups()->currentIndex(), -1);
  EXPECT_TRUE(dialog.papers()->isEnabled());
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(CorvaneDlgTest, WithoutVelmoraTheShellEnds) {
  fsys::remove(programs_ / "Velmora");
  CHLVelmoraDlg dialog;
  EXPECT_FALSE(dialog.OnInitDialog());
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{kIncompleteMessage});
}

TEST_F(CorvaneDlgTest, AGroupListsItsPaperFoldersOnlyAndShowsItsInstructions) {
  fsys::create_directories(Group("一级") / "Paper01");
  fsys::create_directories(Group("一级") / "notes.txt");  // a folder whose name holds ".txt"
  // Of the three entries only Paper01 counts as a paper: notes.txt is a folder ruled out by its
  // name, stray.dat is a plain file.
  velmora::test::WriteFile(Group("一级") / "stray.dat", "x");
  velmora::test::WriteFile(*platform::fs::ToNative("D:\\Practice\\TestDir\\一级\\考试说明.txt"), "本组共一张试卷。");
  CHLVelmoraDlg dialog;
  ASSERT_TRUE(dialog.OnInitDialog());
  dialog.groups()->setCurrentIndex(0);
  dialog.OnGroupChanged();
  // Papers are labelled by their position in the list, not by folder name.
  EXPECT_EQ(Items(dialog.papers()), std::vector<std::string>{"第 1 张试卷"});
  EXPECT_EQ(platform::ui::ToGbk(dialog.instructions()->toPlainText()), "本组共一张试卷。");
  dialog.papers()->setCurrentIndex(0);
  dialog.OnPaperChanged();
  // No archive was put in the folder: the path is composed from the folder's name, Paper01 giving
  // paper01.hlc.
  EXPECT_EQ(dialog.choice().paperArchive, "D:\\Practice\\TestDir\\一级\\Paper01\\paper01.hlc");
}

TEST_F(CorvaneDlgTest, RandomAndChosenModesToggleThePaperBox) {
  for (const char* paper : {"PA", "PB", "PC"}) fsys::create_directories(Group("G") / paper);
  CHLVelmoraDlg dialog;
  ASSERT_TRUE(dialog.OnInitDialog());
  dialog.groups()->setCurrentIndex(0);
  dialog.OnGroupChanged();
  dialog.random()->click();
  EXPECT_FALSE(dialog.papers()->isEnabled());
  EXPECT_EQ(dialog.papers()->count(), 0);
  // Switching to random mode only clears the choice; the draw waits for a group to be chosen.
  EXPECT_TRUE(dialog.choice().paperArchive.empty());
  // A group chosen in random mode draws one of its papers at once.
  dialog.OnGroupChanged();
  const std::string drawn = dialog.choice().paperArchive;
  // Which paper is drawn is left to chance, so each of the three is accepted, with its folder name
  // in lower case in the archive's name.
  EXPECT_TRUE(drawn == "D:\\Practice\\TestDir\\G\\PA\\pa.hlc" || drawn == "D:\\Practice\\TestDir\\G\\PB\\pb.hlc" ||
              drawn == "D:\\Practice\\TestDir\\G\\PC\\pc.hlc")
      << drawn;
  dialog.specified()->click();
  EXPECT_TRUE(dialog.papers()->isEnabled());
  EXPECT_EQ(dialog.papers()->count(), 3);
  EXPECT_FALSE(dialog.choice().random);
  // Going back to chosen mode refills the list but drops the drawn paper, so the user has to pick
  // one.
  EXPECT_TRUE(dialog.choice().paperArchive.empty());
}

TEST_F(CorvaneDlgTest, ExitWaitsForVelmoraToEnd) {
  CHLVelmoraDlg dialog;
  ASSERT_TRUE(dialog.OnInitDialog());
  // Started after the opening, which would otherwise have ended it.
  platform::process::Process velmora = StartHeldVelmora();
  dialog.OnExit();
  EXPECT_FALSE(dialog.closedByExit());
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{kExitWhileRunningMessage});
  fsys::remove(hold_);
  // The process must be gone before the second Exit, or that would be refused too.
  EXPECT_EQ(velmora.Wait(60000), platform::process::kWaitObject0);
  dialog.OnExit();
  EXPECT_TRUE(dialog.closedByExit());
}

TEST_F(CorvaneDlgTest, SystemMenuOpensTheAboutDialogAndClosesAsTheWindowDoes) {
  CHLVelmoraDlg dialog;
  ASSERT_TRUE(dialog.OnInitDialog());
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QTest::keyClick(&dialog, Qt::Key_Space, Qt::AltModifier);
  QMenu* menu = dialog.systemMenu();
  // Events are processed at each poll, as the menu cannot come up without them.
  ASSERT_TRUE(velmora::test::WaitFor([&] {
    QCoreApplication::processEvents();
    return menu->isVisible();
  }));
  ASSERT_FALSE(menu->actions().isEmpty());
  EXPECT_EQ(platform::ui::ToGbk(menu->actions()[0]->text()), kAboutItem);
  // The About item's key opens dialog 100; 确定 closes it.
  std::string aboutText;
  QRect aboutGeometry;
  bool aboutShown = false;
  // Queued before the key press because About is modal: keyClick returns only after the dialog has
  // closed, so the closing has to run inside About's own event loop.
  QTimer::singleShot(0, [&] {
    auto* about = dynamic_cast<CAboutDlg*>(QApplication::activeModalWidget());
    // If no About dialog is up, aboutShown stays false and the check after the key press reports
    // it.
    if (!about) return;
    aboutShown = about->isVisible();
    aboutGeometry = about->frameGeometry();
    for (QLabel* label : about->findChildren<QLabel*>())
      if (!label->text().isEmpty()) aboutText = platform::ui::ToGbk(label->text());
    for (QPushButton* b : about->findChildren<QPushButton*>())
      if (b->text() == platform::ui::FromGbk("确定")) QTest::mouseClick(b, Qt::LeftButton);
  });
  QTest::keyClick(menu, Qt::Key_A);
  EXPECT_TRUE(aboutShown);
  EXPECT_EQ(aboutText, "Velmora 5.0 练习版");
  EXPECT_TRUE(dialog.screen()->geometry().contains(aboutGeometry));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "确定 closed it";
  EXPECT_TRUE(dialog.isVisible());

  // Close from the menu is refused while Velmora runs.
  platform::process::Process velmora = StartHeldVelmora();
  dialog.ShowSystemMenu(dialog.mapToGlobal(QPoint(10, 10)));
  // Close is the menu's last item, as About is its first.
  menu->actions().back()->trigger();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{kExitWhileRunningMessage});
  fsys::remove(hold_);
  EXPECT_EQ(velmora.Wait(60000), platform::process::kWaitObject0);
  menu->actions().back()->trigger();
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(CorvaneDlgTest, AFitEnvironmentIsToldUnderTheApplicationsName) {
  velmora::test::WriteFile(programs_ / "Quessel", "#!/bin/sh\nexit 0\n");
  // The written script needs the execute permission before the dialog can run it; its exit code 0
  // stands for a fit environment.
  fsys::permissions(programs_ / "Quessel", fsys::perms::owner_all);
  CHLVelmoraDlg dialog;
  ASSERT_TRUE(dialog.OnInitDialog());
  dialog.show();
  dialog.OnEnvironmentCheck();
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  EXPECT_EQ(boxes_.boxes()[0].text, kEnvironmentFitMessage);
  EXPECT_EQ(boxes_.boxes()[0].title, "Corvane");
  EXPECT_TRUE(dialog.isVisible());
}

TEST_F(CorvaneDlgTest, ASecondShellEndsAtOnce) {
  // This process holds the shell's lock, as a first shell does.
  ASSERT_FALSE(AnotherShellRuns());
  auto second = platform::process::Start({(velmora::test::BinDir() / "Corvane").string()});
  ASSERT_TRUE(second);
  // A second shell that does not end within a minute is terminated, so a failing run leaves none
  // behind.
  if (second->Wait(60000) != platform::process::kWaitObject0) second->Terminate();
  EXPECT_EQ(second->exitCode(), 0);
}

}  // namespace
}  // namespace corvane::test
