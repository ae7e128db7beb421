// Small GBK text helpers of the picture simulation: trimming by a set of
// single-byte blanks (optionally also the full-width blank A1 A1, walked
// character by character so a trail byte is never taken for a blank).
#pragma once

#include <string>
#include <string_view>

namespace pontrax {

// Spaces and tabs.
std::string_view TrimSpaceTab(std::string_view text);
// Spaces, tabs, CR and LF.
std::string_view TrimWhite(std::string_view text);
// Spaces, tabs and the full-width space.
std::string_view TrimSpaceTabFullWidth(std::string_view text);
// Replaces every occurrence of `what` (non-overlapping, left to right).
std::string ReplaceAll(std::string_view text, std::string_view what, std::string_view with);
// Copies at most max bytes, never ending inside a double-byte character.
std::string CutGbk(std::string_view text, size_t max);

}  // namespace pontrax
