// The registry members of CQbxFunction (Run entries, string values, key
// creation) and the taskbar query of CQbxWindowsCtrl.
#include <cstring>
#include <string>

#include "base/tirrel/qbx_function.h"
#include "base/tirrel/qbx_windows_ctrl.h"
#include "base/tirrel/registry_path.h"
#include "base/tirrel/taskbar_options.h"
#include "platform/text/text.h"

namespace reg = platform::registry;

namespace {

// Both Run members open this path under either root; the two Explorer keys below are read for the
// current user only.
constexpr const char* kRunKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kAdvancedKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";
constexpr const char* kStuckRectsKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StuckRects2";

reg::HKEY Root(bool machine) { return machine ? reg::HKEY_LOCAL_MACHINE : reg::HKEY_CURRENT_USER; }
// Lets callers pass null for subkeys and value names. Texts to be stored are checked for null
// separately, because there null means failure.
const char* Safe(const char* text) { return text != nullptr ? text : ""; }

// Deletes the value and a subkey of that name; true when either went.
bool DeleteValueAndKey(reg::HKEY key, const char* name) {
  // Two separate statements, so a deleted value does not keep the subkey from being deleted too. A
  // null or empty name skips the subkey step.
  bool value = reg::DeleteValue(key, Safe(name)) == reg::kOk;
  bool subkey = name != nullptr && *name != '\0' && reg::DeleteKey(key, name) == reg::kOk;
  return value || subkey;
}

}  // namespace

// The switch has no default, so a number cast to the enum from outside it, such as 99, drops to
// the last return and gives 0.
reg::HKEY CQbxFunction::GetRegKeyHandle(ERegKeyHandleType type) {
  switch (type) {
    case QBX_HKEY_CLASSES_ROOT: return reg::HKEY_CLASSES_ROOT;
    case QBX_HKEY_CURRENT_CONFIG: return reg::HKEY_CURRENT_CONFIG;
    case QBX_HKEY_CURRENT_USER: return reg::HKEY_CURRENT_USER;
    case QBX_HKEY_DYN_DATA: return 0x80000006u;           // the store has no such root
    case QBX_HKEY_LOCAL_MACHINE: return reg::HKEY_LOCAL_MACHINE;
    case QBX_HKEY_PERFORMANCE_DATA: return 0x80000004u;   // nor this one
    case QBX_HKEY_USERS: return reg::HKEY_USERS;
  }
  return 0;
}

// A key that cannot be opened for reading counts as missing, whatever the error was. The handle is
// closed at once, so the caller has nothing to release.
bool CQbxFunction::ExistKeyName(const char* subkey, reg::HKEY root) {
  reg::HKEY key = 0;
  if (reg::OpenKey(root, Safe(subkey), reg::KEY_READ, &key) != reg::kOk) return false;
  reg::CloseKey(key);
  return true;
}

// Gives "a\b" for "a\b\c", and an empty string for both "abc" and "\abc", which is what ends the
// recursion in CreateRegKey. Bytes past 2047 are dropped before the search.
std::string CQbxFunction::ParentKeyName(const char* path) {
  std::string text = Safe(path);
  if (text.size() > 2047) text.resize(2047);
  size_t last = tirrel::LastKeySeparator(text);
  return last == std::string::npos ? std::string() : text.substr(0, last);
}

// Recurses towards the root until a key exists or no parent is left, then creates keys on the way
// back, parents first. With only "Software" present, "Software\Velmora\Exam" makes
// "Software\Velmora" and then "Exam". The parent's result is not checked; the create call below
// decides what is returned.
bool CQbxFunction::CreateRegKey(const char* subkey, bool machine) {
  if (ExistKeyName(subkey, Root(machine))) return true;
  std::string parent = ParentKeyName(subkey);
  if (!parent.empty()) CreateRegKey(parent.c_str(), machine);
  reg::HKEY key = 0;
  if (reg::CreateKey(Root(machine), Safe(subkey), reg::REG_OPTION_NON_VOLATILE, reg::KEY_ALL_ACCESS, &key) !=
      reg::kOk)
    return false;
  reg::CloseKey(key);
  return true;
}

bool CQbxFunction::SetRegString(const char* subkey, const char* name, const char* text, bool machine) {
  // The key is created before the text is checked, so a null text returns false but can leave a
  // new key behind. A failed creation shows when the open below fails.
  CreateRegKey(subkey, machine);
  if (text == nullptr) return false;
  reg::HKEY key = 0;
  if (reg::OpenKey(Root(machine), Safe(subkey), reg::KEY_ALL_ACCESS, &key) != reg::kOk) return false;
  // The stored length counts the terminator, so "abc" goes in as 4 bytes.
  bool ok = reg::SetValue(key, Safe(name), reg::REG_SZ, text, static_cast<uint32_t>(std::strlen(text) + 1)) ==
            reg::kOk;
  reg::CloseKey(key);
  return ok;
}

