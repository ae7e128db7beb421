// The main dialog on an Xvfb display of the size it is made for: opened as
// the program opens it, it lies on the screen with Start and Exit, and it
// matches its golden PNG with a group chosen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QScreen>
#include <QTest>

#include "client/examscreen/widgets/hl_btn_st.h"
#include "shell/corvane/corvane_dlg.h"
#include "shell/corvane/corvane_testutil.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/screenshot.h"

namespace corvane::test {
namespace {

// Shows the dialog on a real display and checks where it lies and how it looks. Each test builds
// and opens its own dialog; the first does so without adding groups, while the golden one calls
// AddGroups before opening, because the group box is filled from the folders on disk.
const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kXvfb);

class CorvaneDlgShot : public PracticeInstall {
 protected:
  void AddGroups() {
    for (const char* paper : {"P01", "P02"})
      fsys::create_directories(*platform::fs::ToNative(std::string("D:\\Practice\\TestDir\\计算机基础\\") + paper));
    fsys::create_directories(*platform::fs::ToNative("D:\\Practice\\TestDir\\办公软件"));
    velmora::test::WriteFile(*platform::fs::ToNative("D:\\Practice\\TestDir\\计算机基础\\考试说明.txt"),
                             "本组试卷含选择题、打字题和操作题。\r\n考试时间 45 分钟。");
  }
};

TEST_F(CorvaneDlgShot, OpensInsideTheScreenAndExitsByMouse) {
  CHLVelmoraDlg dialog;
  ASSERT_TRUE(dialog.OnInitDialog());
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, 20000));
  const QRect screen = dialog.screen()->geometry();
  // The checks below mean something only on a screen of exactly the intended size.
  ASSERT_EQ(screen.size(), QSize(velmora::test::kScreenWidth, velmora::test::kScreenHeight));
  // frameGeometry includes the window manager's frame, so the title bar and borders must fit too.
  EXPECT_TRUE(screen.contains(dialog.frameGeometry())) << dialog.frameGeometry().width() << "x"
                                                       << dialog.frameGeometry().height();
  for (QWidget* button : {static_cast<QWidget*>(dialog.startButton()), static_cast<QWidget*>(dialog.exitButton())}) {
    EXPECT_TRUE(button->isVisible());
    // A child's own geometry is relative to its parent; the corner is mapped to the screen before
    // comparing.
    const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
    EXPECT_TRUE(screen.contains(onScreen)) << onScreen.x() << "," << onScreen.y();
  }
  QTest::mouseClick(dialog.exitButton(), Qt::LeftButton);
  EXPECT_TRUE(dialog.closedByExit());
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(CorvaneDlgShot, MainDialogWithAGroupChosen) {
  AddGroups();
  CHLVelmoraDlg dialog;
  ASSERT_TRUE(dialog.OnInitDialog());
  dialog.show();
  // The groups are listed in sorted order, so index 1 is 计算机基础, after 办公软件: the group with papers
  // and instructions to draw. setCurrentIndex does not emit activated, the signal of a user's
  // pick, so the handler is called directly.
  dialog.groups()->setCurrentIndex(1);
  dialog.OnGroupChanged();
  // Lets pending layout and paint events run before the picture is taken.
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  EXPECT_TRUE(velmora::test::MatchesGolden(velmora::test::Grab(&dialog, 0, 0), "shell/corvane/golden/main_dialog.png",
                                           0.03, 12));
}

}  // namespace
}  // namespace corvane::test
