// Path texts as the helper libraries join and split them, under the names
// the helpers call them by: the one GBK-aware set of platform/fs (see
// platform/fs/path_text.h for each contract).
#pragma once

#include "platform/fs/path_text.h"

namespace helpers {

using platform::fs::EndsWithSeparator;
using platform::fs::ForEachSeparator;
using platform::fs::IsSeparator;
using platform::fs::LastComponent;
using platform::fs::ParentFolder;
using platform::fs::WithoutSeparator;
using platform::fs::WithSeparator;

}  // namespace helpers
