// The exam's key lock leaves the input method's keys working: with the
// hook in and Esc locked (the task keys grabbed on the X display), Ctrl+Shift
// still steps to pinyin and the pinyin keys (xdotool key) still give Chinese
// in a window of Velmora's, through the desktop's input method (fcitx5 of
// the test's own, with openbox); as root and as an ordinary user.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "client/app/keyboard_lock.h"
#include "platform/desktop/input_method.h"
#include "tests/testkit/pinyin_keys.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/x_input.h"

namespace {

static const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kXvfbInputMethod);

namespace desk = platform::desktop;
using client::CTamsorLL;
using client::KeyLock;

class KeyLockPinyinTest : public ::testing::TestWithParam<bool> {};

TEST_P(KeyLockPinyinTest, CtrlShiftAndPinyinKeysWorkWhileEscIsLocked) {
  if (!velmora::test::RunsHereAs(GetParam())) return;
  unsetenv("VELMORA_TAMSOR_X11_GRAB");
  KeyLock().hook = 0, KeyLock().beep = 0, KeyLock().escape = 0, KeyLock().allKeys = 0;
  ASSERT_TRUE(desk::SetCurrentInputMethod(desk::kKeyboardInputMethod));
  QLineEdit answer, elsewhere;
  elsewhere.move(100, 400);
  elsewhere.show();
  answer.move(100, 100);
  answer.show();
  answer.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&answer));
  // A person clicks into the field before typing. An input context that
  // fcitx5 made after the window had the focus stays unfocused however often
  // the field is clicked: then a person clicks elsewhere and back.
  int clicks = 0;
  ASSERT_TRUE(velmora::test::ClickUntilInputFocus(
      [&] {
        QLineEdit& at = clicks++ % 2 == 0 ? answer : elsewhere;
        return at.mapToGlobal(at.rect().center());
      },
      [&] { return QApplication::focusWidget() == &answer; }))
      << "no focus before the lock";
  CTamsorLL::InstallHook();
  CTamsorLL::DisableEscapeKey(1, 0);
  ASSERT_TRUE(velmora::test::PressKeys("ctrl+shift"));
  EXPECT_TRUE(velmora::test::PumpUntil([] { return desk::CurrentInputMethod() == desk::kPinyinInputMethod; }))
      << "Ctrl+Shift did not step to pinyin under the lock";
  ASSERT_TRUE(velmora::test::TypePinyinWord());
  EXPECT_TRUE(velmora::test::PumpUntil(
      [&] { return answer.text() == QString::fromUtf8(velmora::test::kPinyinWordUtf8.c_str()); }))
      << answer.text().toStdString();
  CTamsorLL::DisableEscapeKey(0, 0);
  CTamsorLL::UnInstallHook();
}

INSTANTIATE_TEST_SUITE_P(Person, KeyLockPinyinTest, ::testing::Bool(), velmora::test::PersonName);

}  // namespace
