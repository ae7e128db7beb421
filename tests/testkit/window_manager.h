// A window manager on a test's own display, as a desktop of the exam
// computers may run one: started on $DISPLAY, ready when it has taken over
// the screen (its EWMH check window is up), ended when the object goes, which
// hands its windows back to the root; the lists it kept on the root go too.
#pragma once

#include <optional>
#include <string>

#include "platform/process/process.h"

namespace velmora::test {

class WindowManager {
 public:
  // Starts `program` ("openbox") on $DISPLAY and waits (the test bound)
  // until it manages the screen; running() says whether it does. With a
  // configuration file, the manager reads that one instead of the
  // installed configuration (openbox's --config-file).
  explicit WindowManager(const std::string& program, const std::string& configFile = "");
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  bool running() const { return process_.has_value(); }

 private:
  std::optional<platform::process::Process> process_;
};

}  // namespace velmora::test
