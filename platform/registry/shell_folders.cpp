/*
 * Looks up a folder path in the registry store and, for values of the expandable type, replaces
 * the %NAME% parts from the process environment.
 */
#include "platform/registry/shell_folders.h"

#include <cstdlib>
#include <cstring>

namespace platform::registry {

std::string ReadShellFolder(HKEY root, std::string_view valueName) {
  HKEY key = 0;
  if (OpenKey(root, kShellFoldersKey, KEY_READ, &key) != kOk) return {};
  uint32_t type = 0;
  std::string data;
  const int32_t rc = QueryValue(key, valueName, &type, &data);
  CloseKey(key);
  if (rc != kOk) return {};
  // Cuts at the first NUL; data stored without one is taken whole.
  std::string text(data.c_str(), strnlen(data.c_str(), data.size()));
  if (type == REG_SZ) return text;
  if (type == REG_EXPAND_SZ) return ExpandEnvironmentText(text);
  return {};
}

std::string ExpandEnvironmentText(std::string_view text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const size_t open = text.find('%', i);
    if (open == std::string_view::npos) break;
    const size_t close = text.find('%', open + 1);
    if (close == std::string_view::npos) break;
    out.append(text.substr(i, open - i));
    const std::string name(text.substr(open + 1, close - open - 1));
    // "%%" has no name to look up and is kept as written.
    const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
    if (value != nullptr) {
      out += value;
      i = close + 1;
    } else {
      out += '%';
      out += name;
      // With only B set, to "x", "%A%B%" becomes "%Ax": the "%" after A is kept as the opening one
      // of %B%.
      i = close;  // the closing "%" may open the next name
    }
  }
  out.append(text.substr(i));
  return out;
}

}  // namespace platform::registry
