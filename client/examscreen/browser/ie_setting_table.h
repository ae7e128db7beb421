// CIESettingTable: the browser settings a settings line may name. Four
// groups, each a key under HKEY_CURRENT_USER (the browser's main options and
// the Internet, local intranet and trusted zones), and 28 settings, each a
// registry value that is a text (REG_SZ) or a number (REG_DWORD). Any
// setting may stand in any group; it is written under that group's key.
// Group and setting names are compared without regard to case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/registry/registry.h"

namespace velmora::examscreen {

class CIESettingTable {
 public:
  // Results of WriteValue and ReadValue.
  enum : int { kKeyNotOpened = 0, kNotWritten = 1, kNotRead = 2, kDone = 7 };

  CIESettingTable() = default;
  virtual ~CIESettingTable() = default;

  bool FindGroupKey(std::string_view group, std::string* key) const;
  bool FindSetting(std::string_view setting, std::string* valueName, bool* text) const;
  bool FindSettingName(std::string_view valueName, std::string* setting, bool* text) const;

  // Writes value under an existing key (it is not created): type 1 stores
  // the text without a terminating NUL, type 4 the decimal conversion of
  // the text (an optional sign and digits; none give 0); other types write
  // nothing and report kDone.
  int WriteValue(platform::registry::HKEY root, std::string_view keyPath, std::string_view valueName,
                 std::string_view value, uint32_t type) const;
  // Reads a text (up to 255 bytes) or a double word, given back as "%ld".
  int ReadValue(platform::registry::HKEY root, std::string_view keyPath, std::string_view valueName,
                std::string* value, uint32_t type) const;
};

// The decimal conversion of WriteValue: optional blanks and sign, then the
// digits up to the first non-digit (0 when there are none).
int32_t DecimalValue(std::string_view text);

}  // namespace velmora::examscreen
