// 32-bit little-endian numbers in byte buffers, as the helper libraries'
// file records store them.
#pragma once

#include <cstdint>

namespace helpers {

// REQUIRES: four readable bytes at p.
inline int32_t ReadInt32Le(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// REQUIRES: four writable bytes at p.
inline void WriteInt32Le(uint8_t* p, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace helpers
