#include "client/app/machine_layers.h"

#include <cstdio>

namespace client {

bool RecordingDisplay::TestMode(int width, int height) { return !refuse && width > 0 && height > 0; }

bool RecordingDisplay::ApplyMode(int width, int height) {
  if (refuse) return false;
  applied_.emplace_back(width, height);
  width_ = width;
  height_ = height;
  return true;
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
