// MediaBackend: what the player dialog needs of a media player, in the
// terms of the player it stands for (URL, play, stop, close, playState,
// position and duration texts, volume 0 to 100).
//
// The dialog makes its backend through the process's factory: the
// GStreamer one unless a test installed another.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace sambric {

// playState values the dialog tests.
enum PlayState : int {
  kPlayStateUndefined = 0,
  kPlayStateStopped = 1,
  kPlayStatePlaying = 3,
  kPlayStateTransitioning = 9,
};

class MediaBackend {
 public:
  virtual ~MediaBackend() = default;
  // The file to play (a native path); "" unloads.
  virtual void SetUrl(const std::string& nativePath) = 0;
  virtual void Play() = 0;
  virtual void Stop() = 0;
  virtual void Close() = 0;
  // Stopped once a play has ended (at the end of the media, by Stop or
  // by an error); stays stopped after Close.
  virtual int PlayState() = 0;
  // "mm:ss"; "" when nothing plays or the length is unknown.
  virtual std::string CurrentPositionString() = 0;
  virtual std::string DurationString() = 0;
  virtual int Volume() = 0;
  virtual void SetVolume(int volume) = 0;
  // Where pictures of a clip go: the native window that windowOf gives,
  // asked on the UI thread when a play starts. Backends without pictures
  // ignore it.
  virtual void SetVideoWindow(std::function<uintptr_t()> windowOf) { static_cast<void>(windowOf); }
};

using MediaBackendFactory = std::function<std::unique_ptr<MediaBackend>()>;

// Installs the factory for new dialogs (an empty one restores GStreamer);
// returns the previous one.
MediaBackendFactory SetMediaBackendFactory(MediaBackendFactory factory);
std::unique_ptr<MediaBackend> MakeMediaBackend();

// Seconds as "mm:ss" (whole seconds; minutes go past 59).
std::string ClockText(double seconds);

}  // namespace sambric
