// Fuzz target: the score report formatter. The input is the unscrambled
// marking log that the dispatcher wrote.
#include <cstdint>
#include <string>

#include "client/examscreen/screen/score_report.h"
#include "tests/fuzz/fuzz_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string report;
  velmora::examscreen::FormatScoreReport(std::string(velmora::fuzz::AsText(data, size)), report,
                                         [](int block, int question) {
                                           if (block < 0 || question < 0) __builtin_trap();
                                           return std::string("{\\rtf1 x}");
                                         });
  // Every line ends as a piece of its own.
  if (report.size() < 8 || report.compare(report.size() - 8, 8, "halden\r\n") != 0) __builtin_trap();
  return 0;
}
