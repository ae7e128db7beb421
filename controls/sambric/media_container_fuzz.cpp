// Fuzz target: the media container reader. The input is the container file.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "controls/sambric/media_container.h"
#include "platform/fs/fs.h"
#include "tests/fuzz/fuzz_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fz = velmora::fuzz;
  const std::string_view input = fz::AsText(data, size);
  const auto in = fz::Drive('D') / "in.hl";
  const auto out = fz::Drive('D') / "out.wav";
  fz::WriteFile(in, input);
  fz::RemoveFile(out);
  sambric::CMediaContainer container;
  const bool read = container.Read(platform::fs::FromNative(in), platform::fs::FromNative(out));
  std::string media;
  const bool decoded = sambric::CMediaContainer::DecodeBytes(input, media);
  // The file reader and the in-memory decoder agree on every input.
  if (read != decoded) __builtin_trap();
  if (read) {
    std::ifstream file(out, std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (written != media) __builtin_trap();
  }
  return 0;
}
