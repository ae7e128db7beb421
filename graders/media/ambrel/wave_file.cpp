#include "graders/media/ambrel/wave_file.h"

#include "platform/fs/fs.h"

namespace ambrel {
namespace {

constexpr size_t kHeadSize = 36;

uint16_t U16(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}
uint32_t U32(std::string_view b, size_t at) {
  return static_cast<uint32_t>(U16(b, at)) | (static_cast<uint32_t>(U16(b, at + 2)) << 16);
}

// Splits the first two channels of the raw data into byte arrays.
void SplitChannels(WaveRecord& r, size_t sampleBytes) {
  const size_t frameBytes = sampleBytes * r.channels;
  size_t frames = r.frames > 0 ? static_cast<size_t>(r.frames) : 0;
  if (frames > r.raw.size() / frameBytes) frames = r.raw.size() / frameBytes;
  if (r.channels == 1) {
    r.leftBytes.assign(r.raw.begin(), r.raw.begin() + static_cast<std::ptrdiff_t>(frames * sampleBytes));
    r.rightBytes = r.leftBytes;
  } else {
    r.leftBytes.reserve(frames * sampleBytes);
    r.rightBytes.reserve(frames * sampleBytes);
    for (size_t f = 0; f < frames; ++f) {
      const uint8_t* frame = r.raw.data() + f * frameBytes;
      r.leftBytes.insert(r.leftBytes.end(), frame, frame + sampleBytes);
      r.rightBytes.insert(r.rightBytes.end(), frame + sampleBytes, frame + 2 * sampleBytes);
    }
  }
  r.channelBytes = static_cast<int32_t>(r.leftBytes.size());
}

std::vector<double> Samples(const std::vector<uint8_t>& bytes, uint16_t bits) {
  std::vector<double> out;
  if (bits == 8) {
    out.reserve(bytes.size());
    for (uint8_t b : bytes) out.push_back(static_cast<double>(b) - 128.0);
  } else if (bits == 16) {
    out.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
      out.push_back(static_cast<int16_t>(static_cast<uint16_t>(bytes[i] | (bytes[i + 1] << 8))));
  }
  return out;
}

}  // namespace

bool ReadWaveFile(WaveRecord& r, std::string_view b) {
  r = WaveRecord();
  if (b.size() < kHeadSize) return false;
  const uint32_t formatSize = U32(b, 16);
  r.channels = U16(b, 22);
  r.samplesPerSec = U32(b, 24);
  r.avgBytesPerSec = U32(b, 28);
  r.blockAlign = U16(b, 32);
  r.bitsPerSample = U16(b, 34);
  size_t at = kHeadSize;
  if (formatSize > 16) {
    if (formatSize - 16 > b.size() - at) return false;
    at += formatSize - 16;
  }
  const size_t sampleBytes = r.bitsPerSample / 8;
  const uint64_t frameBytes = static_cast<uint64_t>(sampleBytes) * r.channels;
  if (frameBytes == 0) return false;

  bool factSeen = false;
  int32_t factFrames = 0;
  for (;;) {
    if (b.size() - at < 8) return false;  // no "data" chunk
    const std::string_view id = b.substr(at, 4);
    const uint32_t size = U32(b, at + 4);
    at += 8;
    if (size > b.size() - at) return false;  // the chunk runs past the end
    if (id == "fact") {
      if (size < 4) return false;
      factFrames = static_cast<int32_t>(U32(b, at));
      factSeen = true;
    } else {
      const int32_t frames = static_cast<int32_t>(size / frameBytes);
      if (factSeen && frames != factFrames) return false;
      r.frames = frames;
      r.duration = r.samplesPerSec ? static_cast<double>(frames) / r.samplesPerSec : 0.0;
      if (id == "data") {
        r.dataSize = size;
        r.raw.assign(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + size));
        break;
      }
    }
    // An odd-sized chunk is followed by a pad byte that its size leaves out.
    at += size;
    if (size % 2 && at < b.size()) ++at;
  }
  SplitChannels(r, sampleBytes);
  r.left = Samples(r.leftBytes, r.bitsPerSample);
  if (r.channels > 1) r.right = Samples(r.rightBytes, r.bitsPerSample);
  r.loaded = true;
  return true;
}

bool ReadWaveFileAt(WaveRecord& record, const std::string& path) {
  record = WaveRecord();
  std::string bytes;
  if (!platform::fs::ReadWholeFile(path, bytes)) return false;
  return ReadWaveFile(record, bytes);
}

}  // namespace ambrel
