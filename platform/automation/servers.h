// Automation servers by ProgID: CreateObject("Photoshop.Application").
//
// A process-wide table maps ProgIDs (compared without regard to case) to
// factories. The servers this layer simulates are in the table from the
// start; tests and later servers add or replace entries. createObject
// throws Error with kErrorClassNotRegistered for a ProgID nobody serves, or
// whatever the factory throws (a server that cannot start).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/object.h"

namespace platform::automation {

using ServerFactory = std::function<ObjectPtr()>;

// Creates the server's object for progId (never null: a factory that gives
// null counts as a server that failed to start, kErrorFail).
ObjectPtr createObject(std::string_view progId);

// Serves progId with factory from now on; an empty factory removes the
// entry. Returns the factory that served it before (empty when none), so a
// test can put it back.
ServerFactory registerServer(std::string_view progId, ServerFactory factory);

// The ProgIDs served now, in registration order.
std::vector<std::string> registeredServers();

}  // namespace platform::automation
