// The special folders as the shell records them; the reader is the
// platform's (platform/registry/shell_folders.h).
#pragma once

#include "platform/registry/shell_folders.h"

namespace hestlor {

using platform::registry::ExpandEnvironmentText;
using platform::registry::kShellFoldersKey;
using platform::registry::ReadShellFolder;

}  // namespace hestlor
