// Tamsor: the hook decision as a table, the lock values shared with a
// second process (and cleared for everybody when that process unloads the
// library), the key filter in a real Qt window, the policy value in the
// registry store and the taskbar's "no such window" answer.
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/registry/registry.h"
#include "simulation/kblock/lock_flags.h"
#include "simulation/kblock/tamsor_ll.h"
#include "simulation/kblock/task_key_filter.h"
#include "simulation/kblock/lock_root_testutil.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/temp_root.h"

namespace tamsor {
namespace {

namespace reg = platform::registry;

const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);

velmora::test::TempRoot& Root() { return tamsor::test::LockRoot(); }

class TamsorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Root();
    Flags().hook = 0;
    Flags().beep = 0;
    Flags().taskKeys = 0;
    Flags().escape = 0;
  }
};

TEST(KeyDecisionTest, Table) {
  struct Case {
    Key key;
    bool ctrl, alt, press, task, esc, beep;
    bool swallow, beeps;
  } cases[] = {
      {Key::kEscape, true, false, true, true, false, false, true, false},   // Ctrl+Esc: task flag
      {Key::kEscape, true, false, true, false, true, false, false, false},  // ... not the Esc flag
      {Key::kTab, false, true, true, true, false, true, true, true},        // Alt+Tab, beep on press
      {Key::kTab, false, true, false, true, false, true, true, false},      // release: silent
      {Key::kTab, false, false, true, true, true, true, false, false},      // plain Tab passes
      {Key::kEscape, false, true, true, true, false, false, true, false},   // Alt+Esc
      {Key::kWindows, false, false, true, true, false, false, true, false}, // Windows key
      {Key::kWindows, false, false, true, false, true, true, false, false},
      {Key::kEscape, false, false, true, false, true, true, true, true},     // plain Esc: Esc flag
      {Key::kEscape, false, false, true, true, false, true, false, false},  // ... not the task flag
      {Key::kOther, true, true, true, true, true, true, false, false},
  };
  int row = 0;
  for (const Case& c : cases) {
    const KeyVerdict v = KeyDecision(c.key, c.ctrl, c.alt, c.press, c.task, c.esc, c.beep);
    EXPECT_EQ(v.swallow, c.swallow) << "row " << row;
    EXPECT_EQ(v.beep, c.beeps) << "row " << row;
    ++row;
  }
}

TEST_F(TamsorTest, HookMembers) {
  EXPECT_EQ(CTamsorLL::UnInstallHook(), 0);  // none installed: nothing changes
  EXPECT_FALSE(CTamsorLL::AreTaskKeysDisabled());
  EXPECT_EQ(CTamsorLL::InstallHook(), 1);
  const int32_t handle = Flags().hook;
  EXPECT_EQ(CTamsorLL::InstallHook(), 1);
  EXPECT_EQ(Flags().hook, handle);  // one hook
  EXPECT_TRUE(CTamsorLL::AreTaskKeysDisabled());
  EXPECT_EQ(CTamsorLL::UnInstallHook(), 0);
  EXPECT_FALSE(CTamsorLL::AreTaskKeysDisabled());
  // Clearing a flag still installs the hook, which then passes that group.
  EXPECT_EQ(CTamsorLL::DisableTaskKeys(0, 1), 1);
  EXPECT_TRUE(CTamsorLL::AreTaskKeysDisabled());
  EXPECT_EQ(Flags().taskKeys, 0);
  EXPECT_EQ(Flags().beep, 1);
  EXPECT_EQ(CTamsorLL::DisableEscapeKey(1, 0), 1);
  EXPECT_EQ(Flags().escape, 1);
  EXPECT_EQ(Flags().beep, 0);
  CTamsorLL a, b;
  EXPECT_EQ(&(a = b), &a);
}

TEST_F(TamsorTest, TaskManagerPolicyAndTaskbar) {
  const char* key = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
  EXPECT_EQ(CTamsorLL::DisableTaskMmanager(1, 7), 1);
  uint32_t value = 0;
  EXPECT_EQ(reg::GetDword(reg::HKEY_CURRENT_USER, key, "DisableTaskMgr", &value), reg::kOk);
  EXPECT_EQ(value, 1u);
  EXPECT_EQ(CTamsorLL::DisableTaskMmanager(0, 0), 1);
  EXPECT_EQ(reg::GetDword(reg::HKEY_CURRENT_USER, key, "DisableTaskMgr", &value), reg::kErrorFileNotFound);
  EXPECT_EQ(CTamsorLL::DisableTaskBar(1), 1);
  EXPECT_EQ(CTamsorLL::DisableTaskBar(0), 1);
}

