// The HRESULT values of the control layer (32-bit codes as COM numbers them).
#pragma once

#include <cstdint>

namespace platform::com {

using HRESULT = uint32_t;

enum : HRESULT {
  S_OK = 0,
  S_FALSE = 1,
  E_FAIL = 0x80004005,
  E_POINTER = 0x80004003,
  CLASS_E_CLASSNOTAVAILABLE = 0x80040111,
  REGDB_E_CLASSNOTREG = 0x80040154,
  CO_E_CLASSSTRING = 0x800401F3,
  SELFREG_E_TYPELIB = 0x80040200,
  SELFREG_E_CLASS = 0x80040201,
  TYPE_E_REGISTRYACCESS = 0x8002801C,
};

inline bool Succeeded(HRESULT hr) { return (hr & 0x80000000u) == 0; }

}  // namespace platform::com
