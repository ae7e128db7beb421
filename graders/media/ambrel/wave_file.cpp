/*
 * Parses WAVE bytes into a record whose sample and byte runs are views into one shared buffer. The
 * path entry loads the whole file and hands it to the in-memory reader, which takes the format
 * fields, walks the chunks and places the channel runs last. The loaded flag is set only at the
 * end, so a failed read can leave format fields filled in an unloaded record.
 */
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

// Points the runs at the first two channels of the raw data.
void PlaceChannels(WaveRecord& r, size_t sampleBytes) {
  const size_t frameBytes = sampleBytes * r.channels;
  size_t frames = r.frames > 0 ? static_cast<size_t>(r.frames) : 0;
  // Caps the count at the whole frames present, so no run reaches past the data; the division
  // needs the nonzero frame size the caller has checked.
  if (frames > r.raw.size() / frameBytes) frames = r.raw.size() / frameBytes;
  const auto* first = reinterpret_cast<const uint8_t*>(r.raw.data());
  r.leftBytes = WaveChannelBytes(first, frames, sampleBytes, frameBytes);
  r.rightBytes = r.channels == 1 ? r.leftBytes : WaveChannelBytes(first + sampleBytes, frames, sampleBytes, frameBytes);
  r.channelBytes = static_cast<int32_t>(r.leftBytes.size());
  // Other sizes, such as 24 bits, keep their byte runs but get empty sample runs.
  if (r.bitsPerSample != 8 && r.bitsPerSample != 16) return;
  r.left = WaveSamples(first, frames, frameBytes, r.bitsPerSample);
  if (r.channels > 1) r.right = WaveSamples(first + sampleBytes, frames, frameBytes, r.bitsPerSample);
}

}  // namespace

std::vector<double> WaveSamples::Values() const {
  std::vector<double> values(m_Count);
  for (size_t i = 0; i < m_Count; ++i) values[i] = (*this)[i];
  return values;
}

std::vector<uint8_t> WaveChannelBytes::Values() const {
  std::vector<uint8_t> values(m_Size);
  for (size_t k = 0; k < m_Size; ++k) values[k] = (*this)[k];
  return values;
}

bool ReadWaveFile(WaveRecord& r, std::string bytes) {
  r = WaveRecord();
  if (bytes.size() < kHeadSize) return false;
  // The string goes on the heap before any view is taken: moving a short string later could
  // relocate its characters and leave the views dangling.
  auto file = std::make_shared<const std::string>(std::move(bytes));
  const std::string_view b = *file;
  const uint32_t formatSize = U32(b, 16);
  r.channels = U16(b, 22);
  r.samplesPerSec = U32(b, 24);
  r.avgBytesPerSec = U32(b, 28);
  r.blockAlign = U16(b, 32);
  r.bitsPerSample = U16(b, 34);
  size_t at = kHeadSize;
  // With a format size of 18, two extra bytes are skipped and the walk starts at 38.
  if (formatSize > 16) {
    if (formatSize - 16 > b.size() - at) return false;
    at += formatSize - 16;
  }
  // Whole bytes only: fewer than 8 bits gives 0, which is rejected below before anything divides
  // by it.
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
      // A partial last frame is dropped: 10 bytes of 4-byte frames count as 2.
      const int32_t frames = static_cast<int32_t>(size / frameBytes);
      if (factSeen && frames != factFrames) return false;
      r.frames = frames;
      r.duration = r.samplesPerSec ? static_cast<double>(frames) / r.samplesPerSec : 0.0;
      if (id == "data") {
        r.dataSize = size;
        r.raw = b.substr(at, size);
        break;
      }
    }
    // An odd-sized chunk is followed by a pad byte that its size leaves out.
    at += size;
    // The bound keeps the position within the input, so the unsigned subtraction at the loop's top
    // cannot wrap.
    if (size % 2 && at < b.size()) ++at;
  }
  PlaceChannels(r, sampleBytes);
  r.file = std::move(file);
  r.loaded = true;
  return true;
}

bool ReadWaveFileAt(WaveRecord& record, const std::string& path) {
  record = WaveRecord();
  std::string bytes;
  if (!platform::fs::ReadWholeFile(path, bytes)) return false;
  return ReadWaveFile(record, std::move(bytes));
}

}  // namespace ambrel
