/*
 * Does one registry action per call on a key handle of its own, which is closed again on each path
 * that opened it, so no handle outlives a call. Writing and reading open the key but do not create
 * it; a key that may be absent has to go through CreateRegKey first.
 */
#include "foundation/registry/reg_value_helpers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace foundation {

namespace reg = platform::registry;

int CRegValueHelpers::SetRegValue(HKEY root, const std::string& subKey, const std::string& valueName,
                                  const std::string& text, int type) {
  HKEY key = 0;
  if (reg::OpenKey(root, subKey, reg::KEY_WRITE, &key) != reg::kOk) return 0;
  // Starts as success, so a type that writes nothing still answers 7.
  int32_t rc = reg::kOk;
  if (type == 1) rc = reg::SetString(key, valueName, text);
  else if (type == 4) rc = reg::SetDword(key, valueName, static_cast<uint32_t>(std::atol(text.c_str())));
  reg::CloseKey(key);
  return rc == reg::kOk ? kOk : 1;
}

int CRegValueHelpers::QueryRegValue(HKEY root, const std::string& subKey, const std::string& valueName,
                                    std::string& text) {
  HKEY key = 0;
  if (reg::OpenKey(root, subKey, reg::KEY_READ, &key) != reg::kOk) return 0;
  char buffer[256] = {};
  uint32_t size = sizeof buffer;
  uint32_t type = 0;
  int32_t rc = reg::QueryValueEx(key, valueName, &type, buffer, &size);
  reg::CloseKey(key);
  if (rc != reg::kOk) return 2;
  // The text ends at the first NUL, or at the reported size when there is none.
  text.assign(buffer, strnlen(buffer, std::min<size_t>(size, sizeof buffer)));
  return kOk;
}

int CRegValueHelpers::CreateRegKey(HKEY root, const std::string& subKey) {
  HKEY key = 0;
  // Probes first, so that an existing key answers 4 and is not touched.
  if (reg::OpenKey(root, subKey, reg::KEY_READ, &key) == reg::kOk) {
    reg::CloseKey(key);
    return 4;
  }
  if (reg::CreateKey(root, subKey, reg::REG_OPTION_NON_VOLATILE, reg::KEY_ALL_ACCESS, &key) != reg::kOk) return 5;
  reg::CloseKey(key);
  return kOk;
}

}  // namespace foundation
