/*
 * Checks an identifier's text character by character and rebuilds it upper-case in braces, so
 * equal classes compare equal as strings.
 */
#include "platform/controlhost/clsid.h"

#include <cctype>

namespace platform::com {

std::optional<std::string> CanonicalGuid(std::string_view text) {
  // Braces come off only as a pair; one alone leaves 37 characters, which the next test refuses.
  if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
  if (text.size() != 36) return std::nullopt;
  std::string out = "{";
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return std::nullopt;
      out += c;
      continue;
    }
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  out += '}';
  return out;
}

}  // namespace platform::com
