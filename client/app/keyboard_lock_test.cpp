// The client's key lock: the hook procedure as a table, the procedure in
// the shared application key filter of a real Qt window, the values shared
// with a second process of this program, and the desktop icons on the fake
// desktop.
#include "client/app/keyboard_lock.h"

#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/windows/windows.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/temp_root.h"

namespace {

using client::CTamsorLL;
using client::KeyLock;
using tamsor::Key;
using tamsor::KeyEventInfo;

// Initialised at namespace scope, so the call runs before the test bodies. Qt requires an
// application object before a widget such as Receiver is constructed.
const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);

// One system root for the program: the lock block is named inside it. A
// second process started by the test is given the same root.
velmora::test::TempRoot& Root() {
  // Created once, on the first call. In the peer process the pointer is null, so Root() must not
  // be called there; KeyLockPeer is a plain TEST and therefore does not run the SetUp below, which
  // calls it.
  static auto* root = std::getenv("VELMORA_KEYLOCK_PEER") ? nullptr : new velmora::test::TempRoot;
  return *root;
}

class KeyLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before the first KeyLock() of the test, because the lock block is named inside
    // this root.
    Root();
    // The values outlive a test: the second-process test, for example, ends with a foreign process
    // id in the hook. Clearing all four lets each fixture test start unlocked.
    KeyLock().hook = 0;
    KeyLock().beep = 0;
    KeyLock().escape = 0;
    KeyLock().allKeys = 0;
  }
};

// The defaults describe a plain key press without modifiers; a row names only what differs, such
// as press = false for a release.
KeyEventInfo Event(Key key, int qtKey, bool ctrl = false, bool alt = false, bool press = true) {
  KeyEventInfo e;
  e.key = key;
  e.qtKey = qtKey;
  e.ctrlDown = ctrl;
  e.altDown = alt;
  e.press = press;
  return e;
}

// The rows fix the precedence. The all-keys flag wins over the Esc flag, swallows silently even
// with beep set, and lets events without a usable key code through. The Esc flag takes Esc only
// without Ctrl or Alt, and beeps on the press but not on the release.
TEST(KeyLockDecisionTest, HookProcedureTable) {
  // Column order matters when adding rows: all, esc and beep go into Decide, swallow and beeps are
  // expected back. "Esc flag without beep" is false, true, false, then true, false.
  struct Case {
    const char* what;
    KeyEventInfo event;
    bool all, esc, beep;
    bool swallow, beeps;
  } cases[] = {
      {"all keys: a letter, silently", Event(Key::kOther, Qt::Key_A), true, false, true, true, false},
      {"all keys: Alt+Tab", Event(Key::kTab, Qt::Key_Tab, false, true), true, true, true, true, false},
      {"all keys: Esc", Event(Key::kEscape, Qt::Key_Escape), true, true, true, true, false},
      {"all keys: Windows key", Event(Key::kWindows, Qt::Key_Super_L), true, false, false, true, false},
      {"all keys: no key code", Event(Key::kOther, 0), true, false, false, false, false},
      {"all keys: unknown key", Event(Key::kOther, Qt::Key_unknown), true, false, false, false, false},
      {"Esc flag: Esc beeps", Event(Key::kEscape, Qt::Key_Escape), false, true, true, true, true},
      {"Esc flag: release silent", Event(Key::kEscape, Qt::Key_Escape, false, false, false), false, true, true, true,
       false},
      {"Esc flag without beep", Event(Key::kEscape, Qt::Key_Escape), false, true, false, true, false},
      {"Esc flag: Ctrl+Esc passes", Event(Key::kEscape, Qt::Key_Escape, true), false, true, true, false, false},
      {"Esc flag: Alt+Esc passes", Event(Key::kEscape, Qt::Key_Escape, false, true), false, true, true, false, false},
      {"Esc flag: Alt+Tab passes", Event(Key::kTab, Qt::Key_Tab, false, true), false, true, true, false, false},
      {"Esc flag: a letter passes", Event(Key::kOther, Qt::Key_A), false, true, true, false, false},
      {"no flags: Esc passes", Event(Key::kEscape, Qt::Key_Escape), false, false, true, false, false},
  };
  for (const Case& c : cases) {
    tamsor::KeyVerdict v = CTamsorLL::Decide(c.event, c.all, c.esc, c.beep);
    EXPECT_EQ(v.swallow, c.swallow) << c.what;
    EXPECT_EQ(v.beep, c.beeps) << c.what;
  }
}

