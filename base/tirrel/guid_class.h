// CQbxGUIDClass: a 16-byte GUID in memory order (Data1 as a little-endian
// uint32, Data2 and Data3 as little-endian uint16, eight bytes of Data4),
// made fresh from the system's random source (version 4) and written as
// "{" + 32 upper-case hexadecimal digits, two per byte in memory order, +
// "}" (no hyphens, not the registry form).
#pragma once

#include <cstdint>

#include "base/tirrel/tirrel_export.h"

#ifndef VELMORA_GUID_DEFINED
#define VELMORA_GUID_DEFINED
struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
#endif
static_assert(sizeof(GUID) == 16);

class TIRREL_API CQbxGUIDClass {
 public:
  CQbxGUIDClass();  // zeroed, then a new GUID
  CQbxGUIDClass(const CQbxGUIDClass& other) { *this = other; }
  ~CQbxGUIDClass() {}
  CQbxGUIDClass& operator=(const CQbxGUIDClass& other);

  // A new GUID into the object; its bytes, or null when the generator fails.
  unsigned char* GetGUID();
  // A new GUID into out; &out, or null (out all zeros) when it fails.
  static GUID* GetGUID(GUID& out);
  unsigned char* GetDataPointer() { return m_Data; }
  const unsigned char* GetDataPointer() const { return m_Data; }

  // The text form; pooled.
  const char* GetDataString() const;
  const char* GetGUIDString() const { return GetDataString(); }
  // Parses the text form (outer blanks and the braces optional; digits
  // 0-9 and A-F only, exactly 32); false leaves the object unchanged.
  bool SetData(const char* text);
  bool SetData(const unsigned char* bytes);  // copies 16 bytes

  int operator=(const GUID& guid);  // copies; returns 0
  bool operator==(const CQbxGUIDClass& other) const;
  operator GUID() const;

 private:
  unsigned char m_Data[16];
};
