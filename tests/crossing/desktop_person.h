// A person at the X display of a test (DISPLAY, an Xvfb of qt_app.h) who
// works in other programs' windows: finds them as the server lists them,
// clicks into them and types, through xdotool (XTest), and reads what the
// screen shows (framebuffer.h) with Tesseract.
//
// Texts given and returned are UTF-8. Typing a character the keyboard map
// lacks binds it to a spare key first and waits for nothing else: the
// binding reaches every client before the key events that follow it.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tesseract {
class TessBaseAPI;
}

namespace crossing {

struct ShownWindow {
  unsigned long id = 0;
  std::string title;  // UTF-8
  pid_t pid = 0;      // 0 when the window does not say
  QRect geometry;     // on the screen
};

// The viewable top-level windows whose title holds part (UTF-8; "" for
// any), in the server's order, with their geometry.
std::vector<ShownWindow> WindowsTitled(const std::string& part);
// The first such window of the process pid (any process for 0), when one
// is viewable now.
std::optional<ShownWindow> WindowOf(pid_t pid, const std::string& part);
// Waits (the test bound) until WindowOf(pid, part) finds one.
std::optional<ShownWindow> AwaitWindow(pid_t pid, const std::string& part);

// Moves the pointer to the point and clicks once (twice for a double click).
bool ClickOn(const QPoint& point, bool twice = false);
// Gives the window the keyboard focus (there is no window manager).
bool Focus(const ShownWindow& window);
// Types the text into the focused window, any characters.
bool TypeText(const std::string& utf8);
// xdotool's key names ("ctrl+s", "Return").
bool Keys(const std::string& combo);

// The text Tesseract reads in a part of the screen, limited to the
// characters allowed ("" for any; one line).
std::string ReadScreen(const QRect& area, const std::string& allowed);

// Tesseract set up once for the languages named ("eng", "chi_sim+eng"),
// which takes seconds, for reading the screen again and again.
class ScreenReader {
 public:
  explicit ScreenReader(const std::string& languages);
  ~ScreenReader();
  ScreenReader(const ScreenReader&) = delete;
  ScreenReader& operator=(const ScreenReader&) = delete;
  bool ok() const { return api_ != nullptr; }
  // The text of a part of the screen laid out in lines (a menu, a list): a
  // line of the text for each line shown; "" when it is not ok().
  std::string Lines(const QRect& area);

 private:
  std::unique_ptr<tesseract::TessBaseAPI> api_;
};

}  // namespace crossing
