/*
 * Makes, holds, compares and converts 16-byte GUIDs, treating them as raw bytes in memory order
 * throughout. New values are built in a local buffer and copied into the object once complete, and
 * parsed text is handled the same way, so a failure leaves the object as it was. The text form
 * runs through the base-16 helpers of CQbxDataConvert, and the string returned comes from the
 * shared string queue.
 */
#include "base/tirrel/guid_class.h"

#include <cstring>
#include <string>
#include <sys/random.h>

#include "base/tirrel/qbx_data_convert.h"
#include "base/tirrel/qbx_string.h"

namespace {

// CoCreateGuid: 122 random bits, version 4, RFC 4122 variant.
bool NewGuidBytes(unsigned char out[16]) {
  size_t got = 0;
  // getrandom may deliver fewer bytes than asked for, so the rest is requested until all 16 are
  // there.
  while (got < 16) {
    ssize_t n = getrandom(out + got, 16 - got, 0);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  // Only the upper bits are replaced: 0xAB becomes 0x4B here, and in the next byte 0xFF becomes
  // 0xBF.
  out[7] = static_cast<unsigned char>((out[7] & 0x0F) | 0x40);  // high byte of Data3
  out[8] = static_cast<unsigned char>((out[8] & 0x3F) | 0x80);
  return true;
}

}  // namespace

// The bytes are zeroed first, so a failing generator leaves a zero GUID, not undefined memory.
CQbxGUIDClass::CQbxGUIDClass() : m_Data{} { GetGUID(); }

CQbxGUIDClass& CQbxGUIDClass::operator=(const CQbxGUIDClass& other) {
  std::memcpy(m_Data, other.m_Data, sizeof m_Data);
  return *this;
}

unsigned char* CQbxGUIDClass::GetGUID() {
  unsigned char fresh[16];
  if (!NewGuidBytes(fresh)) return nullptr;
  std::memcpy(m_Data, fresh, sizeof m_Data);
  return m_Data;
}

GUID* CQbxGUIDClass::GetGUID(GUID& out) {
  unsigned char fresh[16];
  if (!NewGuidBytes(fresh)) {
    std::memset(&out, 0, sizeof out);
    return nullptr;
  }
  std::memcpy(&out, fresh, sizeof out);
  return &out;
}

const char* CQbxGUIDClass::GetDataString() const {
  std::string text = "{";
  text += CQbxDataConvert::GetString16(m_Data, sizeof m_Data, false);
  text += "}";
  // The text is a local string, so a pooled copy is returned in its place.
  return CQbxStringQueue::GetDefaultObject()->Copy(text.c_str());
}

bool CQbxGUIDClass::SetData(const char* text) {
  if (text == nullptr) return false;
  std::string s = CQbxDataConvert::TrimRight(CQbxDataConvert::TrimLeft(text));
  // Braces are removed as a pair; a single one stays in the text and makes the conversion below
  // fail.
  if (s.size() >= 2 && s.front() == '{' && s.back() == '}') s = s.substr(1, s.size() - 2);
  unsigned char bytes[16];
  if (CQbxDataConvert::GetMem16(s.c_str(), bytes, sizeof bytes, false) != 16) return false;
  std::memcpy(m_Data, bytes, sizeof m_Data);
  return true;
}

bool CQbxGUIDClass::SetData(const unsigned char* bytes) {
  if (bytes == nullptr) return false;
  std::memcpy(m_Data, bytes, sizeof m_Data);
  return true;
}

int CQbxGUIDClass::operator=(const GUID& guid) {
  std::memcpy(m_Data, &guid, sizeof m_Data);
  return 0;
}

bool CQbxGUIDClass::operator==(const CQbxGUIDClass& other) const {
  return std::memcmp(m_Data, other.m_Data, sizeof m_Data) == 0;
}

CQbxGUIDClass::operator GUID() const {
  GUID guid;
  std::memcpy(&guid, m_Data, sizeof guid);
  return guid;
}
