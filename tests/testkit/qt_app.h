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

// kXvfb: a 640 x 480 display for screenshots of single windows; kXvfbExam:
// 1024 x 768, the exam computers' screen, for windows as the programs place
// them.
enum class QtScreen { kOffscreen, kXvfb, kXvfbExam };

bool UseQtApp(QtScreen screen);

// The application (null before the first test).
QApplication* QtApp();

}  // namespace velmora::test
