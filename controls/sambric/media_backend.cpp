/*
 * Chooses the player behind new dialogs through one process-wide factory, and turns seconds into
 * clock text.
 */
#include "controls/sambric/media_backend.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "controls/sambric/gst_media_backend.h"

namespace sambric {
namespace {

MediaBackendFactory& Factory() {
  static MediaBackendFactory factory;
  return factory;
}

}  // namespace

MediaBackendFactory SetMediaBackendFactory(MediaBackendFactory factory) {
  return std::exchange(Factory(), std::move(factory));
}

std::unique_ptr<MediaBackend> MakeMediaBackend() {
  if (Factory()) return Factory()();
  return std::make_unique<GstMediaBackend>();
}

// Zero, negative and NaN all fail the comparison and give "00:00"; 75.9 is floored to 75 and
// prints as "01:15".
std::string ClockText(double seconds) {
  const long whole = seconds > 0 ? static_cast<long>(std::floor(seconds)) : 0;
  char text[32];
  std::snprintf(text, sizeof text, "%02ld:%02ld", whole / 60, whole % 60);
  return text;
}

}  // namespace sambric
