// Screenshots of windows and controls compared with golden PNGs.
//
// Grab reads the pixels back from the X server (the program runs on its
// own Xvfb display, see qt_app.h). MatchesGolden compares with the PNG kept
// beside the test: at most `share` of the pixels may differ by more than
// `levels` in a channel; a mismatch leaves the shot next to the test
// program as <name>.actual.png. With VELMORA_UPDATE_GOLDEN=1 the golden
// image is (re)written instead — look at it before committing it.
#pragma once

#include <QImage>

#include <gtest/gtest.h>

#include <string>

#include "tests/testkit/xvfb.h"

class QWidget;

namespace velmora::test {

// Shows the widget as a top-level window at (x, y), lets it paint and
// reads its pixels from the screen.
QImage Grab(QWidget* window, int x = 10, int y = 10);

// The window (with its frame) is no larger than the screen it is made for.
::testing::AssertionResult FitsScreen(const QWidget* window);

// goldenPath: relative to the source folder.
::testing::AssertionResult MatchesGolden(const QImage& shot, const std::string& goldenPath,
                                         double share = 0.03, int levels = 8);

}  // namespace velmora::test