bool CQbxFunction::GetRegValueString(const char* subkey, const char* name, char* buffer, int size, bool machine) {
  if (buffer == nullptr || size <= 0) return false;
  // Zeroing first gives callers an empty string when the key cannot be opened, and ends a stored
  // text that has no terminator of its own.
  std::memset(buffer, 0, static_cast<size_t>(size));
  reg::HKEY key = 0;
  if (reg::OpenKey(Root(machine), Safe(subkey), reg::KEY_READ, &key) != reg::kOk) return false;
  uint32_t type = 0;
  uint32_t room = static_cast<uint32_t>(size - 1);  // the last byte stays the terminator
  int32_t r = reg::QueryValueEx(key, Safe(name), &type, buffer, &room);
  reg::CloseKey(key);
  if (r != reg::kOk) {
    // The failed query may have written part of the value, so the buffer is emptied again.
    std::memset(buffer, 0, static_cast<size_t>(size));
    return false;
  }
  // A value of another type has been copied by now, so after false the buffer must not be read as
  // text.
  return type == reg::REG_SZ;
}

// Unlike SetRegString, this does not create a missing key but returns false. True can also mean
// that only a subkey called name was removed.
bool CQbxFunction::DeleteRegValue(const char* subkey, const char* name, bool machine) {
  reg::HKEY key = 0;
  if (reg::OpenKey(Root(machine), Safe(subkey), reg::KEY_ALL_ACCESS, &key) != reg::kOk) return false;
  bool ok = DeleteValueAndKey(key, name);
  reg::CloseKey(key);
  return ok;
}

// Opens the Run key without creating it, so the call fails where there is none. An empty command
// is accepted, and DeleteAutoRun relies on that.
bool CQbxFunction::SetAutoRun(const char* name, const char* command, bool machine) {
  if (command == nullptr) return false;
  reg::HKEY key = 0;
  if (reg::OpenKey(Root(machine), kRunKey, reg::KEY_ALL_ACCESS, &key) != reg::kOk) return false;
  bool ok = reg::SetValue(key, Safe(name), reg::REG_SZ, command, static_cast<uint32_t>(std::strlen(command) + 1)) ==
            reg::kOk;
  reg::CloseKey(key);
  return ok;
}

bool CQbxFunction::DeleteAutoRun(const char* name, bool machine) {
  // Blanks the entry first, so it holds no command even if the delete below fails. This also
  // writes an entry that was not there, so a true result does not prove that one existed before.
  SetAutoRun(name, "", machine);
  reg::HKEY key = 0;
  if (reg::OpenKey(Root(machine), kRunKey, reg::KEY_ALL_ACCESS, &key) != reg::kOk) return false;
  bool ok = DeleteValueAndKey(key, name);
  reg::CloseKey(key);
  return ok;
}

namespace tirrel {

// Succeeds only for a binary value that the query can read into 2048 bytes. A null data just asks
// whether the value is readable; on failure *data stays as it was.
bool ReadTaskbarSettingsValue(std::string* data) {
  reg::HKEY key = 0;
  if (reg::OpenKey(reg::HKEY_CURRENT_USER, kStuckRectsKey, reg::KEY_READ, &key) != reg::kOk) return false;
  unsigned char settings[2048] = {};
  uint32_t size = sizeof settings;
  uint32_t type = 0;
  const bool read = reg::QueryValueEx(key, "Settings", &type, settings, &size) == reg::kOk && type == reg::REG_BINARY;
  reg::CloseKey(key);
  if (read && data != nullptr) data->assign(reinterpret_cast<const char*>(settings), size);
  return read;
}

}  // namespace tirrel

// Packs two sources into one number: the option byte in the low 8 bits, 0x1000 for IntelliMenus
// and 0x8000 when the settings cannot be read. An option byte of 0x0B with IntelliMenus on gives
// 0x100B.
uint32_t CQbxWindowsCtrl::GetSystemTaskBarStatus() {
  uint32_t status = 0;
  std::string menus;
  if (reg::GetString(reg::HKEY_CURRENT_USER, kAdvancedKey, "IntelliMenus", &menus) == reg::kOk &&
      platform::text::EqualsNoCase(menus, "Yes"))
    status |= 0x1000;
  std::string settings;
  if (tirrel::ReadTaskbarSettingsValue(&settings)) {
    // A value shorter than the option byte reads as zeros past its end.
    if (settings.size() > tirrel::kTaskbarOptionOffset)
      status |= static_cast<unsigned char>(settings[tirrel::kTaskbarOptionOffset]);
  } else {
    status |= 0x8000;
  }
  return status;
}

// Null pointers are skipped, so callers ask only for the flags they want. With unreadable settings
// the option bits are 0, and only 0x8000 in the result tells this from a taskbar with no options
// set.
uint32_t CQbxWindowsCtrl::GetSystemTaskBarStatus(bool* autoHide, bool* onTop, bool* smallIcons, bool* clockShown,
                                                 bool* intelliMenus) {
  uint32_t status = GetSystemTaskBarStatus();
  if (autoHide != nullptr) *autoHide = (status & tirrel::kTaskbarAutoHide) != 0;
  if (onTop != nullptr) *onTop = (status & tirrel::kTaskbarAlwaysOnTop) != 0;
  if (smallIcons != nullptr) *smallIcons = (status & tirrel::kTaskbarSmallIcons) != 0;
  // The stored bit means hidden, so the test is reversed and a zero option byte reports the clock
  // as shown.
  if (clockShown != nullptr) *clockShown = (status & tirrel::kTaskbarClockHidden) == 0;
  if (intelliMenus != nullptr) *intelliMenus = (status & 0x1000) != 0;
  return status;
}
