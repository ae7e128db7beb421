// What the main dialog changes on the machine itself: the display mode of
// the exam screen, changed through the X server where it offers RandR and
// only recorded where it does not, and the restart or power-off ordered by
// the exam server, which are only recorded: nothing here switches the
// computer off.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace client {

class DisplayModes {
 public:
  virtual ~DisplayModes() = default;
  virtual int Width() = 0;
  virtual int Height() = 0;
  // ChangeDisplaySettings with CDS_TEST, then without saving.
  virtual bool TestMode(int width, int height) = 0;
  virtual bool ApplyMode(int width, int height) = 0;
  // WM_WININICHANGE (0, 0) to every top-level window.
  virtual void BroadcastSettingsChanged() = 0;
};

// Starts from a size (the screen's, or a test's) and takes every change as
// if the display had made it.
class RecordingDisplay : public DisplayModes {
 public:
  RecordingDisplay(int width, int height) : width_(width), height_(height) {}
  int Width() override { return width_; }
  int Height() override { return height_; }
  bool TestMode(int width, int height) override;
  bool ApplyMode(int width, int height) override;
  void BroadcastSettingsChanged() override { ++broadcasts_; }
  void SetSize(int width, int height) { width_ = width, height_ = height; }
  const std::vector<std::pair<int, int>>& applied() const { return applied_; }
  int broadcasts() const { return broadcasts_; }
  bool refuse = false;  // tests: the display refuses every mode

 private:
  int width_, height_;
  std::vector<std::pair<int, int>> applied_;
  int broadcasts_ = 0;
};

// The X server's display modes (platform/desktop/display_mode.h) where it
// can change them; elsewhere the recording above. A mode applied is taken
// once the application's screen has the new size too (or a few seconds have
// passed), so the next window is placed on the new screen.
class ServerDisplay : public RecordingDisplay {
 public:
  using RecordingDisplay::RecordingDisplay;
  int Width() override;
  int Height() override;
  bool TestMode(int width, int height) override;
  bool ApplyMode(int width, int height) override;
  // Whether the modes are the X server's (asked anew each time).
  static bool ServerChangesModes();
};

class PowerControl {
 public:
  enum Request { kReboot, kPowerOff };
  virtual ~PowerControl() = default;
  virtual void Request(Request request) = 0;
};

// Records the request and says so on standard error.
class RecordingPower : public PowerControl {
 public:
  void Request(enum Request request) override;
  std::vector<enum Request> requests() const;

 private:
  mutable std::mutex mutex_;
  std::vector<enum Request> requests_;
};

}  // namespace client
