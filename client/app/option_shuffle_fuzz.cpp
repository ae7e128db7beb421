// Fuzz target: the option cutting and relabelling of a choice question's
// text (the unscrambled text of a paper). Input: the question text.
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "client/app/option_shuffle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const int options = client::CountOptions(text);
  if (options < 0 || options > client::CChoiceShuffler::kMaxOptions) __builtin_trap();
  if (options == 0) return 0;
  std::vector<int> reversed(options);
  std::iota(reversed.rbegin(), reversed.rend(), 0);
  std::string out;
  if (client::ShuffleQuestionText(text, reversed, &out) && out.size() != text.size()) __builtin_trap();
  return 0;
}
