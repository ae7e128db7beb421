// Path texts of the simulated FTP server. Local paths use "/" separators
// ("C:/work/sub/f.txt"); they are the texts written into the action log and
// handed to the file layer.
#pragma once

#include <optional>
#include <string>

namespace velmora::servers {

// Longest local path the server builds.
constexpr size_t kFtpMaxPath = 260;

// Normalises in place: "\" to "/", doubled "/" and "/./" removed, ".."
// resolved without ever climbing above the start of the text or a drive root
// ("C:/"), a trailing "/" removed (except from "/" and "C:/"); "." and ".."
// alone become "/". False (text unchanged) for an empty text. Double-byte
// characters are kept whole (a trail byte 0x5C is not a separator).
bool NormalizePath(std::string& text);

// Joins the home folder, the current folder ("/..." below the home folder)
// and a client's argument. The argument is normalised on its own first, so
// it never leaves the home folder. nullopt when the result would be longer
// than kFtpMaxPath.
std::optional<std::string> BuildPath(const std::string& home, const std::string& current,
                                     const std::string& argument);

// BuildPath for a file call: also nullopt when the path really leads outside
// the home folder through a link below it (root_confinement.h).
std::optional<std::string> BuildHomePath(const std::string& home, const std::string& current,
                                         const std::string& argument);

}  // namespace velmora::servers
