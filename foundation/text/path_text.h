// Path texts as the system writes them: GBK, "\" as the separator, under
// the names the foundation and its callers use. The scanning is the one
// GBK-aware set of platform/fs (a trail byte 0x5C is never a separator).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/fs/path_text.h"

namespace foundation {

// Position of the last single-byte "\" or "/" in text, npos when none.
using platform::fs::LastSeparator;

// True when the last character of text is a single-byte "\" (a final "/"
// does not count).
inline bool EndsWithBackslash(std::string_view text) {
  return platform::fs::EndsWithSeparator(text) && text.back() == '\\';
}

// Appends "\" unless text is empty or already ends with one.
inline void AppendBackslash(std::string& text) {
  if (!text.empty() && !EndsWithBackslash(text)) text += '\\';
}

}  // namespace foundation
