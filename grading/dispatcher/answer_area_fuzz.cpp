// Fuzz target: the answer-area marking of a candidate's answer sheet
// (<ticket>.HLA). The input is the sheet's document text; it is stored
// masked as the exam screen stores it and marked for a few topics.
#include <cstdint>
#include <string>

#include "foundation/xml/xml_mask.h"
#include "grading/dispatcher/mark_dispatcher.h"
#include "tests/fuzz/fuzz_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string masked(velmora::fuzz::AsText(data, size));
  for (char& c : masked) c = static_cast<char>(c ^ foundation::kXmlFileMask);
  velmora::fuzz::WriteFile(velmora::fuzz::Drive('D') / "KS" / "0001.HLA", masked);
  const int topics[][2] = {{0, 0}, {1, 0}, {3, 0}, {3, 1}};
  for (const auto& t : topics) {
    quillon::CMarkDispatcher dispatcher;
    double full = 0.0;
    const double score = dispatcher.MarkAnswerArea("D:\\KS", "0001", t[0], t[1], &full, 0);
    if (score != score || full != full) __builtin_trap();  // never NaN
  }
  return 0;
}
