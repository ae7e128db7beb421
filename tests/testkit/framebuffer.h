// The screen of a test's Xvfb display as the server holds it.
//
// Xvfb keeps its screen in an XWD file when started with -fbdir
// (XvfbServer does); that file is the truth of what a person would see.
// Reading the root window back (XGetImage, QScreen::grabWindow(0)) is not:
// on Xvfb it can return black for a dialog that the screen does show (seen
// with a top-level window hidden while a dialog opens over a window that
// does not cover the whole screen).
#pragma once

#include <QImage>

#include <string>

namespace velmora::test {

// The variable that names the framebuffer file of the display in DISPLAY
// (set by qt_app.h for its Xvfb display).
inline constexpr const char kFramebufferVariable[] = "VELMORA_XVFB_FRAMEBUFFER";

// A 32-bit ZPixmap XWD file (Xvfb's screen at depth 24) as an RGB32 image;
// a null image for anything else or a file shorter than its header says.
QImage ReadXwdFramebuffer(const std::string& path);

// The whole screen of DISPLAY: the framebuffer when the variable names one,
// else what the server reads back from the root window.
QImage ScreenPicture();

}  // namespace velmora::test
