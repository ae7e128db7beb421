// Fuzz target: the typing answer file "<ticket>HZ.HLA". The input is the
// stored file; it is read with two keys (one of them 0, which leaves the
// units as stored) and its sections are taken apart as GetSAnswer does.
#include <cstdint>
#include <string>

#include "helpers/ravelle/typing_answer_file.h"
#include "tests/fuzz/fuzz_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ravelle;
  velmora::fuzz::WriteFile(velmora::fuzz::Drive('D') / "KS" / "0001HZ.HLA", velmora::fuzz::AsText(data, size));
  for (const char* key : {"1234", "0"}) {
    CTypingAnswerFile file;
    if (file.Read(key, "0001", "D:\\KS") == CTypingAnswerFile::Result::kOk) {
      const TypingSections& s = file.sections();
      SectionNumber(s.typingTime);
      SectionNumber(s.remaining);
      ToGbk(s.answer);
      ToGbk(s.standard);
    }
  }
  // The plain text straight to the section parser.
  std::u16string units(size / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  std::u16string copy = units;
  Scramble(copy, 4660);
  Unscramble(copy, 4660);
  if (copy != units) __builtin_trap();
  ParseSections(units);
  return 0;
}
