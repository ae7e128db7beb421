// CQbxCRC32: CRC-32 (reflected polynomial 0xEDB88320, the table of IEEE
// 802.3 and zip) of memory, texts and file stretches, and 32-bit identifiers
// of passwords.
//
// No complement is applied: the standard CRC-32 of data is
// ~GetMemCRC(data, n, 0xFFFFFFFF). A failed file CRC returns 0 and leaves
// the running value 0xFFFFFFFF; IsError(result) tells it from a good one.
// Offsets and lengths are 32-bit; a length of -1 means "to the end".
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/tirrel/tirrel_export.h"

class TIRREL_API CQbxCRC32 {
 public:
  CQbxCRC32();  // running value 0, no error, counter 0
  CQbxCRC32(const CQbxCRC32& other) { *this = other; }
  ~CQbxCRC32() {}
  CQbxCRC32& operator=(const CQbxCRC32& other);

  // One table step; advances the byte counter.
  uint32_t AddChar(uint32_t crc, uint8_t b);
  // Sets the running value to start and feeds the bytes; length <= 0
  // returns start.
  uint32_t GetMemCRC(const void* data, int length, uint32_t start);
  // The text without its terminating zero (null counts as "").
  uint32_t GetStringCRC(const char* text, uint32_t start);
  // The stretch [offset, offset + length) of an open binary file, read in
  // blocks of 5120 bytes; a stretch reaching past the end stops there.
  uint32_t GetFileCRC(std::FILE* file, uint32_t start, int32_t offset, int32_t length);
  // The same on a file opened (shared reading) and closed here.
  uint32_t GetFileCRC(const char* path, uint32_t start, int32_t offset, int32_t length);

  // Nonzero when result differs from the running value.
  int IsError(uint32_t result) const { return result != m_Crc ? 1 : 0; }
  const char* GetError() const { return m_ErrorText; }
  uint32_t GetCRC() const { return m_Crc; }
  int32_t GetByteCount() const { return m_ByteCount; }

  // Identifier of the zero-terminated password that `password` points to
  // (stored as ints by old callers; read as bytes): 0 for an empty text,
  // otherwise the CRC register over the upper-cased text (GBK characters
  // kept) from a fixed start value. The first argument is not read.
  static uint32_t GetPasswordID(const char* unused, const int* password);
  static bool CheckPassword(const char* text, uint32_t id);
  // Replaces id by the new password's identifier when the old one matches.
  static bool SetNewPassword(const char* oldText, const char* newText, uint32_t& id);

 protected:
  // text cut to 299 characters, then as much of more as keeps the whole
  // within 298 characters.
  void SetError(const char* text, const char* more);
  // Running value 0xFFFFFFFF; returns 0.
  uint32_t ErrorReturn();

 private:
  uint32_t m_Crc;
  char m_ErrorText[300];
  int32_t m_ByteCount;
};
