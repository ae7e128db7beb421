// What the fuzz targets share: a system root for the whole run, files
// written into it, and inputs that carry several files.
//
// The root (drives, known folders, an empty registry) is made on first use
// in the temporary folder and removed when the process ends, or is the
// folder VELMORA_FUZZ_ROOT names (kept for a whole campaign). The driver
// calls BeginInput before every input and EndInput after it, which empty
// the drives the inputs used: each input meets the same files as in a fresh
// process, and clearing what it left is part of its own run, not of the
// next one's (so the next one's paths do not depend on it). Message boxes
// get their default answer and are not kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::fuzz {

// The separator of the files in one input (seeds are joined with it).
inline constexpr std::string_view kPartSeparator = "\n@@part@@\n";

const std::filesystem::path& Root();
// The native folder of a drive ("drive_d" for 'D'), made on first use.
std::filesystem::path Drive(char letter);
// Empties the drives that Drive() handed out (the system layout stays) and
// answers message boxes without keeping them.
void BeginInput();
// Empties those drives again, after an input.
void EndInput();
// Replaces a native file with the bytes, creating its folder.
void WriteFile(const std::filesystem::path& path, std::string_view bytes);
// Removes a native file or folder tree, read-only or not.
void RemoveFile(const std::filesystem::path& path);

// The input as text.
inline std::string_view AsText(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}
// The text's lines, cut at "\n" (a trailing one gives a last empty line),
// the first `most` of them.
inline std::vector<std::string> Lines(std::string_view text, size_t most) {
  std::vector<std::string> lines;
  for (size_t start = 0; start <= text.size() && lines.size() < most;) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}
// The input cut at each separator into exactly count parts: the last part
// keeps the rest, missing parts are empty.
std::vector<std::string_view> SplitParts(const uint8_t* data, size_t size, size_t count);
// Parts joined with the separator (for seed writers).
std::string JoinParts(const std::vector<std::string>& parts);

}  // namespace velmora::fuzz
