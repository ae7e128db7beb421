// Closing windows by title through the platform window layer (fake desktop).
#include <gtest/gtest.h>

#include "base/tirrel/qbx_windows_ctrl.h"
#include "platform/windows/windows.h"
#include "tests/testkit/fake_desktop.h"

namespace win = platform::windows;

namespace {

using CloseWindows = velmora::test::FakeDesktopTest;

TEST_F(CloseWindows, ClosesWindowsWhoseTitleContainsTheText) {
  // Only this title holds "Word" with a capital W, so one of the three windows must close.
  win::WindowId word = win::Fake().Add("a.doc - Microsoft Word", "OpusApp", 10);
  win::Fake().Add("Microsoft word help", "Help", 11);
  win::Fake().Add("记事本", "Notepad", 12);
  CQbxWindowsCtrl::CloseApplicationWindow("Word");
  auto left = win::List();
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].title, "Microsoft word help");  // letter case counts
  auto calls = win::Fake().calls();
  // The three calls all belong to the one match: restore, maximise, close, in that order. The
  // other windows must not be touched.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].id, word);
  EXPECT_EQ(calls[0].arg, win::SW_RESTORE);
  EXPECT_EQ(calls[1].arg, win::SW_SHOWMAXIMIZED);
  EXPECT_EQ(calls[2].what, "close");
}

TEST_F(CloseWindows, AnEmptyTextClosesEveryWindowThatAccepts) {
  win::Fake().Add("一", "", 1);
  // This window is asked to close like the others but refuses, so it alone remains.
  win::WindowId stubborn = win::Fake().Add("二", "", 2, /*acceptsClose=*/false);
  win::Fake().Add("三", "", 3);
  CQbxWindowsCtrl::CloseApplicationWindow("");
  auto left = win::List();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].id, stubborn);
  // Unlike the empty text, a null text matches no window.
  CQbxWindowsCtrl::CloseApplicationWindow(nullptr);  // nothing to match
  EXPECT_EQ(win::List().size(), 1u);
  // Window 0 ends the enumeration with 0; a real window whose title does not match returns 1 so
  // that the walk goes on.
  EXPECT_EQ(CQbxWindowsCtrl::EnumWindowsProc(0, "x"), 0);
  EXPECT_EQ(CQbxWindowsCtrl::EnumWindowsProc(stubborn, "none"), 1);
}

}  // namespace
