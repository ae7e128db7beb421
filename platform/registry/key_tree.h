// The registry's data in memory: a key with its values and subkeys.
//
// Names compare case-insensitively (ASCII letters, GBK-aware) and both
// lists stay sorted that way, which is also the enumeration order. A key
// keeps the spelling it was created with. A volatile key (and everything
// below it) is never written to a file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::registry {

struct RegValue {
  std::string name;  // "" is the default value
  uint32_t type = 0;
  std::string data;  // raw bytes in Windows layout
};

struct RegKey {
  std::string name;
  bool isVolatile = false;
  std::vector<RegValue> values;  // sorted by name, case-insensitively
  std::vector<RegKey> subkeys;   // sorted by name, case-insensitively

  RegKey* FindSub(std::string_view sub);
  const RegKey* FindSub(std::string_view sub) const;
  // The existing subkey of that name, or a new empty one.
  RegKey& AddSub(std::string_view sub, bool* created = nullptr);
  bool RemoveSub(std::string_view sub);

  const RegValue* FindValue(std::string_view value) const;
  // Replaces the value of that name (keeping the stored spelling) or adds it.
  void PutValue(std::string_view value, uint32_t type, std::string data);
  bool RemoveValue(std::string_view value);
};

// Walks a path of names below key; nullptr when a level is missing.
RegKey* FindPath(RegKey& key, const std::vector<std::string>& path);

// Splits a key path at "\" (GBK-aware: a trail byte 0x5C is not a
// separator); empty parts ("\a", "a\\b", "a\") are dropped.
std::vector<std::string> SplitKeyPath(std::string_view path);

// True when the text is well-formed GBK (each lead byte followed by a trail
// byte), so that it survives the ".reg" text unchanged.
bool IsWellFormedGbk(std::string_view text);

// A key name fit for the store: 1 to 255 characters, well-formed GBK, no
// NUL, CR or LF (a name is one line of the file).
bool IsValidKeyName(std::string_view name);
// A value name fit for the store: at most 16383 characters, well-formed GBK,
// no NUL, CR or LF.
bool IsValidValueName(std::string_view name);

}  // namespace platform::registry
