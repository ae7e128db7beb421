// Fuzz target: the start mode from a command line and the text of the
// launch block. Input: the command line, the separator, the block's text.
#include <cstdint>

#include "client/app/start_mode.h"
#include "tests/fuzz/fuzz_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parts = velmora::fuzz::SplitParts(data, size, 2);
  const std::string share(parts[1]);
  const int mode = client::StartModeOf(parts[0], [&] { return share; });
  if (mode != 100 && mode != 200 && mode != 300 && mode != 1000) __builtin_trap();
  const std::string marked = client::MarkedData(parts[0]);
  if (marked.size() > parts[0].size()) __builtin_trap();
  return 0;
}
