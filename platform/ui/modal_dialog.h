// The look of a modal job's window, for hosts that draw one.
//
// A dialog template as data: caption, template font and client size, and
// the places of the text line, the progress bar and a fixed notice, all in
// dialog units; the text line's own font; where the window goes on the
// screen; the timer whose first tick runs the job; and two filters that
// keep the window up while the job runs. Texts are GBK. Hosts without a
// window ignore all of it and run the job as RunModal(caption, job) does.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform::ui {

// A rectangle: dialog units in a template, pixels on a screen.
struct DialogRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const DialogRect&) const = default;
};

// A LOGFONT-style font: cell height and average character width in pixels
// (width 0: the face's own), weight 0..1000.
struct LogicalFontSpec {
  std::string face;
  int height = 0, width = 0, weight = 0;
};

// Virtual-key codes and the system command the filters are asked about.
enum : int { VK_RETURN = 0x0D, VK_ESCAPE = 0x1B };
enum : uint32_t { SC_CLOSE = 0xF060 };

struct ModalDialog {
  std::string caption;
  std::string fontFace = "System";  // the template font: it sets the dialog units
  int fontPoints = 10;
  int width = 0, height = 0;        // client size in dialog units
  DialogRect line;                  // the read-only text line (centred)
  DialogRect bar;                   // the progress bar
  std::string notice;               // a fixed text; empty for none
  DialogRect noticePlace;
  uint32_t noticeColour = 0;        // COLORREF (0x00BBGGRR), on the dialog's own background
  // Given to the text line just before the job runs.
  std::optional<LogicalFontSpec> lineFont;
  // The window's outer rectangle in pixels on a screen of the given size,
  // applied once it is up; empty: centred in its template size.
  std::function<DialogRect(int screenWidth, int screenHeight)> placement;
  // The job runs in the first tick of a timer of this period (0: as soon
  // as the window is up). Later ticks, also those that come while the job
  // lets the window repaint, call tick.
  uint32_t timerMs = 0;
  std::function<void()> tick;
  // Close requests (as the system command SC_CLOSE: the close box, Alt+F4)
  // and key presses (virtual-key codes) the window drops; empty: none.
  std::function<bool(uint32_t command)> ignoresSystemCommand;
  std::function<bool(int virtualKey)> swallowsKey;
};

}  // namespace platform::ui
