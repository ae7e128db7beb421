// CQbxIntegerBits: a 32-bit value with bit operations (bits 0, the least
// significant, to 31) and a binary dump. A bit number outside 0..31 changes
// nothing and reads as false.
#pragma once

#include <cstdint>
#include <string>

#include "base/tirrel/tirrel_export.h"

class TIRREL_API CQbxIntegerBits {
 public:
  CQbxIntegerBits() : m_Value(0) {}
  ~CQbxIntegerBits() {}
  CQbxIntegerBits& operator=(const CQbxIntegerBits& other) {
    m_Value = other.m_Value;
    return *this;
  }

  bool SetValue(int32_t value) {
    m_Value = value;
    return true;
  }
  // SetValue; returns 1.
  int operator=(int32_t value) {
    SetValue(value);
    return 1;
  }
  int32_t GetValue() const { return m_Value; }
  operator int32_t() const { return m_Value; }

  bool SetBit(int bit);
  bool ClearBit(int bit);
  bool GetBitValue(int bit) const;

  static int32_t SetBit(int32_t value, int bit);
  static int32_t ClearBit(int32_t value, int bit);
  static bool GetBitValue(int32_t value, int bit);

  // "数据(%014d)的二进制值:" and the 32 binary digits, most significant
  // first; shown in a message box when show is true.
  std::string Dump(bool show) const;

 private:
  int32_t m_Value;
};
