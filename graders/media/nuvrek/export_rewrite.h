// The repair of Authorware's exported piece text before it is read as XML:
// every occurrence of the marker is cut out with the four characters before
// it and the plain text after it (up to the next line feed or markup
// character), and the character data section the cut leaves open is closed
// again with "]]>". Byte-wise text work; every byte not named here is kept.
#pragma once

#include <string>
#include <string_view>

namespace nuvrek {

// The marker Authorware's export leaves inside character data.
inline constexpr std::string_view kExportMarker = "pebbleisagreatcat";

// Appends the rewritten text to output.
void RewriteExportedXml(std::string_view text, std::string_view marker, std::string& output);

// Removes from the front of tail what follows a marker occurrence.
void StripMarkerLead(std::string& tail, std::string_view marker);

}  // namespace nuvrek
