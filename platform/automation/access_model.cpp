/*
 * Keeps one application state per process, built on first use; a reset assigns over it, so
 * references handed out earlier stay valid.
 */
#include "platform/automation/access_model.h"

namespace platform::automation::access {

const PropertyModel* FindProperty(const PropertyList& list, const std::string& name) {
  for (const PropertyModel& p : list)
    if (p.name == name) return &p;
  return nullptr;
}

AccessAppModel& RunningAccessApp() {
  static AccessAppModel app;
  return app;
}

void ResetRunningAccessApp() { RunningAccessApp() = AccessAppModel(); }

}  // namespace platform::automation::access
