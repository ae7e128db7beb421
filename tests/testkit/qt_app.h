// The QApplication of a widget test program.
//
// A test file registers it once at namespace scope:
//   static const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);
// The application is made before the first test and deleted after the last
// (and, for kXvfb, on a display of its own Xvfb server that is stopped
// after the application is gone). The Chinese fonts are installed.
#pragma once

#include <QApplication>

namespace velmora::test {

// kXvfb and kXvfbExam: an Xvfb display of the exam computers' screen,
// 1024 x 768 (kXvfbExam names the tests that look at windows as the
// programs place them on it).
enum class QtScreen { kOffscreen, kXvfb, kXvfbExam };

bool UseQtApp(QtScreen screen);

// The application (null before the first test).
QApplication* QtApp();

}  // namespace velmora::test
