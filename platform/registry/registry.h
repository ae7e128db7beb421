// The registry store: the Windows registry's shape on files.
//
// Root keys HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE,
// HKEY_USERS and HKEY_CURRENT_CONFIG; key and value names are
// case-insensitive (ASCII letters, GBK-aware); values are typed. Every root
// is one text file in the ".reg" export format under registry/ of the system
// root, re-read when it changed on disk and rewritten whole (temporary file
// + rename, under a lock file) after each change, so every process of the
// system sees the same registry and a crash never leaves a half-written
// file. A corrupt file is reported (kErrorBadDb) and never rewritten.
// Volatile keys live in this process's memory only.
// Every call returns a Win32 result code: 0 success, 2 not found, 5 access
// denied, 6 bad handle, 87 bad parameter, 234 more data, 259 no more items,
// 1009 corrupt store, 1016 store not writable, 1018 key deleted since it was
// opened, 1021 persistent key below a volatile one, 1630 wrong value type.
// The files are <root>/registry/HKEY_CLASSES_ROOT.reg and so on; changes
// are serialised by the lock file <root>/run/registry.lock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::registry {

using HKEY = uint32_t;
constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr HKEY HKEY_USERS = 0x80000003u;
constexpr HKEY HKEY_CURRENT_CONFIG = 0x80000005u;

enum : int32_t {
  kOk = 0,
  kErrorFileNotFound = 2,
  kErrorAccessDenied = 5,
  kErrorInvalidHandle = 6,
  kErrorInvalidParameter = 87,
  kErrorMoreData = 234,
  kErrorNoMoreItems = 259,
  kErrorBadDb = 1009,
  kErrorRegistryIoFailed = 1016,
  kErrorKeyDeleted = 1018,
  kErrorChildMustBeVolatile = 1021,
  kErrorUnsupportedType = 1630,
};

enum : uint32_t {
  REG_NONE = 0,
  REG_SZ = 1,
  REG_EXPAND_SZ = 2,
  REG_BINARY = 3,
  REG_DWORD = 4,
  REG_MULTI_SZ = 7,
};

enum : uint32_t { REG_OPTION_NON_VOLATILE = 0, REG_OPTION_VOLATILE = 1 };
enum : uint32_t { REG_CREATED_NEW_KEY = 1, REG_OPENED_EXISTING_KEY = 2 };

// Access rights are accepted and ignored (the store has one user).
constexpr uint32_t KEY_READ = 0x20019;
constexpr uint32_t KEY_WRITE = 0x20006;
constexpr uint32_t KEY_ALL_ACCESS = 0xF003F;

// Opens an existing key below key (sub may be empty: the key itself).
int32_t OpenKey(HKEY key, std::string_view sub, uint32_t access, HKEY* result);
// Opens or creates every missing level; disposition receives
// REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY when not null.
int32_t CreateKey(HKEY key, std::string_view sub, uint32_t options, uint32_t access, HKEY* result,
                  uint32_t* disposition = nullptr);
int32_t CloseKey(HKEY key);

// Value data as raw bytes in Windows layout: REG_SZ/REG_EXPAND_SZ are GBK
// with the terminating NUL, REG_DWORD is 4 bytes little-endian, REG_MULTI_SZ
// is NUL-separated texts ending in two NULs. An empty name is the default
// value.
int32_t QueryValue(HKEY key, std::string_view name, uint32_t* type, std::string* data);
// RegQueryValueEx with a caller buffer: size in, bytes needed out;
// kErrorMoreData when the buffer is too small (data is then not written).
int32_t QueryValueEx(HKEY key, std::string_view name, uint32_t* type, void* data, uint32_t* size);
int32_t SetValue(HKEY key, std::string_view name, uint32_t type, const void* data, uint32_t size);
int32_t DeleteValue(HKEY key, std::string_view name);
// Deletes a key without subkeys (kErrorAccessDenied when it has some), like
// RegDeleteKey on NT; DeleteTree removes a key with everything below.
int32_t DeleteKey(HKEY key, std::string_view sub);
int32_t DeleteTree(HKEY key, std::string_view sub);

// Enumeration in the stored order (names sorted case-insensitively);
// kErrorNoMoreItems past the end.
int32_t EnumKey(HKEY key, uint32_t index, std::string* name);
int32_t EnumValue(HKEY key, uint32_t index, std::string* name, uint32_t* type, std::string* data);
struct KeyInfo {
  uint32_t subKeys = 0, maxSubKeyLen = 0, values = 0, maxValueNameLen = 0, maxValueLen = 0;
};
int32_t QueryInfoKey(HKEY key, KeyInfo* info);

// Writes the key and everything below it as a ".reg" export (REGEDIT4
// header, GBK text) to a native or Windows path.
int32_t SaveKeyToReg(HKEY key, std::string_view path);

// Typed shorthands. SetString stores the text with its terminating NUL (two
// for REG_MULTI_SZ); GetString reads REG_SZ or REG_EXPAND_SZ (unexpanded) up
// to the first NUL and GetDword a 4-byte REG_DWORD, else
// kErrorUnsupportedType. sub may be empty (the key itself).
int32_t SetString(HKEY key, std::string_view name, std::string_view value, uint32_t type = REG_SZ);
int32_t SetDword(HKEY key, std::string_view name, uint32_t value);
int32_t GetString(HKEY key, std::string_view sub, std::string_view name, std::string* value);
int32_t GetDword(HKEY key, std::string_view sub, std::string_view name, uint32_t* value);

// The full name of a root ("HKEY_LOCAL_MACHINE"), or "" for other handles.
std::string_view RootName(HKEY root);

// Forgets cached hives and open handles (tests that switch the system root).
void ResetForTests();

}  // namespace platform::registry
