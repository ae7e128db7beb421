// Fuzz target: an FTP action log as the grader finds it. The input is the
// coded log file; placed in an answer folder, it is loaded and searched by
// every rule kind.
#include <cstdint>
#include <string>

#include "graders/programs/nolvex/ftp_grader.h"
#include "graders/programs/ruleloop/coded_log.h"
#include "grading/support/caller_key.h"
#include "tests/fuzz/fuzz_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  ruleloop::DecodeLogBytes(bytes);
  velmora::fuzz::WriteFile(velmora::fuzz::Drive('D') / "KS" / "FTP1" / "FtpActionLog", bytes);
  nolvex::CFtpGrader grader;
  grader.Run(
      "&&D&&\r\nOpenFile FtpActionLog\r\n"
      "&1 LOGIN(UserName=exam, PassWord=secret)\r\n&1 LOGIN(Anonymous=anonymous)\r\n&1 LOGIN(PassWord=)\r\n"
      "&1 OPERATE\r\n&1 OPERATE(Oper=STOR, Path=a.txt)\r\n&1 OPERATE(Oper=DELE)\r\n"
      "&1 OPERATE(Oper=RNFR, Path=*)\r\n&1 OPERATE(Oper=RNTO, Path=..)\r\n",
      "D:\\KS\\FTP1", grading::CallerKey());
  return 0;
}
