/*
 * Recognises scope words by comparing their first seven characters without regard to case.
 */
#include "foundation/rules/scope_walk.h"

#include "platform/text/text.h"

namespace foundation {

bool IsScopeWord(std::string_view text) {
  return text.size() >= 7 && platform::text::EqualsNoCase(text.substr(0, 7), "RANGE::");
}

}  // namespace foundation
