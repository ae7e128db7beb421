// Fuzz target: a mailbox file as the mail grader finds it. The input is the
// masked file; placed in an answer folder, it is read by every operation
// rule and by the selector.
#include <cstdint>
#include <string>

#include "graders/programs/posvelt/mail_grader.h"
#include "grading/support/caller_key.h"
#include "tests/fuzz/fuzz_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  velmora::fuzz::WriteFile(velmora::fuzz::Drive('D') / "KS" / "OE1" / "MAIL" / "MailboxManger.xml", bytes);
  posvelt::CMailGrader grader;
  grader.Run(
      "&&D&&\r\n"
      "&1 EMAIL(主题=a, 发件人=b, 收件人=c, 抄送人=, 密送=d, 邮件正文=e, 附件1=f) ReadMail(主题=a, 发件人=b)\r\n"
      "&1 EMAIL() SaveMail(主题=a, 收件人=c, 邮件正文=)\r\n&1 EMAIL() SendMail(方式=x, id=1)\r\n"
      "&1 EMAIL() DeleteMail(来源=x)\r\n&1 EMAIL() DownloadAtt(附件=*)\r\n&1 EMAIL() MoveMail(记录=x)\r\n"
      "&1 EMAIL() ComDeleteMail(时间=1)\r\n&1 EMAIL() ReplyMail(主题=a)\r\n",
      "D:\\KS\\OE1", grading::CallerKey());
  return 0;
}
