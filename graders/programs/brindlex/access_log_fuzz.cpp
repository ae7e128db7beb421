// Fuzz target: a web access log as the browser grader finds it. The input is
// the coded log file; placed in an answer folder, it is searched by "Scan".
#include <cstdint>
#include <string>

#include "graders/programs/brindlex/browser_grader.h"
#include "grading/support/caller_key.h"
#include "tests/fuzz/fuzz_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  velmora::fuzz::WriteFile(velmora::fuzz::Drive('D') / "KS" / "IE1" / "WebAccessLog", bytes);
  brindlex::CBrowserGrader grader;
  grader.Run(
      "&&D&&\r\nOpenFile WebAccessLog\r\n"
      "&1 RANGE::IEAPP -> Scan(HtmName=a.htm, HtmName=, HtmName=sub/b.htm)\r\n"
      "&1 File(filename=WebAccessLog, exist=TRUE, CRC32=0)\r\n",
      "D:\\KS\\IE1", grading::CallerKey());
  return 0;
}
