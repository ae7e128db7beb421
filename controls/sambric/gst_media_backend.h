// GstMediaBackend: MediaBackend over a GStreamer playbin.
//
// No GLib main loop is needed: the pipeline's bus is read whenever the
// state is asked for (the dialog asks on every timer tick). The audio and
// video sinks are GStreamer's automatic ones; the setting
// VELMORA_MEDIA_SINK (an element description such as "fakesink sync=true")
// replaces both, for machines without sound or screen.
#pragma once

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

  // The text of the last error the pipeline reported ("" for none).
  const std::string& lastError() const { return last_error_; }

 private:
  void DrainBus();
  void ToNull();

  GstElement* playbin_ = nullptr;
  std::string url_;
  int state_ = kPlayStateUndefined;
  int volume_ = 100;
  std::string last_error_;
};

}  // namespace sambric
