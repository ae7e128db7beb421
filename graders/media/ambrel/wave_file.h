// One decoded RIFF WAVE file as the wave grader reads it.
//
// ReadWaveFile(record, bytes) takes the 36-byte head (format fields at fixed
// offsets; a format chunk longer than 16 bytes has its extra bytes skipped),
// then walks the chunks (an odd-sized chunk's pad byte skipped): "fact" gives the frame count; every other chunk
// sets frames = size / (bits / 8 × channels), which must equal the fact
// count when one was seen; "data" becomes the raw data and ends the walk.
// The first two channels are given as byte runs and, for 8-bit (b − 128)
// and 16-bit (signed little-endian) samples, as sample runs; one channel
// gives equal left and right byte runs and no right sample run.
// Every length is checked against the bytes present: a short head, a chunk
// running past the end, no "data" chunk, a zero channel count or sample
// size, or a frame count that disagrees with "fact" leaves the record
// unloaded (false), and nothing is read outside the input.
//
// The record keeps the file's bytes once: the runs and the raw data read
// them where they stand (frames interleaved), so a file of any size costs
// its own size. Runs stay valid while the record or a copy of it lives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ambrel {

// The sample values of one channel: read in place from the data, or from an
// array of values of the caller's.
class WaveSamples {
 public:
  WaveSamples() = default;
  // NOLINTNEXTLINE(google-explicit-constructor): arrays stand for samples
  WaveSamples(const std::vector<double>& values) : m_Values(values.data()), m_Count(values.size()) {}
  // count samples of bits (8 or 16) bits, the first at first, stride bytes apart.
  WaveSamples(const uint8_t* first, size_t count, size_t stride, uint16_t bits)
      : m_First(first), m_Count(count), m_Stride(stride), m_Bits(bits) {}

  size_t size() const { return m_Count; }
  bool empty() const { return m_Count == 0; }
  double operator[](size_t i) const {
    if (m_Values) return m_Values[i];
    const uint8_t* p = m_First + i * m_Stride;
    if (m_Bits == 8) return static_cast<double>(p[0]) - 128.0;
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
  }
  // A copy of every value.
  std::vector<double> Values() const;

 private:
  const double* m_Values = nullptr;
  const uint8_t* m_First = nullptr;
  size_t m_Count = 0;
  size_t m_Stride = 0;
  uint16_t m_Bits = 0;
};

// The bytes of one channel, sample after sample, read in place.
class WaveChannelBytes {
 public:
  WaveChannelBytes() = default;
  // samples of sampleBytes bytes, the first at first, stride bytes apart.
  WaveChannelBytes(const uint8_t* first, size_t samples, size_t sampleBytes, size_t stride)
      : m_First(first), m_Size(samples * sampleBytes), m_SampleBytes(sampleBytes), m_Stride(stride) {}

  size_t size() const { return m_Size; }
  uint8_t operator[](size_t k) const { return m_First[k / m_SampleBytes * m_Stride + k % m_SampleBytes]; }
  // The bytes as one run when the samples stand together (one channel);
  // null otherwise.
  const uint8_t* Contiguous() const { return m_SampleBytes == m_Stride ? m_First : nullptr; }
  // A copy of every byte.
  std::vector<uint8_t> Values() const;

 private:
  const uint8_t* m_First = nullptr;
  size_t m_Size = 0;
  size_t m_SampleBytes = 1;
  size_t m_Stride = 1;
};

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
  WaveSamples left, right;  // sample values; right only for 2+ channels
  WaveChannelBytes leftBytes, rightBytes;
  std::string_view raw;  // the "data" chunk
  std::shared_ptr<const std::string> file;  // the bytes all of these read
};

bool ReadWaveFile(WaveRecord& record, std::string bytes);

// Reads the file at a Windows path text; false when it cannot be read or is
// no wave file the reader accepts.
bool ReadWaveFileAt(WaveRecord& record, const std::string& path);

}  // namespace ambrel
