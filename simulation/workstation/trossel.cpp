/*
 * Wraps trossel::RunWorkstationCheck for export and copies its results out only after success,
 * skipping an output whose pointer is null.
 */
#include "simulation/workstation/trossel.h"

#include <cstring>
#include <string>

#include "platform/text/text.h"
#include "simulation/workstation/workstation_check.h"

bool Trossel(int32_t* allPassed, char* report, const char* modulePath, int32_t paperKey) {
  int32_t passed = 0;
  std::string text;
  if (!trossel::RunWorkstationCheck(&passed, &text, modulePath, paperKey)) return false;
  if (allPassed) *allPassed = passed;
  if (report) {
    // The exam client's buffer is 64 KB: never more, and never half a character.
    size_t n = 0;
    while (n < text.size()) {
      const size_t width = platform::text::IsLeadByte(static_cast<unsigned char>(text[n])) ? 2 : 1;
      // One byte stays free for the zero: a two-byte character at n = 65534 would reach 65536 >
      // 65535, so copying stops.
      if (n + width > trossel::kReportLimit - 1) break;
      n += width;
    }
    std::memcpy(report, text.data(), n);
    report[n] = 0;
  }
  return true;
}
