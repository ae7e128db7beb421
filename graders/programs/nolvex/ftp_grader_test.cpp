// The FTP grader's rules over action logs in the server's line format,
// coded here byte by byte (the reader itself is checked against Python).
#include "graders/programs/nolvex/ftp_grader.h"

#include <gtest/gtest.h>

#include "grading/support/caller_key.h"
#include "platform/fs/fs.h"
#include "platform/ui/ui.h"
#include "tests/testkit/temp_root.h"

namespace nolvex {
namespace {

constexpr const char* kFolder = "D:\\KS\\0001\\FTP1";

std::string Coded(const std::string& text) {
  std::string out;
  for (unsigned char b : text) out += static_cast<char>(((b << 4) | (b >> 4)) & 0xFF);
  return out;
}

// Lines as the server writes them (time stamp, user, command).
const char* const kLog =
    "20261214:050000:USER:exam PASS:secret:Logged In\r\n"
    "20261214:050001:USER:exam PWD:/\r\n"
    "20261214:050002:USER:exam STOR:D:/KS/0001/FTP1/up.txt\r\n"
    "20261214:050003:USER:exam STOR:D:/KS/0001/FTP1/back.txt\r\n"
    "20261214:050004:USER:exam DELE:D:/KS/0001/FTP1/back.txt\r\n"
    "20261214:050005:USER:exam DELE:D:/KS/0001/FTP1/gone.txt\r\n"
    "20261214:050006:USER:exam RNFR:D:/KS/0001/FTP1/old.txt\r\n"
    "20261214:050007:USER:exam RNFR:D:/KS/0001/FTP1/old.txt RNTO:D:/KS/0001/FTP1/new.txt\r\n"
    "20261214:050008:USER:exam MKD:D:/KS/0001/FTP1/sub\r\n"
    "20261214:050009:USER:exam STOR:D:/KS/0001/FTP1/sub/in.txt\r\n"
    "20261214:050010:USER:exam RETR:D:/KS/0001/FTP1/up.txt\r\n"
    "20261214:050011:USER:anonymous PWD:/\r\n";

class FtpGraderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::fs::CreateDirectories(std::string(kFolder) + "\\sub");
    for (const char* name : {"up.txt", "new.txt", "back.txt", "sub\\in.txt"}) Write(name, "x");
    Write("FtpActionLog", Coded(kLog));
    platform::ui::SetMessageSink(&sink_);
  }
  void TearDown() override { platform::ui::SetMessageSink(nullptr); }
  static void Write(const std::string& name, const std::string& bytes) {
    velmora::test::WriteFile(*platform::fs::ToNative(std::string(kFolder) + "\\" + name), bytes);
  }
  // The fraction of one rule line of weight 10 after the log was opened.
  double Line(const std::string& line, const char* open = "OpenFile FtpActionLog\r\n") {
    CFtpGrader grader;
    std::string rule = std::string("&&D&&\r\n") + open + "&10 " + line + "\r\n";
    return grader.Run(rule.c_str(), kFolder, grading::CallerKey());
  }

  velmora::test::TempRoot root_;
  platform::ui::RecordingSink sink_;
};

struct Case {
  const char* line;
  double fraction;
};

