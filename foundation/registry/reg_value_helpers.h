// The three registry helpers the mail-client set-up and the Flash runner's
// registry preparation share: set a value, read a string value, create a
// key. They answer with one result code: 7 is success, small distinct codes
// name each failure (see each helper).
#pragma once

#include <string>

#include "platform/registry/registry.h"

namespace foundation {

class CRegValueHelpers {
 public:
  static constexpr int kOk = 7;
  using HKEY = platform::registry::HKEY;

  // Opens the existing key; type 1 writes the text as a string, type 4 the
  // text's decimal number as a DWORD, another type writes nothing.
  // 7; 0 key not opened; 1 value not written.
  int SetRegValue(HKEY root, const std::string& subKey, const std::string& valueName, const std::string& text,
                  int type);
  // Reads at most 256 bytes. 7; 0 key not opened; 2 value not read.
  int QueryRegValue(HKEY root, const std::string& subKey, const std::string& valueName, std::string& text);
  // 7 created; 4 exists already; 5 not created.
  int CreateRegKey(HKEY root, const std::string& subKey);
};

}  // namespace foundation
