/*
 * Wraps the registry store's calls in typed reads and writes and builds the settings, driver and
 * shell folder lookups on them. A lookup opens its key through OpenKey, reads into a local text,
 * closes the key and then returns a pooled copy. Typed reads fetch type and bytes together and
 * refuse a type that does not match. Opening, creating, closing and saving record their outcome in
 * m_LastError, while the value calls report by their result alone. A key handed out by OpenKey
 * stays open until the caller closes it.
 */
#include "base/tirrel/register_table.h"

#include <cstring>

#include "base/tirrel/qbx_string.h"
#include "base/tirrel/registry_path.h"
#include "base/tirrel/tirrel_text.h"
#include "platform/text/text.h"
#include "platform/ui/ui.h"

namespace reg = platform::registry;

namespace {

// The copy lets a local text outlive its function. It ends at the first zero byte, and its buffer
// comes round again, so a caller that makes further pooled calls must copy it first.
const char* Pooled(const std::string& text) { return CQbxStringQueue::GetDefaultObject()->Copy(text.c_str()); }
const char* Safe(const char* text) { return text != nullptr ? text : ""; }

constexpr const char* kShellFolders = "SoftWare\\MicroSoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
// The closing backslash lets the section name be appended directly.
constexpr const char* kSettings = "Software\\qbxsettings\\";

}  // namespace

// ---- CQbxRegisterTableValue -----------------------------------------------

CQbxRegisterTableValue::CQbxRegisterTableValue() : m_Type(-1) {}

CQbxRegisterTableValue::CQbxRegisterTableValue(const CQbxRegisterTableValue& other)
    : m_Data(other.m_Data), m_Type(other.m_Type) {}

CQbxRegisterTableValue& CQbxRegisterTableValue::operator=(const CQbxRegisterTableValue& other) {
  if (this == &other) return *this;
  m_Data = other.m_Data;
  m_Type = other.m_Type;
  return *this;
}

// SetValue answers with the size it stored, so anything below length means that the bytes did not
// all get in.
bool CQbxRegisterTableValue::SetData(const void* data, int length) {
  return m_Data.SetValue(data, length) >= length;
}

void CQbxRegisterTableValue::Clear() {
  m_Type = -1;
  m_Data.Clear();
}

const char* CQbxRegisterTableValue::GetTypeString(int32_t type) {
  switch (type) {
    case 0: return "REG_NONE";
    case 1: return "REG_SZ";
    case 2: return "REG_REG_EXPAND_SZ";
    case 3: return "REG_BINARY";
    case 4: return "REG_DWORD";
    case 5: return "REG_DWORD_BIG_ENDIAN";
    case 6: return "REG_REG_LINK";
    case 7: return "REG_MULTI_SZ";
    case 8: return "REG_RESOURCE_LIST";
    // -1 is this class's own mark for a holder without a value, not a registry type.
    case -1: return "EMPTY";
    default: return "Unknown";
  }
}

void CQbxRegisterTableValue::ShowAllTypeValue() {
  std::string text = "All Register Table Value Type:\r\n";
  text += tirrel::FormatText("\r\nREG_BINARY: %d", 3);
  text += tirrel::FormatText("\r\nREG_DWORD: %d", 4);
  // Same number as REG_DWORD: both names stand for one type.
  text += tirrel::FormatText("\r\nREG_DWORD_LITTLE_ENDIAN: %d", 4);
  text += tirrel::FormatText("\r\nREG_DWORD_BIG_ENDIAN: %d", 5);
  text += tirrel::FormatText("\r\nREG_EXPAND_SZ: %d", 2);
  text += tirrel::FormatText("\r\nREG_LINK: %d", 6);
  text += tirrel::FormatText("\r\nREG_MULTI_SZ: %d", 7);
  text += tirrel::FormatText("\r\nREG_NONE: %d", 0);
  text += tirrel::FormatText("\r\nREG_RESOURCE_LIST: %d", 8);
  text += tirrel::FormatText("\r\nREG_SZ: %d", 1);
  platform::ui::MessageBox(text, "", platform::ui::MB_OK);
}

// ---- CQbxRegisterTable ----------------------------------------------------

