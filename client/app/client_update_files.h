// The files of the client update: the client's own version in CurrVer.dll
// (decimal text in the 4 bytes at offset 100 of a file of at least 200
// bytes), the comparison with the site's patch version, and the SHA-256
// check of the updater that an update pack brought. The install itself is
// update_install.h.
#pragma once

#include <string>
#include <string_view>

namespace client {

inline constexpr const char* kCurrentVersionFile = "CurrVer.dll";
inline constexpr const char* kUpdaterProgram = "HLUPDATE.EXE";
// The program folder's sub-folder an update pack is unpacked into (and,
// with ".OLD" added, the one that keeps the replaced files until the update
// is recorded).
inline constexpr const char* kUpdateStagingFolder = "HLPSTAGE";

// The 4 bytes at offset 100, trimmed and upper-cased; empty when the file
// is missing or shorter than 200 bytes. programFolder ends in "\".
std::string ReadCurrentVersion(const std::string& programFolder);
// Writes the text at offset 100. A missing or short file is made 200 bytes
// long (zero-filled), so that the next read sees the version; the rewrite
// is atomic. False when the file cannot be written.
bool WriteCurrentVersion(const std::string& programFolder, std::string_view version);
// The installation's marker files (CurrVer.dll, Quessel.dll) carry a short
// text at offset 100 of a file of at least 200 bytes. The text of length
// bytes there, up to a zero byte and trimmed; empty when the file is
// missing or shorter than 200 bytes.
std::string ReadMarkerField(const std::string& path, size_t length);
// Writes the text at offset 100; a missing or short file is made 200 bytes
// long (zero-filled) so that the next read sees it; the rewrite is atomic.
bool WriteMarkerField(const std::string& path, std::string_view text);
// Whether the site's version is newer (decimal values; unreadable counts 0).
bool IsNewerVersion(std::string_view current, std::string_view site);
// Whether the file's SHA-256 equals the expected hex digest (either case);
// false for an empty digest or an unreadable file.
bool DigestMatches(const std::string& path, std::string_view expectedHex);

}  // namespace client