// A second process sets the lock; this one sees it. When that process ends
// (the library unloads there) the task keys, the policy and the hook are
// cleared for everybody; the Esc flag keeps its value.
TEST_F(TamsorTest, LockIsSharedWithAnotherProcess) {
  int toParent[2], toChild[2];
  ASSERT_EQ(pipe(toParent), 0);
  ASSERT_EQ(pipe(toChild), 0);
  const std::string program = (velmora::test::BinDir() / "tamsor_lock_testpeer").string();
  const std::string root = Root().root().string();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(toChild[0], 0);
    dup2(toParent[1], 1);
    setenv("VELMORA_ROOT", root.c_str(), 1);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(toChild[0]);
  close(toParent[1]);
  char said[8] = {};
  ASSERT_EQ(read(toParent[0], said, 7), 7);
  EXPECT_STREQ(said, "locked\n");
  EXPECT_TRUE(CTamsorLL::AreTaskKeysDisabled());
  EXPECT_EQ(Flags().hook, child);
  EXPECT_EQ(Flags().taskKeys, 1);
  EXPECT_EQ(Flags().escape, 1);
  ASSERT_EQ(write(toChild[1], "\n", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(CTamsorLL::AreTaskKeysDisabled());
  EXPECT_EQ(Flags().taskKeys, 0);
  EXPECT_EQ(Flags().beep, 0);
  EXPECT_EQ(Flags().escape, 1);
  uint32_t value = 0;
  EXPECT_EQ(reg::GetDword(reg::HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System",
                          "DisableTaskMgr", &value),
            reg::kErrorFileNotFound);
  close(toParent[0]);
  close(toChild[1]);
}

// Keys typed into a window of this process, with the hook set by the flags.
class Receiver : public QLineEdit {
 public:
  int escapes = 0, tabs = 0, others = 0;

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Escape)
      ++escapes;
    else if (e->key() == Qt::Key_Tab)
      ++tabs;
    else if (e->key() == Qt::Key_A)
      ++others;
    QLineEdit::keyPressEvent(e);
  }
  bool focusNextPrevChild(bool) override { return false; }
};

TEST_F(TamsorTest, FilterSwallowsPerFlag) {
  int beeps = 0;
  SetBeepForTests([&] { ++beeps; });
  Receiver w;
  w.show();
  w.activateWindow();
  w.setFocus();
  EXPECT_TRUE(InstallAppFilter(QApplication::instance()));

  // No hook: everything passes.
  QTest::keyClick(&w, Qt::Key_Escape);
  QTest::keyClick(&w, Qt::Key_Tab, Qt::AltModifier);
  EXPECT_EQ(w.escapes, 1);
  EXPECT_EQ(w.tabs, 1);

  CTamsorLL::DisableTaskKeys(1, 1);
  QTest::keyClick(&w, Qt::Key_Tab, Qt::AltModifier);     // swallowed
  QTest::keyClick(&w, Qt::Key_Escape, Qt::ControlModifier);  // swallowed
  QTest::keyClick(&w, Qt::Key_Escape);                   // Esc flag clear: passes
  QTest::keyClick(&w, Qt::Key_A);
  EXPECT_EQ(w.tabs, 1);
  EXPECT_EQ(w.escapes, 2);
  EXPECT_EQ(w.others, 1);
  EXPECT_EQ(beeps, 2);  // two presses, releases silent

  // Held key: every repeated press beeps.
  QTest::keyPress(&w, Qt::Key_Tab, Qt::AltModifier);
  QTest::keyPress(&w, Qt::Key_Tab, Qt::AltModifier);
  QTest::keyRelease(&w, Qt::Key_Tab, Qt::AltModifier);
  EXPECT_EQ(beeps, 4);

  CTamsorLL::DisableEscapeKey(1, 0);
  QTest::keyClick(&w, Qt::Key_Escape);
  EXPECT_EQ(w.escapes, 2);
  EXPECT_EQ(beeps, 4);

  CTamsorLL::DisableTaskKeys(0, 0);
  QTest::keyClick(&w, Qt::Key_Tab, Qt::AltModifier);
  EXPECT_EQ(w.tabs, 2);

  CTamsorLL::UnInstallHook();  // the Esc flag stays but acts no more
  QTest::keyClick(&w, Qt::Key_Escape);
  EXPECT_EQ(w.escapes, 3);
  SetBeepForTests(nullptr);
}

}  // namespace
}  // namespace tamsor