CQbxRegisterTable::CQbxRegisterTable()
    : m_ClassesRoot(reg::HKEY_CLASSES_ROOT),
      m_CurrentUser(reg::HKEY_CURRENT_USER),
      m_LocalMachine(reg::HKEY_LOCAL_MACHINE),
      m_Users(reg::HKEY_USERS),
      m_CurrentConfig(reg::HKEY_CURRENT_CONFIG),
      m_LastError(0),
      m_App(nullptr),
      m_NoKey(0) {}

CQbxRegisterTable::HKEY CQbxRegisterTable::GetHKEY(EQbxRegRootKey root) {
  switch (root) {
    case QBX_REG_CLASSES_ROOT: return reg::HKEY_CLASSES_ROOT;
    case QBX_REG_CURRENT_USER: return reg::HKEY_CURRENT_USER;
    case QBX_REG_LOCAL_MACHINE: return reg::HKEY_LOCAL_MACHINE;
    case QBX_REG_USERS: return reg::HKEY_USERS;
    case QBX_REG_CURRENT_CONFIG: return reg::HKEY_CURRENT_CONFIG;
  }
  // Reached when a number outside the enum is cast to it, such as 0x10005.
  return 0;
}

CQbxRegisterTable::HKEY CQbxRegisterTable::OpenKey(HKEY root, const char* subkey, uint32_t access, bool create) {
  // The result is not looked at, since the open below decides and replaces m_LastError. Creation
  // uses full access, but the key returned carries just the access asked for.
  if (create) CreateKey(root, subkey, nullptr, reg::REG_OPTION_NON_VOLATILE, reg::KEY_ALL_ACCESS, nullptr, nullptr);
  HKEY key = 0;
  m_LastError = reg::OpenKey(root, Safe(subkey), access, &key);
  return m_LastError == reg::kOk ? key : m_NoKey;
}

// Works from the top down by recursion: for "a\b\c" with nothing present it creates "a", then
// "a\b", then the key itself. It ends because each parent path is shorter and a single name has no
// parent. className and security are merely handed down; the store's call takes neither.
bool CQbxRegisterTable::CreateKey(HKEY root, const char* subkey, const char* className, uint32_t options,
                                  uint32_t access, void* security, uint32_t* disposition) {
  // Held in an own string because the pooled buffer is requested again by the deeper calls.
  std::string parent = ParentKeyString(subkey);
  if (!parent.empty()) {
    HKEY opened = OpenKey(root, parent.c_str(), reg::KEY_ALL_ACCESS, false);
    if (opened == m_NoKey)
      CreateKey(root, parent.c_str(), className, options, access, security, disposition);
    else
      CloseKey(opened);
  }
  // Takes the created-or-opened answer when the caller wants none. With a caller's pointer,
  // parents write there too, and the last call's answer for the key itself replaces theirs.
  uint32_t local = 0;
  HKEY key = 0;
  int32_t r = reg::CreateKey(root, Safe(subkey), options, access, &key, disposition ? disposition : &local);
  if (r != reg::kOk) {
    m_LastError = r;
    return false;
  }
  // Needed because probing for a missing parent leaves an error code behind even when the creation
  // succeeds.
  m_LastError = 0;
  reg::CloseKey(key);
  return true;
}

bool CQbxRegisterTable::CloseKey(HKEY key) {
  m_LastError = reg::CloseKey(key);
  return m_LastError == reg::kOk;
}

bool CQbxRegisterTable::SaveKeyToFile(HKEY key, const char* file, void*) {
  m_LastError = reg::SaveKeyToReg(key, Safe(file));
  return m_LastError == reg::kOk;
}

bool CQbxRegisterTable::GetStringValue(HKEY key, const char* name, std::string& out) {
  out.clear();
  uint32_t type = 0;
  std::string data;
  // The output was emptied first, so a missing value or another type leaves "" and not the
  // caller's old text.
  if (reg::QueryValue(key, Safe(name), &type, &data) != reg::kOk || type != reg::REG_SZ) return false;
  out = data.c_str();  // up to the terminating zero
  return true;
}

const char* CQbxRegisterTable::GetStringValue(HKEY key, const char* name) {
  std::string text;
  GetStringValue(key, name, text);
  return Pooled(text);
}

bool CQbxRegisterTable::SetStringValue(HKEY key, const char* name, const char* text) {
  const char* value = Safe(text);
  // The terminating zero is stored too, so "12" takes 3 bytes and a null text 1.
  return reg::SetValue(key, Safe(name), reg::REG_SZ, value, static_cast<uint32_t>(std::strlen(value) + 1)) ==
         reg::kOk;
}

