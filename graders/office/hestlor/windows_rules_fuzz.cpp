// Fuzz target: the Windows-operation marker on a rule text from a paper and
// an archive from the candidate. The input is two parts: the rule text
// (marked against a small answer tree) and the bytes of x.zip in the answer
// folder; the first line of the rule text is also read as a date.
#include <cstdint>
#include <string>

#include "graders/office/hestlor/date_text.h"
#include "graders/office/hestlor/mark_windows.h"
#include "platform/fs/fs.h"
#include "tests/fuzz/fuzz_kit.h"

namespace {

constexpr const char* kAnswerFolder = "D:\\KS\\0001\\WIN1";

void MakeTree() {
  const auto folder = velmora::fuzz::Drive('D') / "KS" / "0001" / "WIN1";
  velmora::fuzz::WriteFile(folder / "a.txt", "123456789");
  velmora::fuzz::WriteFile(folder / "src" / "1.txt", "1");
  velmora::fuzz::WriteFile(folder / "src" / "deep" / "2.txt", "2");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool made = (MakeTree(), true);
  (void)made;
  const auto parts = velmora::fuzz::SplitParts(data, size, 2);
  velmora::fuzz::WriteFile(velmora::fuzz::Drive('D') / "KS" / "0001" / "WIN1" / "x.zip", parts[1]);
  const std::string rules(parts[0]);
  int year = 0, month = 0, day = 0;
  if (hestlor::ParseDateText(rules.substr(0, rules.find('\n')), year, month, day) &&
      (month < 1 || month > 12 || day < 1 || day > 31))
    __builtin_trap();  // a date it accepts is a real one
  hestlor::CQbxMarkWindows marker;
  const double r = marker.MarkRules(rules.c_str(), kAnswerFolder, nullptr);
  if (!(r >= 0.0 && r <= 1.0)) __builtin_trap();  // the capped fraction
  return 0;
}
