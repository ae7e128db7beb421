// One decoded RIFF WAVE file as the wave grader reads it.
//
// ReadWaveFile(record, bytes) takes the 36-byte head (format fields at fixed
// offsets; a format chunk longer than 16 bytes has its extra bytes skipped),
// then walks the chunks (an odd-sized chunk's pad byte skipped): "fact" gives the frame count; every other chunk
// sets frames = size / (bits / 8 × channels), which must equal the fact
// count when one was seen; "data" becomes the raw data and ends the walk.
// The first two channels are split into byte arrays and, for 8-bit (b − 128)
// and 16-bit (signed little-endian) samples, into sample arrays; one channel
// gives equal left and right arrays.
// Every length is checked against the bytes present: a short head, a chunk
// running past the end, no "data" chunk, a zero channel count or sample
// size, or a frame count that disagrees with "fact" leaves the record
// unloaded (false), and nothing is read outside the input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ambrel {

struct WaveRecord {
  bool loaded = false;
  int32_t frames = 0;
  double duration = 0;
  uint16_t channels = 0;
  uint32_t samplesPerSec = 0;
  uint32_t avgBytesPerSec = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  uint32_t dataSize = 0;
  int32_t channelBytes = 0;
  std::vector<double> left, right;  // sample values; right only for 2+ channels
  std::vector<uint8_t> leftBytes, rightBytes;
  std::vector<uint8_t> raw;  // the "data" chunk
};

bool ReadWaveFile(WaveRecord& record, std::string_view bytes);

// Reads the file at a Windows path text; false when it cannot be read or is
// no wave file the reader accepts.
bool ReadWaveFileAt(WaveRecord& record, const std::string& path);

}  // namespace ambrel