TEST_F(KeyLockTest, OneHookAndItsRemoval) {
  EXPECT_FALSE(CTamsorLL::AreTaskKeysDisabled());
  EXPECT_EQ(CTamsorLL::DisableEscapeKey(1, 1), 1);
  EXPECT_EQ(CTamsorLL::DisableAllKeys(1, 0), 1);
  EXPECT_FALSE(CTamsorLL::AreTaskKeysDisabled());  // flags alone install nothing
  EXPECT_EQ(CTamsorLL::InstallHook(), 1);
  // The hook value is the process id of the installer; zero means that no hook is installed.
  EXPECT_EQ(KeyLock().hook.load(), getpid());
  KeyLock().hook = 12345;  // a hook stored by another process stays
  EXPECT_EQ(CTamsorLL::InstallHook(), 1);
  EXPECT_EQ(KeyLock().hook.load(), 12345);
  // Removal clears the value even though 12345 is not this process, and returns 0. Repeating it
  // with nothing installed returns 0 as well.
  EXPECT_EQ(CTamsorLL::UnInstallHook(), 0);
  EXPECT_FALSE(CTamsorLL::AreTaskKeysDisabled());
  EXPECT_EQ(CTamsorLL::UnInstallHook(), 0);
}

// Counts the Esc presses that get past the application filter, which Qt runs before a widget's own
// handler. The base class still gets the event, so typed letters show up in text().
class Receiver : public QLineEdit {
 public:
  int escapes = 0;

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Escape) ++escapes;
    QLineEdit::keyPressEvent(e);
  }
};

TEST_F(KeyLockTest, TheLockAsTheExamScreenSwitchesIt) {
  int beeps = 0;
  // The callback holds a reference to the local counter, so it must be taken out again before the
  // test returns.
  tamsor::SetBeepForTests([&] { ++beeps; });
  Receiver w;
  w.show();
  w.setFocus();
  QTest::keyClicks(&w, "ab");
  EXPECT_EQ(w.text(), "ab");

  // The flags are set after the hook here and before it in OneHookAndItsRemoval; both orders must
  // work. Beep is 1, yet the count stays 0 because the all-keys lock is silent.
  CTamsorLL::InstallHook();
  CTamsorLL::DisableEscapeKey(1, 1);
  CTamsorLL::DisableAllKeys(1, 1);
  QTest::keyClicks(&w, "cd");
  QTest::keyClick(&w, Qt::Key_Escape);
  QTest::keyClick(&w, Qt::Key_Tab, Qt::AltModifier);
  EXPECT_EQ(w.text(), "ab");
  EXPECT_EQ(w.escapes, 0);
  EXPECT_EQ(beeps, 0);

  // Esc alone: swallowed with a beep; letters pass again.
  CTamsorLL::DisableAllKeys(0, 1);
  // The plain Esc beeps once, on its press; Ctrl+Esc passes and raises escapes to 1; the letter
  // turns "ab" into "abe".
  QTest::keyClick(&w, Qt::Key_Escape);
  QTest::keyClick(&w, Qt::Key_Escape, Qt::ControlModifier);
  QTest::keyClicks(&w, "e");
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(w.escapes, 1);  // Ctrl+Esc reached the window
  EXPECT_EQ(w.text(), "abe");

  // Switched off as after a hand-in.
  CTamsorLL::DisableEscapeKey(0, 1);
  CTamsorLL::DisableAllKeys(0, 1);
  CTamsorLL::UnInstallHook();
  QTest::keyClick(&w, Qt::Key_Escape);
  EXPECT_EQ(w.escapes, 2);
  EXPECT_EQ(beeps, 1);
  tamsor::SetBeepForTests(nullptr);
}

