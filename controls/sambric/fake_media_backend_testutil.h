// A media backend for the control's unit tests: it plays a file that
// exists and starts with "RIFF", fails any other, and ends when the test
// says so. The state is shared, so a test reads it after the dialog took
// the backend.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "controls/sambric/media_backend.h"

namespace sambric::test {

struct FakeMedia {
  std::string url;
  std::vector<std::string> calls;  // "url:<path>", "play", "stop", "close"
  int state = kPlayStateUndefined;
  int volume = 50;
  int duration = 3;  // seconds of every playable file
  int position = 0;

  void End() { state = kPlayStateStopped; }
  int Count(const std::string& call) const {
    int n = 0;
    for (const std::string& c : calls) n += c == call;
    return n;
  }
};

class FakeMediaBackend : public MediaBackend {
 public:
  explicit FakeMediaBackend(std::shared_ptr<FakeMedia> media) : media_(std::move(media)) {}
  void SetUrl(const std::string& nativePath) override {
    media_->url = nativePath;
    media_->calls.push_back("url:" + nativePath);
  }
  void Play() override {
    media_->calls.push_back("play");
    std::ifstream file(media_->url, std::ios::binary);
    char magic[4] = {};
    const bool playable = !media_->url.empty() && file.read(magic, 4) && std::string(magic, 4) == "RIFF";
    media_->position = 0;
    media_->state = playable ? kPlayStatePlaying : kPlayStateStopped;
  }
  void Stop() override {
    media_->calls.push_back("stop");
    if (media_->state != kPlayStateUndefined) media_->state = kPlayStateStopped;
  }
  void Close() override { media_->calls.push_back("close"); }
  int PlayState() override { return media_->state; }
  std::string CurrentPositionString() override {
    return media_->state == kPlayStatePlaying ? ClockText(media_->position) : "";
  }
  std::string DurationString() override {
    return media_->state == kPlayStatePlaying ? ClockText(media_->duration) : "";
  }
  int Volume() override { return media_->volume; }
  void SetVolume(int volume) override { media_->volume = volume; }

 private:
  std::shared_ptr<FakeMedia> media_;
};

// Installs fake backends for the dialogs made while it lives.
class FakeBackendScope {
 public:
  FakeBackendScope()
      : previous_(SetMediaBackendFactory([media = media_] { return std::make_unique<FakeMediaBackend>(media); })) {}
  ~FakeBackendScope() { SetMediaBackendFactory(std::move(previous_)); }
  FakeMedia& media() { return *media_; }

 private:
  std::shared_ptr<FakeMedia> media_ = std::make_shared<FakeMedia>();
  MediaBackendFactory previous_;
};

}  // namespace sambric::test
