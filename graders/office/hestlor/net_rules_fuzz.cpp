// Fuzz target: the Internet-settings marking on a rule text from a paper,
// against an answer folder with one file (the special-folder items look
// there) and whatever the registry store holds.
#include <cstdint>
#include <string>

#include "graders/office/hestlor/net_result_marker.h"
#include "tests/fuzz/fuzz_kit.h"

namespace {

constexpr const char* kAnswerFolder = "D:\\KS\\0001\\NET1";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Written for every input: the driver empties the drives before each one.
  velmora::fuzz::WriteFile(velmora::fuzz::Drive('D') / "KS" / "0001" / "NET1" / "a.txt", "a");
  const std::string rules(reinterpret_cast<const char*>(data), size);
  hestlor::CNetResultMarker marker;
  marker.Run(rules, kAnswerFolder);
  if (marker.m_nCurLine < 1 || marker.m_nCurLine > marker.m_nLineCount + 1) __builtin_trap();
  return 0;
}
