// A person's input for tests whose windows are on their own Xvfb display
// (qt_app.h, kXvfb): xdotool sends real pointer and key events through the
// X server (XTest), so they reach the window the way a person's do — the
// server picks the window under the pointer or with the focus, and the
// toolkit dispatches them. This process's Qt events are processed while
// xdotool runs and while a test waits for what the events caused.
#pragma once

#include <QPoint>

#include <functional>
#include <string>
#include <vector>

namespace velmora::test {

// Runs xdotool with the arguments on $DISPLAY; its standard output in
// *output. True when it ended with 0.
bool Xdo(const std::vector<std::string>& args, std::string* output = nullptr);

// A left click at a point of the screen.
bool ClickAt(const QPoint& global);
// A key combination in xdotool's words ("alt+space", "Return").
bool PressKeys(const std::string& combo);

// Processes Qt events until ready() holds; false after the test bound.
bool PumpUntil(const std::function<bool()>& ready);

// With $VELMORA_SHOT_DIR set, the whole screen (framebuffer.h) is saved
// there as <name>.png, for a person to look at; nothing otherwise.
void SaveScreen(const std::string& name);

}  // namespace velmora::test