bool CQbxRegisterTable::GetUnsignedLong(HKEY key, const char* name, uint32_t* out) {
  if (out != nullptr) *out = 0;
  uint32_t type = 0;
  std::string data;
  if (reg::QueryValue(key, Safe(name), &type, &data) != reg::kOk || type != reg::REG_DWORD) return false;
  data.resize(data.size() + 10, '\0');  // a short value reads as zero-filled
  uint32_t value = 0;
  // Puts the bytes together lowest first: FE FF FF FF gives 0xFFFFFFFE. The unsigned char cast
  // keeps a byte above 7F from spreading its sign into the higher bits.
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(static_cast<unsigned char>(data[i])) << (8 * i);
  if (out != nullptr) *out = value;
  return true;
}

uint32_t CQbxRegisterTable::GetUnsignedLong(HKEY key, const char* name, uint32_t defaultValue) {
  uint32_t value = 0;
  // The default covers a missing value and a wrong type; a stored 0 is returned as 0.
  return GetUnsignedLong(key, name, &value) ? value : defaultValue;
}

bool CQbxRegisterTable::SetUnsignedLongValue(HKEY key, const char* name, int32_t value) {
  return reg::SetDword(key, Safe(name), static_cast<uint32_t>(value)) == reg::kOk;
}

bool CQbxRegisterTable::GetBinaryValue(HKEY key, const char* name, CQbxMemoryPtr& block) {
  uint32_t type = 0;
  std::string data;
  // A failed query leaves the caller's block as it was; from here on its old content is lost,
  // whatever the type.
  if (reg::QueryValue(key, Safe(name), &type, &data) != reg::kOk) return false;
  int size = static_cast<int>(data.size());
  if (block.SetNewSize(size + 32, true) == nullptr) return false;
  block.Clear();
  if (size > 0) std::memcpy(block.GetBuffer(), data.data(), data.size());
  // The type is tested after the copy, so for another type the bytes are in the block but no data
  // size is set for them.
  if (type != reg::REG_BINARY) return false;
  block.SetDataSize(size);
  return true;
}

bool CQbxRegisterTable::SetBinaryValue(HKEY key, const char* name, const void* data, int length) {
  // A null pointer is accepted with length 0, which stores an empty value.
  if (length < 0 || (data == nullptr && length > 0)) return false;
  return reg::SetValue(key, Safe(name), reg::REG_BINARY, data, static_cast<uint32_t>(length)) == reg::kOk;
}

bool CQbxRegisterTable::GetValue(HKEY key, const char* name, CQbxRegisterTableValue& value) {
  // Happens before the query, so a missing value leaves the holder without data but with its
  // former type.
  value.Free();
  uint32_t type = 0;
  std::string data;
  if (reg::QueryValue(key, Safe(name), &type, &data) != reg::kOk) return false;
  // If storing the bytes fails, the holder then reads as empty and does not pair an old type with
  // partial data. The real type is set last.
  value.SetType(-1);
  if (!value.SetData(data.data(), static_cast<int>(data.size()))) return false;
  value.SetType(static_cast<int32_t>(type));
  return true;
}

bool CQbxRegisterTable::SetValue(HKEY key, const char* name, CQbxRegisterTableValue& value) {
  int size = value.GetDataSize();
  // Refuses an empty holder, whose type is -1.
  if (value.GetType() < 0 || size < 0) return false;
  return reg::SetValue(key, Safe(name), static_cast<uint32_t>(value.GetType()), value.GetDataPtr(),
                       static_cast<uint32_t>(size)) == reg::kOk;
}

bool CQbxRegisterTable::DeleteValue(HKEY key, const char* name) {
  return reg::DeleteValue(key, Safe(name)) == reg::kOk;
}

