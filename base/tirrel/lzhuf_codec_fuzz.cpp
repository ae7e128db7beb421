// Fuzz target: the LZHUF decoder of Tirrel's archive blocks. The input is
// one block ("QBFB" header and coded stream); it is decoded, and whatever
// comes out is coded and decoded again, which must give it back.
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/tirrel/lzhuf_codec.h"
#include "tests/fuzz/fuzz_kit.h"

namespace {

std::string Contents(std::FILE* file) {
  std::string bytes;
  std::fflush(file);
  std::rewind(file);
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
  return bytes;
}

std::FILE* Fresh(std::FILE*& file) {
  if (file) std::fclose(file);
  file = std::tmpfile();
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The size word may promise far more than the stream holds; outputs past
  // a few MB only cost time.
  if (size >= 12 && (data[10] | data[11]) != 0) return 0;
  static std::FILE *in, *out, *coded, *back;
  Fresh(in);
  if (size > 0) std::fwrite(data, 1, size, in);
  std::fflush(in);
  CQbxLzhufCodec decoder;
  if (decoder.Decode(in, Fresh(out), 0, 0) < 0) return 0;
  const std::string plain = Contents(out);
  std::rewind(out);
  CQbxLzhufCodec encoder, again;
  if (encoder.Encode(out, Fresh(coded), 0, 0, -1) < 0 || again.Decode(coded, Fresh(back), 0, 0) < 0 ||
      Contents(back) != plain)
    __builtin_trap();  // the coder must read back what it writes
  return 0;
}
