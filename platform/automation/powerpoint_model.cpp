/*
 * Joins a text frame's paragraphs with "\r" between them, and holds the process's one application
 * model, created on first use and reset in place.
 */
#include "platform/automation/powerpoint_model.h"

namespace platform::automation::powerpoint {

std::string TextFrameModel::Text() const {
  std::string out;
  for (size_t i = 0; i < paragraphs.size(); ++i) {
    if (i) out += "\r";
    for (const RunModel& r : paragraphs[i].runs) out += r.text;
  }
  return out;
}

PresentationAppModel& RunningPresentationApp() {
  static PresentationAppModel model;
  return model;
}

// Assigns into the same object, so references taken earlier stay valid.
void ResetRunningPresentationApp() { RunningPresentationApp() = PresentationAppModel(); }

}  // namespace platform::automation::powerpoint
