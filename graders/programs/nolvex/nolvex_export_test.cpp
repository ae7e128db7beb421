// libNolvex.so loaded by name as the dispatcher loads it, over action logs
// that the simulated FTP server wrote for real Python ftplib sessions; and a
// paper with a passing and a failing FTP question marked through Quillon.
#include <gtest/gtest.h>

#include <string>

#include "client/servers/ftp_server.h"
#include "client/servers/servers_testing.h"
#include "grading/support/caller_key.h"
#include "platform/fs/fs.h"
#include "platform/module/module.h"
#include "platform/time/clock.h"
#include "tests/fixtures/paper/quillon_marking.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"

namespace nolvex {
namespace {

using Export = double (*)(const char*, const char*, const char*);

constexpr const char* kRules =
    "OpenFile FtpActionLog\r\n"
    "&2 LOGIN(UserName=exam, PassWord=secret)\r\n"
    "&2 OPERATE(Oper=STOR, Path=up.txt)\r\n"
    "&2 OPERATE(Oper=RNFR, Path=old.txt)\r\n"
    "&2 OPERATE(Oper=RNTO, Path=new.txt)\r\n"
    "&1 OPERATE(Oper=DELE, Path=gone.txt)\r\n"
    "&1 OPERATE(Oper=STOR, Path=sub/inner.txt)\r\n";

class NolvexExport : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(library_.Load("Nolvex.dll")) << library_.error();
    score_ = library_.Function<Export>("Nolvex");
    ASSERT_NE(score_, nullptr);
  }
  // Runs the Python ftplib session (mode of ftp_session.py) against a
  // server serving folder, whose action log is folder\FtpActionLog.
  static void Session(const std::string& folder, const char* mode, const char* user = "exam",
                      int anonymous = 0) {
    ASSERT_TRUE(platform::fs::CreateDirectories(folder));
    velmora::servers::CFtpServer server;
    const int port = velmora::servers::testing::FreePort();
    server.SetControlPort(static_cast<uint16_t>(port));
    ASSERT_EQ(server.StartServer("exam", "secret", folder, folder + "\\FtpActionLog", anonymous), 0);
    std::string out;
    const std::string peer = (velmora::test::SourceDir() / "tests/peers/loggraders/ftp_session.py").string();
    EXPECT_EQ(velmora::test::Run({velmora::test::Python(), peer, mode, std::to_string(port), user, "secret"}, &out), 0)
        << out;
    EXPECT_EQ(out, "done\n");
    ASSERT_TRUE(server.WaitIdle(velmora::test::kEventWaitMs));
    server.StopServer();
  }
  double Score(const std::string& rules, const std::string& folder) {
    std::string rule = "&&D&&\r\n" + rules;
    return score_(rule.c_str(), folder.c_str(), grading::CallerKey());
  }

  velmora::test::TempRoot root_;
  platform::module::Library library_;
  Export score_ = nullptr;
};

TEST_F(NolvexExport, PythonFtplibSessionsGraded) {
  Session("D:\\KS\\0001\\FTP1", "pass");
  Session("D:\\KS\\0001\\FTP2", "fail");
  EXPECT_DOUBLE_EQ(Score(kRules, "D:\\KS\\0001\\FTP1"), 1.0);
  EXPECT_DOUBLE_EQ(Score(kRules, "D:\\KS\\0001\\FTP1\\"), 1.0);
  // Logged in and uploaded, but no rename, delete or sub-folder upload.
  EXPECT_DOUBLE_EQ(Score(kRules, "D:\\KS\\0001\\FTP2"), 0.4);
  // The uploaded file removed by hand afterwards no longer counts.
  ASSERT_TRUE(platform::fs::DeleteFile("D:\\KS\\0001\\FTP1\\up.txt"));
  EXPECT_DOUBLE_EQ(Score(kRules, "D:\\KS\\0001\\FTP1"), 0.8);
  // A wrong key, a group error (a message box, whatever came before).
  EXPECT_EQ(score_(("&&D&&\r\n" + std::string(kRules)).c_str(), "D:\\KS\\0001\\FTP2", "bad key"), 0.0);
  EXPECT_EQ(Score(std::string(kRules) + "EndAnd\r\n", "D:\\KS\\0001\\FTP2"), 0.0);
}

TEST_F(NolvexExport, AnonymousAtTheRoot) {
  Session("D:\\KS\\0001\\FTP3", "anon", "anonymous", 1);
  EXPECT_DOUBLE_EQ(Score("OpenFile FtpActionLog\r\n&10 LOGIN(Anonymous=anonymous)\r\n", "D:\\KS\\0001\\FTP3"), 1.0);
  EXPECT_DOUBLE_EQ(Score("OpenFile FtpActionLog\r\n&10 LOGIN(Anonymous=exam)\r\n", "D:\\KS\\0001\\FTP3"), 0.0);
}

// One paper with one FTP question (answer folder tag) marked by Quillon:
// the question's marks (of 10) and the kind code of its result.
void MarkThroughQuillon(const char* tag, float* score, int32_t* kind, double* total) {
  const velmora::test::QuillonMarking m = velmora::test::MarkPracticalPaper(
      {{"FTP操作题", 150, tag, velmora::test::PracticalText("上传、改名并删除文件。", kRules, tag)}});
  ASSERT_TRUE(m.marked) << m.error;
  *total = m.total;
  EXPECT_EQ(velmora::test::QuillonInt32At(m.results, 48), 1);
  *kind = velmora::test::QuillonFirstKind(m.results);
  *score = velmora::test::QuillonFirstScore(m.results);
}

TEST_F(NolvexExport, FtpQuestionsThroughQuillon) {
  Session("D:\\KS\\0001\\FTP1", "pass");
  Session("D:\\KS\\0001\\FTP2", "fail");
  platform::time::FakeClock clock;
  platform::time::SetClock(&clock);
  float score = -1;
  int32_t kind = 0;
  double total = -1;
  MarkThroughQuillon("FTP1", &score, &kind, &total);
  EXPECT_EQ(kind, 150);
  EXPECT_FLOAT_EQ(score, 10.0f);
  EXPECT_DOUBLE_EQ(total, 10.0);
  MarkThroughQuillon("FTP2", &score, &kind, &total);
  EXPECT_FLOAT_EQ(score, 4.0f);
  EXPECT_DOUBLE_EQ(total, 4.0);
  platform::time::SetClock(nullptr);
}

}  // namespace
}  // namespace nolvex