TEST_F(FtpGraderTest, RulesAgainstTheLog) {
  const Case cases[] = {
      {"LOGIN(UserName=exam, PassWord=secret)", 1.0},
      {"登录(username=exam, password=secret)", 1.0},
      {"LOGIN(UserName=exam)", 0.0},              // no password part in the pattern
      {"LOGIN(PassWord=secret)", 1.0},            // any user with that password
      {"LOGIN(UserName=exam, PassWord=wrong)", 0.0},
      {"LOGIN(Anonymous=anonymous, UserName=x)", 1.0},  // later arguments ignored
      {"LOGIN(UserName=x, Anonymous=anonymous)", 0.0},  // the tail stays on the pattern
      {"LOGIN(Anonymous=exam)", 1.0},
      {"LOGIN(Anonymous=guest)", 0.0},
      {"LOGIN", 1.0},
      {"LOGIN()", 1.0},
      {"OPERATE", 1.0},                                // any upload
      {"OPERATE(Oper=STOR, Path=up.txt)", 1.0},
      {"文件操作(Oper=STOR, Path=up.txt)", 1.0},
      {"operate(oper=STOR, path=up.txt)", 1.0},
      {"OPERATE(Oper=stor, Path=up.txt)", 0.0},        // the log holds upper case
      {"OPERATE(Oper=STOR, Path=missing.txt)", 0.0},
      {"OPERATE(Oper=DELE, Path=gone.txt)", 1.0},
      {"OPERATE(Oper=DELE, Path=back.txt)", 0.0},      // back in the folder
      {"OPERATE(Oper=DELE)", 1.0},                     // any delete
      {"OPERATE(Oper=RNFR, Path=old.txt)", 1.0},
      {"OPERATE(Oper=RNTO, Path=new.txt)", 1.0},
      {"OPERATE(Oper=RNTO, Path=old.txt)", 0.0},
      {"OPERATE(Oper=MKD, Path=sub)", 0.0},            // not one of the four
      {"OPERATE(Oper=RETR, Path=up.txt)", 0.0},
      {"OPERATE(Oper=STOR, Path=sub/in.txt)", 1.0},
      {"OPERATE(Oper=STOR, Path=sub\\in.txt)", 0.0},
      {"OPERATE(Path=x.txt, Oper=STOR, Path=up.txt)", 1.0},  // each Path starts afresh
      {"UNKNOWN(Oper=STOR)", 0.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(Line(c.line), c.fraction) << c.line;
  EXPECT_TRUE(sink_.boxes().empty());
}

TEST_F(FtpGraderTest, WithoutALog) {
  // Lines before any OpenFile, a missing log, OpenFile without a name.
  for (const char* open : {"", "OpenFile none.log\r\n", "OpenFile\r\n"}) {
    EXPECT_EQ(Line("LOGIN(UserName=exam, PassWord=secret)", open), 0.0) << open;
    EXPECT_EQ(Line("LOGIN(PassWord=secret)", open), 0.0) << open;
    EXPECT_EQ(Line("OPERATE(Oper=STOR, Path=up.txt)", open), 0.0) << open;
    EXPECT_EQ(Line("OPERATE", open), 0.0) << open;
    EXPECT_EQ(Line("LOGIN", open), 1.0) << open;
  }
  // A failed OpenFile keeps the log loaded before; OpenFile never scores.
  EXPECT_EQ(Line("LOGIN(UserName=exam, PassWord=secret)", "&20 OpenFile FtpActionLog\r\n&5 OpenFile none\r\n"), 1.0);
}

TEST_F(FtpGraderTest, GarbledLogLinesAndAZeroByte) {
  std::string log = std::string("\x01\xff garbage\r\n\r\nUSER:exam STOR:D:/KS/0001/FTP1/up.txt") +
                    "\r\nno end USER:exam PASS:secret:Logged In";
  Write("FtpActionLog", Coded(log));
  EXPECT_EQ(Line("OPERATE(Oper=STOR, Path=up.txt)"), 1.0);
  EXPECT_EQ(Line("LOGIN(UserName=exam, PassWord=secret)"), 1.0);
  // Text behind a zero byte is not read.
  Write("FtpActionLog", Coded("USER:exam STOR:D:/KS/0001/FTP1/up.txt\r\n") + std::string(1, '\0') +
                            Coded("USER:exam PASS:secret:Logged In\r\n"));
  EXPECT_EQ(Line("OPERATE(Oper=STOR, Path=up.txt)"), 1.0);
  EXPECT_EQ(Line("LOGIN(UserName=exam, PassWord=secret)"), 0.0);
  // An empty log file.
  Write("FtpActionLog", "");
  EXPECT_EQ(Line("LOGIN(PassWord=secret)"), 0.0);
}

TEST_F(FtpGraderTest, GroupsOverTheRules) {
  CFtpGrader grader;
  const char* rule =
      "&&D&&\r\nOpenFile FtpActionLog\r\n"
      "BeginAnd\r\n&3 LOGIN(UserName=exam, PassWord=secret)\r\n&3 OPERATE(Oper=STOR, Path=missing.txt)\r\nEndAnd\r\n"
      "BeginOr\r\n&2 OPERATE(Oper=RNTO, Path=old.txt)\r\n&4 OPERATE(Oper=RNTO, Path=new.txt)\r\nEndOr\r\n";
  EXPECT_DOUBLE_EQ(grader.Run(rule, kFolder, grading::CallerKey()), 0.4);
}

}  // namespace
}  // namespace nolvex
