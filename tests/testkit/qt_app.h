// The QApplication of a widget test program.
//
// A test file registers it once at namespace scope:
//   static const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);
// The application is made before the first test and deleted after the last
// (and, for kXvfb, on a display of its own Xvfb server that is stopped
// after the application is gone; kWideXorg likewise with Xorg). The Chinese
// fonts are installed.
#pragma once

#include <QApplication>

#include <gtest/gtest.h>

namespace velmora::test {

// kXvfb and kXvfbExam: an Xvfb display of the exam computers' screen,
// 1024 x 768 (kXvfbExam names the tests that look at windows as the
// programs place them on it).
// kWideXorg: Xorg's dummy driver with a 1366 x 768 screen whose output also
// offers 1024 x 768 through RandR, as a wide exam computer (run as root).
// kXvfbInputMethod: kXvfb with openbox and the desktop's input method
// (fcitx5 on a session bus of its own, platform/desktop/input_method.h),
// opened before the application, so that its windows take pinyin.
enum class QtScreen { kOffscreen, kXvfb, kXvfbExam, kWideXorg, kXvfbInputMethod };

bool UseQtApp(QtScreen screen);

// The application (null before the first test).
QApplication* QtApp();

// A case of a program whose application is on a screen of its own, run by
// the person of its parameter (false: this user, true: "nobody"): whether
// the case runs in this process. A root process runs a nobody case again in
// this program as "nobody" (setpriv, a home of its own, a display, window
// manager and input method of its own; the program's folders must let
// every user pass) and takes the run's failures as the case's (false);
// another user runs it only as that run (else skipped).
bool RunsHereAs(bool ordinaryUser);

// The names of those cases' parameters: "AsRoot" / "AsNobody".
inline std::string PersonName(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "AsNobody" : "AsRoot";
}

}  // namespace velmora::test
