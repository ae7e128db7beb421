// The X11 backend of the window layer (internal to platform/windows).
// Each call opens its own connection to the display, so the backend keeps
// no state and survives the display going away.
#pragma once

#include <string>

#include "platform/windows/windows.h"

namespace platform::windows {

class X11Backend : public Backend {
 public:
  // displayName "" means $DISPLAY.
  explicit X11Backend(std::string displayName = "") : display_(std::move(displayName)) {}
  // True when the display can be opened.
  bool Available() const;

  std::vector<WindowInfo> List() override;
  bool Show(WindowId id, int command) override;
  bool Move(WindowId id, int x, int y, int width, int height) override;
  bool Close(WindowId id) override;
  std::vector<WindowId> Children(WindowId parent) override;
  std::optional<WindowInfo> Describe(WindowId id) override;
  std::string RequestText(WindowId id, size_t max) override;

 private:
  std::string display_;
};

// The backend on $DISPLAY.
bool X11Available();
Backend& X11();

}  // namespace platform::windows