// Run by KeyLockTest.ValuesAreSharedWithASecondProcess in a second process
// of this program: checks what the first one set and sets the lock.
TEST(KeyLockPeer, DISABLED_SetTheLock) {
  // Without the variable this is not the prepared peer, so the test stops before it changes the
  // lock.
  ASSERT_NE(std::getenv("VELMORA_KEYLOCK_PEER"), nullptr);
  EXPECT_EQ(KeyLock().escape.load(), 7);
  CTamsorLL::DisableAllKeys(1, 1);
  CTamsorLL::InstallHook();
}

TEST_F(KeyLockTest, ValuesAreSharedWithASecondProcess) {
  // 7 differs from the 0 and 1 used elsewhere here, so the peer can only have read it from the
  // shared block.
  KeyLock().escape = 7;
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("VELMORA_KEYLOCK_PEER", "1", 1);
    setenv("VELMORA_ROOT", Root().root().c_str(), 1);
    // Exec drops the memory inherited through fork, so the peer has to find the values through the
    // root it is given. The DISABLED_ prefix keeps its test out of ordinary runs, hence the extra
    // flag.
    execl(self.c_str(), self.c_str(), "--gtest_also_run_disabled_tests", "--gtest_filter=KeyLockPeer.*",
          static_cast<char*>(nullptr));
    // Reached only if execl fails. It keeps the child from going on with the parent's tests, and
    // 127 fails the status check below.
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(KeyLock().allKeys.load(), 1);
  EXPECT_EQ(KeyLock().beep.load(), 1);
  // Exec keeps the process id, so the peer stored the id that fork returned. The lock still counts
  // as set after that process has ended.
  EXPECT_EQ(KeyLock().hook.load(), child);
  EXPECT_TRUE(CTamsorLL::AreTaskKeysDisabled());
}

TEST(KeyLockDesktopTest, DesktopIcons) {
  namespace win = platform::windows;
  win::Backend* previous = win::SetBackend(&win::Fake());
  win::Fake().Clear();
  // Without the Windows desktop the X desktop is asked; there is none.
  const char* display = std::getenv("DISPLAY");
  // Copied because the pointer from getenv may not be used after unsetenv.
  const std::string savedDisplay = display ? display : "";
  unsetenv("DISPLAY");
  EXPECT_EQ(CTamsorLL::HideDesktopIcons(1), 0);  // no desktop
  if (!savedDisplay.empty()) setenv("DISPLAY", savedDisplay.c_str(), 1);
  win::WindowId progman = win::Fake().Add("Program Manager", "Progman");
  win::WindowId view = win::Fake().AddChild(progman, "", "SHELLDLL_DefView");
  // The icon list sits two levels down, under the view inside Progman. While the chain is
  // incomplete the result is 0 and no window is touched.
  EXPECT_EQ(CTamsorLL::HideDesktopIcons(1), 0);  // no icon list
  EXPECT_TRUE(win::Fake().calls().empty());
  win::WindowId list = win::Fake().AddChild(view, "FolderView", "SysListView32");
  EXPECT_EQ(CTamsorLL::HideDesktopIcons(1), 1);
  EXPECT_EQ(win::Fake().Get(list)->showState, win::SW_HIDE);
  EXPECT_EQ(CTamsorLL::HideDesktopIcons(0), 1);
  EXPECT_NE(win::Fake().Get(list)->showState, win::SW_HIDE);
  auto calls = win::Fake().calls();
  // Four calls for one hide and one show. The last three show that the release goes from the icon
  // list outwards to its view and then Progman.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[1].id, list);
  EXPECT_EQ(calls[2].id, view);
  EXPECT_EQ(calls[3].id, progman);
  win::Fake().Clear();
  win::SetBackend(previous);
}

}  // namespace
