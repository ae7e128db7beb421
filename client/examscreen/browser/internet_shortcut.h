// Internet shortcut files (".url"): INI text with the section
// "InternetShortcut" and the key "URL". WriteProfileString is the
// WritePrivateProfileString of the shell: it sets one key of one section
// and keeps the rest of the file; the file is created when missing and
// always replaced whole (temporary file and rename), with "\r\n" lines.
#pragma once

#include <string>
#include <string_view>

namespace velmora::examscreen {

// The INI text with key set to value in section (names compared without
// regard to case; a missing section is added at the end).
std::string SetProfileString(std::string_view ini, std::string_view section, std::string_view key,
                             std::string_view value);
// False when the file exists but cannot be read, or cannot be written.
bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value);

}  // namespace velmora::examscreen
