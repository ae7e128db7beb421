/*
 * Scans path text from the start, stepping over double-byte characters whole, because a trail byte
 * can equal "\" and cannot be recognised from the end.
 */
#include "foundation/text/path_text.h"

#include "platform/text/text.h"

namespace foundation {
namespace {

// Calls f(position) for every single-byte character that is a separator.
template <typename F>
void ForEachSeparator(std::string_view text, F f) {
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // A lead byte with nothing after it counts as a single byte, so the scan stays within the
    // text.
    if (platform::text::IsLeadByte(c) && i + 1 < text.size()) {
      i += 2;
      continue;
    }
    if (c == '\\' || c == '/') f(i, c);
    ++i;
  }
}

}  // namespace

bool EndsWithBackslash(std::string_view text) {
  bool ends = false;
  // Each separator overwrites the answer, so the last one decides.
  ForEachSeparator(text, [&](size_t i, unsigned char c) { ends = (i + 1 == text.size() && c == '\\'); });
  return ends;
}

void AppendBackslash(std::string& text) {
  if (!text.empty() && !EndsWithBackslash(text)) text += '\\';
}

size_t LastSeparator(std::string_view text) {
  size_t last = std::string_view::npos;
  ForEachSeparator(text, [&](size_t i, unsigned char) { last = i; });
  return last;
}

}  // namespace foundation
