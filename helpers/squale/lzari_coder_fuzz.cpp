// Fuzz target: the LZARI decoder of Squale's archives. The input is a coded
// file (the length word, then the code); it is expanded, and whatever comes
// out is coded and expanded again, which must give it back.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "helpers/squale/lzari_coder.h"
#include "tests/fuzz/fuzz_kit.h"

namespace {

std::string ReadNative(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The length word may promise far more than the code can hold; outputs
  // past a few MB only cost time.
  if (size >= 4 && (data[2] | data[3]) != 0) return 0;
  const auto drive = velmora::fuzz::Drive('D');
  velmora::fuzz::WriteFile(drive / "in.lza", velmora::fuzz::AsText(data, size));
  squale::CLzariCoder decoder;
  if (!decoder.DecodeFile("D:\\in.lza", "D:\\out.bin")) return 0;
  squale::CLzariCoder encoder, again;
  if (!encoder.EncodeFile("D:\\out.bin", "D:\\re.lza") || !again.DecodeFile("D:\\re.lza", "D:\\re.bin") ||
      ReadNative(drive / "out.bin") != ReadNative(drive / "re.bin"))
    __builtin_trap();  // the coder must read back what it writes
  return 0;
}
