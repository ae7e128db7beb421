// Class identifier texts.
//
// A class identifier is written "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with
// hexadecimal digits. Callers may spell the digits in either case and leave
// the braces off; the canonical form has braces and upper-case digits, the
// spelling under which the registry store keeps classes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::com {

// The canonical text of a class identifier; nullopt when text is none.
std::optional<std::string> CanonicalGuid(std::string_view text);

}  // namespace platform::com
