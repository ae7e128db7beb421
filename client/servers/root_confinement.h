// Keeps a server's files inside its root folder (the web root, an FTP
// user's home) when links lie below it: a path counts by where it really
// leads, not by its text.
//
// The real path of a text is its native path with the longest part that
// exists (each component looked at without following it) resolved by the
// system (every link in it followed) and the rest appended as written.
// A dangling link in that part has no real path: a file written through it
// could land anywhere. A link replaced between this check and the file call
// is not caught.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace velmora::servers {

// nullopt for a text that maps to no native path or ends in a dangling link.
std::optional<std::filesystem::path> RealPath(std::string_view text);

// True when the text's real path is realRoot (itself a real path) or below it.
bool ResolvesInside(const std::filesystem::path& realRoot, std::string_view text);

}  // namespace velmora::servers
