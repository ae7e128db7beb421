/*
 * Builds the byte permutation and its inverse at compile time, then rewrites the caller's buffer
 * in place with one lookup and one XOR per byte. No state passes from byte to byte, so a buffer
 * may be handled in pieces under the same key.
 */
#include "helpers/common/decode_bytes.h"

#include <array>
#include <cstdint>

namespace helpers {
namespace {

// T[b] = 167 b + 59 (mod 256): 167 is odd, so T is a permutation.
constexpr std::array<uint8_t, 256> MakeTable() {
  std::array<uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b) t[b] = static_cast<uint8_t>((167 * b + 59) & 0xFF);
  return t;
}
constexpr std::array<uint8_t, 256> Invert(const std::array<uint8_t, 256>& t) {
  std::array<uint8_t, 256> inverse{};
  for (int b = 0; b < 256; ++b) inverse[t[b]] = static_cast<uint8_t>(b);
  return inverse;
}
constexpr std::array<uint8_t, 256> kTable = MakeTable();
constexpr std::array<uint8_t, 256> kInverse = Invert(kTable);

}  // namespace

int EncodeBytes(void* buffer, int length, int key) {
  if (buffer == nullptr || length <= 0) return 0;
  auto* p = static_cast<uint8_t*>(buffer);
  for (int i = 0; i < length; ++i) p[i] = static_cast<uint8_t>(kTable[p[i]] ^ static_cast<uint8_t>(key));
  return length;
}

int DecodeBytes(void* buffer, int length, int key) {
  if (buffer == nullptr || length <= 0) return 0;
  auto* p = static_cast<uint8_t*>(buffer);
  // The XOR comes off before the lookup because encoding put it on last: 0 under key 0x3C is
  // stored as 59 ^ 0x3C = 7, and 7 ^ 0x3C = 59 leads back to 0.
  for (int i = 0; i < length; ++i) p[i] = kInverse[static_cast<uint8_t>(p[i] ^ static_cast<uint8_t>(key))];
  return length;
}

}  // namespace helpers
