// Fuzz target: the script interpreter alone, with a short time limit, on
// the input as program text. The allocator is held to a few hundred
// megabytes, so a script whose memory grows without bound (a string doubled
// in a loop, an ever longer output) is found as a crash instead of running
// the machine out of memory.
#include <cstdint>
#include <string>

#include "graders/programs/calvone/vb_script.h"
#include "tests/fuzz/fuzz_kit.h"

extern "C" const char* __asan_default_options() {
  return "hard_rss_limit_mb=1536:max_allocation_size_mb=256:allocator_may_return_null=0";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace calvone;
  const std::string code(velmora::fuzz::AsText(data, size));
  VBScriptObject host;
  std::string error;
  RunVbScript(code, host, error, std::chrono::milliseconds(200));
  return 0;
}
