// The record codec of the simulation log (qb_log_file.h): the checksum and
// the scrambler, with this system's fixed values.
//
// Checksum: the bytes taken as little-endian 32-bit words (a final partial
// word padded with zeros); each word rotated left by one bit and XORed with
// kChecksumConstant; the results added from 0.
// Scrambler (in place): writing maps every byte through the permutation
// b -> (b * 167 + 0x5A) mod 256, then XORs every little-endian word (the
// final partial word padded, only its own bytes written back) with kXorKey
// and a running mask. The mask starts at kMaskStart with its lowest bit
// flipped and is rotated left by one bit before each word. Reading applies
// the XOR pass first and then the inverse permutation.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pontrax {

inline constexpr uint32_t kChecksumConstant = 0x9E3779B9u;
inline constexpr uint32_t kXorKey = 0x5EC7A1B3u;
inline constexpr uint32_t kMaskStart = 0x3C6EF372u;

uint32_t LogChecksum(const uint8_t* bytes, size_t size);
void ScrambleLogBytes(uint8_t* bytes, size_t size);
void UnscrambleLogBytes(uint8_t* bytes, size_t size);

}  // namespace pontrax
