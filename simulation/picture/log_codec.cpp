/*
 * Computes the log's checksum and its reversible scrambling; words are built and split by shifts,
 * so the host's byte order does not matter.
 */
#include "simulation/picture/log_codec.h"

#include <array>
#include <bit>

namespace pontrax {

namespace {

// The odd factor 167 makes the map one-to-one modulo 256, which MakeInverse relies on; for example
// 2 gives 334 + 90 = 424, stored as 168.
constexpr std::array<uint8_t, 256> MakeTable() {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(i * 167 + 0x5A);
  return t;
}
constexpr std::array<uint8_t, 256> MakeInverse(const std::array<uint8_t, 256>& t) {
  std::array<uint8_t, 256> inv{};
  for (int i = 0; i < 256; ++i) inv[t[i]] = static_cast<uint8_t>(i);
  return inv;
}
constexpr std::array<uint8_t, 256> kTable = MakeTable();
constexpr std::array<uint8_t, 256> kInverse = MakeInverse(kTable);

uint32_t WordAt(const uint8_t* bytes, size_t size, size_t at) {
  uint32_t w = 0;
  for (size_t k = 0; k < 4 && at + k < size; ++k) w |= static_cast<uint32_t>(bytes[at + k]) << (8 * k);
  return w;
}

// The mask depends on the position and not on the data, so a second pass over the same range
// undoes the first. A range must therefore be unscrambled from the offset where its scrambling
// began.
void XorPass(uint8_t* bytes, size_t size) {
  uint32_t mask = kMaskStart ^ 1u;
  for (size_t at = 0; at < size; at += 4) {
    mask = std::rotl(mask, 1);
    const uint32_t w = WordAt(bytes, size, at) ^ kXorKey ^ mask;
    for (size_t k = 0; k < 4 && at + k < size; ++k) bytes[at + k] = static_cast<uint8_t>(w >> (8 * k));
  }
}

}  // namespace

uint32_t LogChecksum(const uint8_t* bytes, size_t size) {
  uint32_t sum = 0;
  for (size_t at = 0; at < size; at += 4) sum += std::rotl(WordAt(bytes, size, at), 1) ^ kChecksumConstant;
  return sum;
}

void ScrambleLogBytes(uint8_t* bytes, size_t size) {
  for (size_t i = 0; i < size; ++i) bytes[i] = kTable[bytes[i]];
  XorPass(bytes, size);
}

void UnscrambleLogBytes(uint8_t* bytes, size_t size) {
  XorPass(bytes, size);
  for (size_t i = 0; i < size; ++i) bytes[i] = kInverse[bytes[i]];
}

}  // namespace pontrax
