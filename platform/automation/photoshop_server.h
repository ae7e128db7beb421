// The simulated image editor as an automation server: the objects of
// "Photoshop.Application" (application, documents, document, layers, layer,
// text item, colours, preferences) over the running editor's model, and
// "Photoshop.JPEGSaveOptions". The server table (servers.h) serves both from
// the start.
//
// Members raise Error where the editor would: an index out of range, the
// text item of a layer that is no text layer, a file it cannot open, and
// every member listed in the model's failingMembers. createObject fails
// while the model says the editor is not installed.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/automation/object.h"

namespace platform::automation::photoshop {

inline constexpr char kApplicationProgId[] = "Photoshop.Application";
inline constexpr char kJpegSaveOptionsProgId[] = "Photoshop.JPEGSaveOptions";

// The (ProgID, factory) pairs of this server.
std::vector<std::pair<std::string, std::function<ObjectPtr()>>> BuiltInServers();

}  // namespace platform::automation::photoshop
