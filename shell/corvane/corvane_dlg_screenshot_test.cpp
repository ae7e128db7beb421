// The main dialog with a group chosen, on an Xvfb display, compared with a
// golden PNG. The dialog is larger than the test display, so it renders
// itself instead of being read back from the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>

#include "shell/corvane/corvane_dlg.h"
#include "shell/corvane/corvane_testutil.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/screenshot.h"

namespace corvane::test {
namespace {

const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kXvfb);

class CorvaneDlgShot : public PracticeInstall {};

TEST_F(CorvaneDlgShot, MainDialogWithAGroupChosen) {
  for (const char* paper : {"P01", "P02"})
    fsys::create_directories(*platform::fs::ToNative(std::string("D:\\Practice\\TestDir\\计算机基础\\") + paper));
  fsys::create_directories(*platform::fs::ToNative("D:\\Practice\\TestDir\\办公软件"));
  velmora::test::WriteFile(*platform::fs::ToNative("D:\\Practice\\TestDir\\计算机基础\\考试说明.txt"),
                           "本组试卷含选择题、打字题和操作题。\r\n考试时间 45 分钟。");
  CHLVelmoraDlg dialog;
  ASSERT_TRUE(dialog.OnInitDialog());
  dialog.show();
  dialog.groups()->setCurrentIndex(1);
  dialog.OnGroupChanged();
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  dialog.move(0, 0);
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  EXPECT_TRUE(velmora::test::MatchesGolden(dialog.grab().toImage().convertToFormat(QImage::Format_RGB32),
                                           "shell/corvane/golden/main_dialog.png", 0.03, 12));
}

}  // namespace
}  // namespace corvane::test
