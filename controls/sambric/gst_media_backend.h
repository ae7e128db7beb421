// GstMediaBackend: MediaBackend over a GStreamer playbin.
//
// No GLib main loop is needed: the pipeline's bus is read whenever the
// state is asked for (the dialog asks on every timer tick). The audio and
// video sinks are GStreamer's automatic ones; the setting
// VELMORA_MEDIA_SINK (an element description such as "fakesink sync=true")
// replaces both, for machines without sound or screen, and
// VELMORA_MEDIA_VIDEO_SINK the video sink alone. A sink that draws into a
// window ("video overlay") draws into the video window the dialog gives.
// After Play the state is "transitioning" until the pipeline has reached
// playing, and "stopped" when it fails on the way.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "controls/sambric/media_backend.h"

typedef struct _GstElement GstElement;

namespace sambric {

class GstMediaBackend : public MediaBackend {
 public:
  GstMediaBackend();
  ~GstMediaBackend() override;
  GstMediaBackend(const GstMediaBackend&) = delete;
  GstMediaBackend& operator=(const GstMediaBackend&) = delete;

  void SetUrl(const std::string& nativePath) override;
  void Play() override;
  void Stop() override;
  void Close() override;
  int PlayState() override;
  std::string CurrentPositionString() override;
  std::string DurationString() override;
  int Volume() override;
  void SetVolume(int volume) override;
  void SetVideoWindow(std::function<uintptr_t()> windowOf) override { window_of_ = std::move(windowOf); }

  // The text of the last error the pipeline reported ("" for none).
  const std::string& lastError() const { return last_error_; }

 private:
  void DrainBus();
  void ToNull();
  // Playing or on the way there.
  bool Active() const;
  // Called on GStreamer's streaming threads.
  static int OnSyncMessage(void* bus, void* message, void* self);

  GstElement* playbin_ = nullptr;
  std::string url_;
  int state_ = kPlayStateUndefined;
  int volume_ = 100;
  std::string last_error_;
  std::function<uintptr_t()> window_of_;
  std::atomic<uintptr_t> window_{0};
};

}  // namespace sambric
