// Fuzz target: the gap-text block as an outside program leaves it. Input:
// the block's scrambled text; the first nine bytes after a "HLGAP" stand for
// the token looked up.
#include <cstdint>
#include <string>

#include "foundation/share/gap_text.h"
#include "foundation/share/share_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string block(reinterpret_cast<const char*>(data), size);
  const std::string entries = foundation::DecodeShareText(block);
  const size_t at = entries.find("HLGAP");
  const std::string token = at == std::string::npos ? "HLGAP0001" : entries.substr(at, 9);
  const std::string value = foundation::GapValue(entries, token);
  if (value.size() > entries.size()) __builtin_trap();
  return 0;
}
