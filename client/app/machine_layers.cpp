#include "client/app/machine_layers.h"

#include <cstdio>

#include "platform/desktop/display_mode.h"

namespace client {

bool RecordingDisplay::TestMode(int width, int height) { return !refuse && width > 0 && height > 0; }

bool RecordingDisplay::ApplyMode(int width, int height) {
  if (refuse) return false;
  applied_.emplace_back(width, height);
  width_ = width;
  height_ = height;
  return true;
}

bool ServerDisplay::ServerChangesModes() { return platform::desktop::CanChangeMode(); }

int ServerDisplay::Width() {
  if (!ServerChangesModes()) return RecordingDisplay::Width();
  return platform::desktop::CurrentScreenSize().value_or(platform::desktop::ScreenSize{}).width;
}

int ServerDisplay::Height() {
  if (!ServerChangesModes()) return RecordingDisplay::Height();
  return platform::desktop::CurrentScreenSize().value_or(platform::desktop::ScreenSize{}).height;
}

bool ServerDisplay::TestMode(int width, int height) {
  if (!ServerChangesModes()) return RecordingDisplay::TestMode(width, height);
  return platform::desktop::OffersMode({width, height});
}

bool ServerDisplay::ApplyMode(int width, int height) {
  if (!ServerChangesModes()) return RecordingDisplay::ApplyMode(width, height);
  return platform::desktop::SetMode({width, height});
}

void RecordingPower::Request(enum Request request) {
  std::lock_guard lock(mutex_);
  requests_.push_back(request);
  std::fprintf(stderr, "Velmora: %s requested (recorded, not carried out)\n",
               request == kReboot ? "restart" : "power-off");
}

std::vector<enum PowerControl::Request> RecordingPower::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

}  // namespace client
