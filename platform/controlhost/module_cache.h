// The control modules a process has loaded. A module stays loaded until the
// process ends: its widgets and class objects may be alive anywhere.
#pragma once

#include <string>
#include <string_view>

#include "platform/module/module.h"

namespace platform::com {

// The loaded module of that name (see ModuleNameOfFile), or nullptr with
// the reason in *error.
module::Library* LoadControlModule(std::string_view moduleName, std::string* error);

}  // namespace platform::com
