// The main dialog on its own 1024 x 768 Xvfb screen, used with the mouse
// and the keyboard through the X server: a group picked from the group
// box's drop-down is taken (instructions shown, the previous group's paper
// dropped), and Alt+Space opens the system menu whichever control has the
// focus.
#include "shell/corvane/corvane_dlg.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>

#include "platform/qt/qt_text.h"
#include "shell/corvane/corvane_testutil.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/x_input.h"

namespace corvane::test {
namespace {

// Drives one dialog per test with real pointer and key events, which reach it through the X server
// and are handled later by this process's event loop, so the tests poll with PumpUntil before
// relying on a result. The fixture puts two groups of two papers on disk, opens the dialog on them
// and goes on once it is the active window. The tests act on screen positions and read the outcome
// back through the dialog's accessors.
const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kXvfb);

using velmora::test::ClickAt;
using velmora::test::PumpUntil;

class CorvaneDlgInputTest : public PracticeInstall {
 protected:
  void SetUp() override {
    PracticeInstall::SetUp();
    for (const char* group : {"Office", "计算机基础"}) {
      fsys::create_directories(Group(group) / "Paper01");
      fsys::create_directories(Group(group) / "Paper02");
    }
    // Only this group gets an instructions file, so its text in the dialog proves that the switch
    // away from Office was taken. It must be on disk, like the folders, before OnInitDialog.
    velmora::test::WriteFile(*platform::fs::ToNative("D:\\Practice\\TestDir\\计算机基础\\考试说明.txt"),
                             platform::ui::ToGbk(QStringLiteral("基础组说明。")));
    ASSERT_TRUE(dialog_.OnInitDialog());
    dialog_.move(0, 0);
    dialog_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog_));
    dialog_.activateWindow();
    // Activation is only a request to the window manager; keys pressed before it is granted would
    // not reach the dialog.
    ASSERT_TRUE(PumpUntil([&] { return dialog_.isActiveWindow(); }));
  }
  // A folder of the groups folder (GBK name).
  fsys::path Group(const std::string& name) { return *platform::fs::ToNative("D:\\Practice\\TestDir\\" + name); }
  static QPoint Centre(QWidget* w) { return w->mapToGlobal(w->rect().center()); }

  // Opens the box's drop-down with a click and clicks the item.
  void PickWithMouse(QComboBox* box, const QString& item) {
    // A failed ASSERT leaves just this helper, so the callers check the outcome of the pick
    // themselves.
    ASSERT_TRUE(ClickAt(Centre(box)));
    QAbstractItemView* list = box->view();
    ASSERT_TRUE(PumpUntil([&] { return list->isVisible(); })) << "the drop-down did not open";
    const int row = box->findText(item);
    ASSERT_GE(row, 0);
    // visualRect answers in viewport coordinates, hence the mapping through the viewport and not
    // through the list.
    const QRect cell = list->visualRect(list->model()->index(row, 0));
    ASSERT_TRUE(ClickAt(list->viewport()->mapToGlobal(cell.center())));
    // An open drop-down holds the mouse, so the next click must wait until it has closed.
    ASSERT_TRUE(PumpUntil([&] { return !list->isVisible(); })) << "the drop-down stayed open";
  }

  CHLVelmoraDlg dialog_;
};

TEST_F(CorvaneDlgInputTest, AGroupPickedWithTheMouseIsTakenAndDropsThePreviousPaper) {
  PickWithMouse(dialog_.groups(), QStringLiteral("Office"));
  ASSERT_TRUE(PumpUntil([&] { return dialog_.papers()->count() == 2; }));
  PickWithMouse(dialog_.papers(), platform::ui::FromGbk("第 2 张试卷"));
  ASSERT_TRUE(PumpUntil([&] { return !dialog_.choice().paperArchive.empty(); }));
  // The second entry stands for the folder Paper02, and the archive takes the folder's name in
  // lower case: paper02.hlc.
  EXPECT_EQ(dialog_.choice().paperArchive, "D:\\Practice\\TestDir\\Office\\Paper02\\paper02.hlc");

  PickWithMouse(dialog_.groups(), QStringLiteral("计算机基础"));
  EXPECT_TRUE(PumpUntil([&] { return dialog_.groups()->currentText() == QStringLiteral("计算机基础"); }))
      << "the box shows \"" << dialog_.groups()->currentText().toStdString() << "\"";
  EXPECT_EQ(dialog_.instructions()->toPlainText(), QStringLiteral("基础组说明。"));
  EXPECT_EQ(platform::ui::FromGbk(dialog_.choice().groupFolder), QStringLiteral("D:\\Practice\\TestDir\\计算机基础"));
  EXPECT_TRUE(dialog_.choice().paperArchive.empty()) << dialog_.choice().paperArchive;
  EXPECT_EQ(dialog_.papers()->count(), 2);
  // Both papers of the new group are listed, yet none is selected until the user picks one.
  EXPECT_EQ(dialog_.papers()->currentIndex(), -1);
  velmora::test::SaveScreen("corvane_group_picked");

  // Taking the focus again (a group copied in meanwhile) keeps the chosen one.
  fsys::create_directories(Group("二级"));
  // The focus is led away to the instructions and walked back with Shift+Tab, so that the group
  // box really gains it.
  dialog_.specified()->setFocus();
  ASSERT_TRUE(ClickAt(Centre(dialog_.instructions())));
  ASSERT_TRUE(velmora::test::PressKeys("shift+Tab"));
  ASSERT_TRUE(PumpUntil([&] { return dialog_.papers()->hasFocus() || dialog_.groups()->hasFocus(); }));
  ASSERT_TRUE(velmora::test::PressKeys("shift+Tab"));
  ASSERT_TRUE(PumpUntil([&] { return dialog_.groups()->hasFocus(); }));
  EXPECT_EQ(dialog_.groups()->count(), 3);
  // The new folder may sort before the chosen group and move its index, so the text is compared.
  EXPECT_EQ(dialog_.groups()->currentText(), QStringLiteral("计算机基础"));
}

TEST_F(CorvaneDlgInputTest, AltSpaceOpensTheSystemMenuFromAnyControl) {
  for (QWidget* control : std::initializer_list<QWidget*>{dialog_.specified(), dialog_.groups(),
                                                          dialog_.instructions()}) {
    SCOPED_TRACE(control->metaObject()->className());
    control->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(PumpUntil([&] { return control->hasFocus(); }));
    ASSERT_TRUE(velmora::test::PressKeys("alt+space"));
    EXPECT_TRUE(PumpUntil([&] { return dialog_.systemMenu()->isVisible(); }));
    if (control == dialog_.specified()) velmora::test::SaveScreen("corvane_system_menu");
    ASSERT_TRUE(velmora::test::PressKeys("Escape"));
    // The menu must be gone before the next control's turn, or its visibility check would pass on
    // the old menu.
    ASSERT_TRUE(PumpUntil([&] { return !dialog_.systemMenu()->isVisible(); }));
  }
}

}  // namespace
}  // namespace corvane::test
