// Fuzz target: the review data of a command line and a plain launch text.
// Input: the command line, the separator, the launch text. Every text field
// must end inside its record field.
#include <cstdint>
#include <cstring>

#include "client/app/practice_start.h"
#include "tests/fuzz/fuzz_kit.h"

namespace {
template <size_t N>
void CheckField(const char (&field)[N]) {
  if (strnlen(field, N) >= N) __builtin_trap();
}
void Check(const client::StartRecords& r) {
  CheckField(r.settings.PaperFolder);
  CheckField(r.settings.ExamID);
  CheckField(r.settings.TestSets);
  CheckField(r.settings.EnvText20);
  CheckField(r.candidate.ExamineeID);
  CheckField(r.candidate.ExamineeName);
  CheckField(r.candidate.TestCCID);
  CheckField(r.candidate.StartTime);
  CheckField(r.candidate.EndTime);
  CheckField(r.candidate.IpAddr);
  CheckField(r.candidate.WSDirect);
  if (r.settings.EnvValue11 < 0) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parts = velmora::fuzz::SplitParts(data, size, 2);
  client::StartRecords r;
  if (client::ParseReviewData(parts[0], &r)) Check(r);
  if (client::ParseLaunchText(parts[1], &r)) Check(r);
  return 0;
}
