// The ".reg" export text, as regedit writes it in its ANSI form:
//
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\Software\Example]
//   @="default"
//   "Name"="C:\\path with \"quotes\""
//   "Count"=dword:0000000a
//   "Blob"=hex:01,02,03
//   "Path"=hex(2):25,54,45,4d,50,25,00
//   "List"=hex(7):61,00,62,00,00
//
// Lines end in CR LF, each key is followed by a blank line, long hex lists
// wrap after column 76 with "\" and continue indented by two blanks. Texts
// are GBK bytes; escaping is GBK-aware (a trail byte 0x5C is not a "\").
// A value that the quoted form cannot carry exactly (a REG_SZ with a line
// break, an inner NUL or no final NUL, a REG_DWORD that is not 4 bytes) is
// written as hex(n): so nothing is lost.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/registry/key_tree.h"

namespace platform::registry {

// The header line and blank line, then key (named by its full path text) and
// everything below it; volatile subkeys only when includeVolatile.
std::string FormatRegText(const RegKey& key, std::string_view fullPath, bool includeVolatile);

// Reads the text of one root's file: the tree below the root named rootName
// ("HKEY_CURRENT_USER"). nullopt when the text is malformed (no REGEDIT4
// header, a key outside the root, a line that is not a key, a value or a
// comment, bad hex or dword data, deletion entries); *error then says where.
std::optional<RegKey> ParseRegText(std::string_view text, std::string_view rootName, std::string* error);

}  // namespace platform::registry
