// Fuzz target: the Paint answer file "2" as a recorder leaves it, and the
// rule text. The input is read as an answer file and, as text, as a rule
// text; the expected records are scored against the candidate's.
#include <cstdint>
#include <string>

#include "graders/media/paivel/paint_matching.h"
#include "graders/media/paivel/paint_rule_text.h"
#include "platform/text/text.h"
#include "tests/fuzz/fuzz_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace paivel;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  PaintRecordList candidate, expected;
  ReadPaintAnswerFile(bytes, candidate);
  ParsePaintRuleText(platform::text::LowerAscii(std::string(velmora::fuzz::AsText(data, size))), expected);
  ScorePaintOperations(expected, candidate);
  ScorePaintOperations(candidate, expected);
  return 0;
}
