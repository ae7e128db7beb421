/*
 * Lists the input methods a candidate can pick and records the chosen one in the registry. The
 * listing asks the desktop first and falls back to the default user's preloaded keyboard layouts
 * when the desktop yields none. An id from either source goes back into the activation, which
 * tells the two kinds apart by their form. The chosen id is kept as a registry value, not in this
 * process's memory, and the last function reads it from there.
 */
#include "client/examscreen/screen/input_methods.h"

#include <cstring>

#include "platform/desktop/input_method.h"
#include "platform/registry/registry.h"
#include "platform/text/text.h"

namespace velmora::examscreen {
namespace {

namespace reg = platform::registry;

constexpr size_t kMaxLayouts = 20;

// A text value read into a buffer of size bytes, as the listing does.
bool ReadText(reg::HKEY key, const std::string& name, size_t size, std::string* text) {
  std::string buffer(size, '\0');
  uint32_t length = static_cast<uint32_t>(size);
  uint32_t type = 0;
  // On success length holds the size of the value read; the text ends there or at an earlier NUL.
  if (reg::QueryValueEx(key, name, &type, buffer.data(), &length) != reg::kOk) return false;
  *text = std::string(buffer.c_str(), strnlen(buffer.c_str(), length));
  return true;
}

// A keyboard layout's identifier: eight hex digits ("00000409"); the
// desktop's input methods have names.
bool IsLayoutId(const std::string& id) {
  return id.size() == 8 && id.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

}  // namespace

InputMethodList ListInputMethods() {
  InputMethodList list;
  for (const platform::desktop::InputMethod& method : platform::desktop::ConfiguredInputMethods()) {
    if (list.ids.size() == kMaxLayouts) break;
    list.names.push_back(platform::text::Utf8ToGbkLossy(method.label));
    list.ids.push_back(method.name);
  }
  if (!list.ids.empty()) return list;
  reg::HKEY preload = 0;
  if (reg::OpenKey(reg::HKEY_USERS, ".DEFAULT\\keyboard layout\\preload\\", reg::KEY_READ, &preload) != reg::kOk) {
    return list;
  }
  // Value names are one character each, counted upwards from "1".
  for (char n = '1'; list.ids.size() < kMaxLayouts; ++n) {
    std::string id;
    // A missing value is the normal end of the list, so error stays empty.
    if (!ReadText(preload, std::string(1, n), 16, &id)) break;
    reg::HKEY layout = 0;
    if (reg::OpenKey(reg::HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Keyboard Layouts\\" + id,
                     reg::KEY_READ, &layout) != reg::kOk) {
      // Entries gathered so far stay in the list, and break rather than return lets preload be
      // closed below.
      list.error = "open error";
      break;
    }
    std::string name;
    const bool read = ReadText(layout, "Layout text", 80, &name);
    reg::CloseKey(layout);
    if (!read) {
      list.error = "Query error";
      break;
    }
    list.names.push_back(name);
    list.ids.push_back(id);
  }
  reg::CloseKey(preload);
  return list;
}

bool ActivateInputMethod(const std::string& layoutId) {
  // "00000409" skips the desktop and is just recorded; "pinyin" must first be accepted by the
  // desktop, so a refused method leaves the earlier record untouched.
  if (!IsLayoutId(layoutId) && !platform::desktop::SetCurrentInputMethod(layoutId)) return false;
  reg::HKEY key = 0;
  if (reg::CreateKey(reg::HKEY_CURRENT_USER, kActiveLayoutKey, reg::REG_OPTION_VOLATILE, reg::KEY_ALL_ACCESS, &key) !=
      reg::kOk) {
    return false;
  }
  const bool done = reg::SetString(key, "ActiveLayout", layoutId) == reg::kOk;
  reg::CloseKey(key);
  return done;
}

std::string ActiveInputMethod() {
  std::string id;
  reg::GetString(reg::HKEY_CURRENT_USER, kActiveLayoutKey, "ActiveLayout", &id);
  return id;
}

}  // namespace velmora::examscreen