int CQbxRegisterTable::GetKeyValueNameList(HKEY root, const char* subkey, std::vector<std::string>& list) {
  list.clear();
  // Listing a missing key creates it, and the result is then 0, the same as for a key that cannot
  // be opened.
  HKEY key = OpenKey(root, subkey, reg::KEY_READ, true);
  if (key == m_NoKey) return 0;
  reg::KeyInfo info;
  if (reg::QueryInfoKey(key, &info) != reg::kOk) {
    CloseKey(key);
    return 0;
  }
  // Values that fail to read are skipped; the walk ends at "no more items"
  // (or, for a key that vanished, after as many tries as it had values).
  for (uint32_t index = 0;; ++index) {
    std::string name;
    int32_t r = reg::EnumValue(key, index, &name, nullptr, nullptr);
    if (r == reg::kErrorNoMoreItems) break;
    // With 5 values counted, a failing read at index 5 still goes on and one at index 6 ends the
    // walk.
    if (r == reg::kOk)
      list.push_back(name);
    else if (index > info.values)
      break;
  }
  CloseKey(key);
  return static_cast<int>(list.size());
}

const char* CQbxRegisterTable::GetODBCInstalledDriversString() {
  return Pooled(std::string(GetODBCInstallString()) + "\\ODBC Drivers");
}

const char* CQbxRegisterTable::GetMSAccessDriverName() {
  std::vector<std::string> names;
  GetKeyValueNameList(m_LocalMachine, GetODBCInstalledDriversString(), names);
  std::string chosen;
  for (const std::string& name : names) {
    std::string upper = platform::text::UpperAscii(name);
    size_t access = upper.find("ACCESS");
    // A later match replaces an earlier one. Position 0 is refused for "ACCESS", so "Access
    // Microsoft Driver" does not count.
    if (upper.find("MICROSOFT") != std::string::npos && access != std::string::npos && access > 0) chosen = name;
  }
  return Pooled(chosen);
}

CQbxRegisterTable::HKEY CQbxRegisterTable::GetMSAccessDriverConfigKey() {
  std::string driver = GetMSAccessDriverName();
  if (driver.empty()) return m_NoKey;
  std::string path = std::string(GetODBCInstallString()) + "\\" + driver;
  // Opened with create, so the driver's key exists afterwards; the caller has to close it.
  return OpenKey(m_LocalMachine, path.c_str(), reg::KEY_ALL_ACCESS, true);
}

const char* CQbxRegisterTable::GetMSAccessDriverConfigString(const char* name) {
  HKEY key = GetMSAccessDriverConfigKey();
  if (key == m_NoKey) return Pooled("");
  std::string value;
  GetStringValue(key, name, value);
  // Closing replaces m_LastError, so after a lookup it tells about the close and not about the
  // read.
  CloseKey(key);
  return Pooled(value);
}

const char* CQbxRegisterTable::GetCurrentUserShellFolders(const char* name) {
  // Opened without create, so asking for a folder adds nothing to the user's registry.
  HKEY key = OpenKey(m_CurrentUser, kShellFolders, reg::KEY_READ, false);
  if (key == m_NoKey) return Pooled("");
  std::string value;
  GetStringValue(key, name, value);
  CloseKey(key);
  return Pooled(value);
}

const char* CQbxRegisterTable::GetMySettingValue(const char* section, const char* name, bool machine) {
  std::string path = std::string(kSettings) + Safe(section);
  // Reading a setting creates its section key when missing. A missing value and an empty one both
  // come back as "".
  HKEY key = OpenKey(machine ? m_LocalMachine : m_CurrentUser, path.c_str(), reg::KEY_READ, true);
  if (key == m_NoKey) return Pooled("");
  std::string value;
  GetStringValue(key, name, value);
  CloseKey(key);
  return Pooled(value);
}

const char* CQbxRegisterTable::SetMySettingValue(const char* section, const char* name, const char* value,
                                                 bool machine) {
  std::string path = std::string(kSettings) + Safe(section);
  HKEY key = OpenKey(machine ? m_LocalMachine : m_CurrentUser, path.c_str(), reg::KEY_ALL_ACCESS, true);
  if (key == m_NoKey) return Pooled("");
  SetStringValue(key, name, value);
  CloseKey(key);
  // Reads the value back from the store, so the caller sees what is really there: after a failed
  // write, the earlier value or "".
  return GetMySettingValue(section, name, machine);
}

const char* CQbxRegisterTable::ParentKeyString(const char* path) {
  std::string text = Safe(path);
  size_t last = tirrel::LastKeySeparator(text);
  // For "a\b\c" the last separator is at 3, giving "a\b". A separator at 0 has no name before it
  // and counts as no parent, which also stops the recursion in CreateKey.
  if (last == std::string::npos || last == 0) return Pooled("");
  return Pooled(text.substr(0, last));
}
