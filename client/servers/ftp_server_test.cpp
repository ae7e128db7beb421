#include "client/servers/ftp_server.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "client/servers/servers_testing.h"
#include "platform/fs/fs.h"

namespace velmora::servers {
namespace {

using velmora::test::ReadFile;

using velmora::test::WriteFile;
using namespace velmora::servers::testing;

class FtpServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(root_.drive('c') / "ftp" / "hello.txt", "hello world");
    WriteFile(root_.drive('c') / "ftp" / ".hidden", "h");
    std::filesystem::create_directories(root_.drive('c') / "ftp" / "sub");
    std::filesystem::create_directories(root_.drive('c') / "q");
    port_ = FreePort();
    server_.SetControlPort(static_cast<uint16_t>(port_));
  }
  int Start(int anonymous = 0) {
    return server_.StartServer("exam", "secret", "C:\\ftp", "C:\\q\\ftp.log", anonymous);
  }
  std::string Log(const char* name = "ftp.log") { return DecodeLog((root_.drive('c') / "q" / name).string()); }
  // Log lines without their time stamps.
  std::vector<std::string> LogLines(const char* name = "ftp.log") {
    std::vector<std::string> lines;
    std::string text = Log(name);
    std::regex stamp(R"(^\d{8}:\d{6}:)");
    size_t pos = 0, crlf;
    while ((crlf = text.find("\r\n", pos)) != std::string::npos) {
      std::string line = text.substr(pos, crlf - pos);
      EXPECT_TRUE(std::regex_search(line, stamp)) << line;
      lines.push_back(line.size() > 16 ? line.substr(16) : line);
      pos = crlf + 2;
    }
    EXPECT_EQ(pos, text.size()) << "log does not end in CR LF";
    return lines;
  }
  // Logs in over a raw connection and returns it.
  std::unique_ptr<RawClient> Login(const std::string& user = "exam", const std::string& pass = "secret") {
    auto c = std::make_unique<RawClient>(port_);
    EXPECT_EQ(c->Line(), "220 Browser Ftp Server.\r\n");
    c->Send("USER " + user + "\r\n");
    c->Line();
    c->Send("PASS " + pass + "\r\n");
    EXPECT_EQ(c->Line(), "230 User Logged In.\r\n");
    return c;
  }
  std::string Ask(RawClient& c, const std::string& command) {
    c.Send(command + "\r\n");
    return c.Line();
  }

  velmora::test::TempRoot root_;
  CFtpServer server_;
  int port_ = 0;
};

TEST_F(FtpServerTest, StartServerResultCodes) {
  EXPECT_EQ(server_.StartServer("Anonymous", "x", "C:\\ftp", "C:\\q\\l", 0), 3);
  EXPECT_EQ(server_.StartServer("exam", "x", "C:\\missing", "C:\\q\\l", 0), 3);
  EXPECT_EQ(server_.StartServer("exam", "x", "C:\\missing", "C:\\q\\l", 1), 4);
  EXPECT_EQ(server_.StartServer("exam", "", "C:\\ftp", "C:\\q\\l", 0), 3);

  // A port that is taken is a failure, not "started".
  int busy = net::OpenListener(net::ServerAddress(), static_cast<uint16_t>(port_), 1);
  ASSERT_GE(busy, 0);
  EXPECT_EQ(Start(), 2);
  server_.StopServer();
  net::CloseSocket(busy);

  ASSERT_EQ(Start(), 0);
  EXPECT_EQ(Start(), 0);  // already listening: nothing changes
  // Stop and start at once, as between two questions.
  EXPECT_EQ(server_.StopServer(), 0);
  EXPECT_FALSE(server_.IsListening());
  ASSERT_EQ(Start(), 0);
  auto c = Login();
  EXPECT_EQ(Ask(*c, "PWD"), "257 \"/\" is current directory.\r\n");
}

TEST_F(FtpServerTest, PythonFtplibSessionAndActionLog) {
  ASSERT_EQ(Start(), 0);
  std::string out;
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), PeerScript("ftp_peer.py"), "full", std::to_string(port_), "exam", "secret"},
                &out),
            0)
      << out;
  EXPECT_EQ(out,
            "pwd /\n"
            "list hello.txt sub\n"
            "retr hello world\n"
            "size 25600\n"
            "pwd /newdir\n"
            "pwd /\n"
            "nlst . .. .hidden hello.txt moved.bin newdir sub\n"
            "nlst . .. .hidden hello.txt sub\n"
            "done\n");
  ASSERT_TRUE(server_.WaitIdle(velmora::test::kEventWaitMs));
  std::vector<std::string> want = {
      "USER:exam PASS:secret:Logged In",
      "USER:exam PWD:/",
      "USER:exam TYPE:A",
      "PASV",
      "USER:exam LIST:OK",
      "USER:exam TYPE:I",
      "PASV",
      "USER:exam RETR:C:/ftp/hello.txt",
      "USER:exam TYPE:I",
      "PASV",
      "USER:exam STOR:C:/ftp/up.bin",
      "USER:exam SIZE:25600:C:/ftp/up.bin",
      "USER:exam MKD:C:/ftp/newdir",
      "USER:exam CWD:/newdir",
      "USER:exam PWD:/newdir",
      "USER:exam CDUP:/",
      "USER:exam PWD:/",
      "USER:exam RNFR:C:/ftp/up.bin",
      "USER:exam RNFR:C:/ftp/up.bin RNTO:C:/ftp/moved.bin",
      "USER:exam TYPE:A",
      "PASV",
      "USER:exam LIST:OK",
      "USER:exam DELE:C:/ftp/moved.bin",
      "USER:exam RMD:C:/ftp/newdir",
      "USER:exam TYPE:A",
      "PASV",
      "USER:exam LIST:OK",
      "USER:exam QUIT",
  };
  std::vector<std::string> got = LogLines();
  ASSERT_EQ(got.size(), want.size()) << Log();
  std::regex pasv(R"(^USER:exam PASV:\(127,0,0,1,\d+,\d+\)$)");
  for (size_t i = 0; i < want.size(); ++i) {
    if (want[i] == "PASV") EXPECT_TRUE(std::regex_match(got[i], pasv)) << got[i];
    else EXPECT_EQ(got[i], want[i]);
  }
  EXPECT_EQ(ReadFile(root_.drive('c') / "ftp" / "hello.txt"), "hello world");
}

TEST_F(FtpServerTest, RepliesAndRefusals) {
  ASSERT_EQ(Start(), 0);
  RawClient c(port_);
  EXPECT_EQ(c.Line(), "220 Browser Ftp Server.\r\n");
  // Replies before login, a lower-case command word, a case-sensitive name.
  EXPECT_EQ(Ask(c, "PWD"), "530 Please login with USER and PASS.\r\n");
  EXPECT_EQ(Ask(c, "user Exam"), "331 Password required for this user.\r\n");
  EXPECT_EQ(Ask(c, "PASS secret"), "530 Please login with valid USER and PASS.\r\n");
  EXPECT_EQ(Ask(c, "USER"), "501 Invalid number of arguments.\r\n");
  // Two commands in one packet, a line ending in LF only.
  c.Send("USER exam\r\nPASS secret\n");
  EXPECT_EQ(c.ReadUntil("230 User Logged In.\r\n"),
            "331 Password required for this user.\r\n230 User Logged In.\r\n");

  const std::pair<const char*, const char*> table[] = {
      {"NOOP", "200 NOOP Command Successful.\r\n"},
      {"HELP", "500 No Help Available.\r\n"},
      {"SYST", "215 UNIX Type: L8\r\n"},
      {"STRU R", "504 STRU failled. Parametre not implemented\r\n"},
      {"MODE Z", "504 \"Z\": Unsupported transfer MODE.\r\n"},
      {"MODE C", "502 MODE non-implemented.\r\n"},
      {"TYPE X", "550 Error - unknown binary mode.\r\n"},
      // Departures from RFC 959 kept: EPSV unknown, MKD answers 250.
      {"EPSV", "500 Command not understood.\r\n"},
      {"LIST", "425 Can't open data connection.\r\n"},
      {"STOR x.txt", "425 Can't open data connection.\r\n"},
      {"RNTO b", "503 Bad sequence of commands\r\n"},
      {"CDUP", "250 CDUP command successful.\r\n"},
      {"PWD", "257 \"/\" is current directory.\r\n"},
      {"CWD ../../..", "250 CWD command successful.\r\n"},
      {"PWD", "257 \"/\" is current directory.\r\n"},
      {"CWD nothere", "550 No such file or directory.\r\n"},
      {"SIZE ../../../etc/hostname", "550 No such file.\r\n"},
      {"SIZE ..\\..\\hello.txt", "213 11\r\n"},
      {"MDTM", "501 Invalid number of arguments.\r\n"},
      {"MKD sub", "550 File Already Exists.\r\n"},
      {"RMD gone", "550 Directory not found.\r\n"},
      {"DELE gone", "550 No such file.\r\n"},
      {"REST", "501 Syntax error in arguments.\r\n"},
      {"PORT 1,2,3", "501 Syntax error in arguments.\r\n"},
      // Data connections only to the client's own address.
      {"PORT 10,0,0,1,4,1", "501 Syntax error in arguments.\r\n"},
      {"PORT 127,0,0,1,0,0", "501 Syntax error in arguments.\r\n"},
      {"PORT 127,0,0,1,4,1", "200 PORT command successful.\r\n"},
  };
  for (const auto& [command, reply] : table) EXPECT_EQ(Ask(c, command), reply) << command;
  c.Send("FEAT\r\n");
  EXPECT_EQ(c.ReadUntil("211 End\r\n"), "211-Features:\r\n MDTM\r\n SIZE\r\n211 End\r\n");
  EXPECT_EQ(Ask(c, "STAT"), "211 :: FtpServer / Browser FTP Server:: ftpadmin@haldenmail.com\r\n");
  // An over-long line without its end closes the session.
  c.Send(std::string(300, 'A'));
  EXPECT_EQ(c.ReadAll(), "");
}

TEST_F(FtpServerTest, PassiveConnectionNeverMadeTimesOut) {
  server_.SetDataTimeout(300);
  ASSERT_EQ(Start(), 0);
  auto c = Login();
  EXPECT_EQ(Ask(*c, "PASV").substr(0, 4), "227 ");
  EXPECT_EQ(Ask(*c, "LIST"), "425 Can't open data connection.\r\n");
  EXPECT_EQ(Ask(*c, "NOOP"), "200 NOOP Command Successful.\r\n");
}

TEST_F(FtpServerTest, UnfinishedLineTimesOut) {
  server_.SetLineTimeout(300);
  ASSERT_EQ(Start(), 0);
  auto c = Login();
  c->Send("NOO");
  EXPECT_EQ(c->ReadAll(), "");
}

TEST_F(FtpServerTest, AnonymousHasEveryRightUnlessGrantedFewer) {
  // Five arguments, as the question environment calls it: all rights.
  ASSERT_EQ(Start(1), 0);
  auto c = Login("ANONYMOUS", "guest");
  EXPECT_EQ(Ask(*c, "MKD made"), "250 MKD command successful.\r\n");
  EXPECT_EQ(Ask(*c, "RMD made"), "250 Directory deleted successfully.\r\n");
  EXPECT_EQ(Ask(*c, "RNFR hello.txt"), "350 File or directory exists, ready for destination name.\r\n");
  EXPECT_EQ(Ask(*c, "RNTO hi.txt"), "250 Rename successful.\r\n");
  EXPECT_EQ(Ask(*c, "DELE hi.txt"), "250 DELE command successful.\r\n");
  EXPECT_EQ(Ask(*c, "QUIT"), "221 Goodbye.\r\n");
  // The session has ended once the server is idle: every line is written.
  ASSERT_TRUE(server_.WaitIdle(velmora::test::kEventWaitMs));
  std::vector<std::string> want = {
      "USER:anonymous MKD:C:/ftp/made", "USER:anonymous RMD:C:/ftp/made", "USER:anonymous RNFR:C:/ftp/hello.txt",
      "USER:anonymous RNFR:C:/ftp/hello.txt RNTO:C:/ftp/hi.txt", "USER:anonymous DELE:C:/ftp/hi.txt",
      "USER:anonymous QUIT"};
  EXPECT_EQ(LogLines(), want);

  // The optional sixth argument grants fewer rights.
  CFtpServer other;
  int otherPort = FreePort();
  other.SetControlPort(static_cast<uint16_t>(otherPort));
  WriteFile(root_.drive('c') / "ftp" / "keep.txt", "k");
  ASSERT_EQ(other.StartServer("exam", "secret", "C:\\ftp", "C:\\q\\b.log", 1, kFtpRightRetrieve | kFtpRightList), 0);
  RawClient d(otherPort);
  d.Line();
  EXPECT_EQ(Ask(d, "USER anonymous"), "230 User Logged In.\r\n");
  EXPECT_EQ(Ask(d, "PWD"), "257 \"/\" is current directory.\r\n");
  EXPECT_EQ(Ask(d, "STOR x"), "550 Permission denied.\r\n");
  EXPECT_EQ(Ask(d, "DELE keep.txt"), "550 Permission denied.\r\n");
  EXPECT_EQ(Ask(d, "MKD d"), "550 Permission denied.\r\n");
  // After USER anonymous, another user with a wrong password is refused.
  EXPECT_EQ(Ask(d, "USER exam"), "331 Password required for this user.\r\n");
  EXPECT_EQ(Ask(d, "PASS wrong"), "530 Please login with valid USER and PASS.\r\n");
  EXPECT_EQ(Ask(d, "QUIT"), "221 Goodbye.\r\n");
  ASSERT_TRUE(other.WaitIdle(velmora::test::kEventWaitMs));
  want = {"USER:anonymous PWD:/", "USER:exam QUIT"};
  EXPECT_EQ(LogLines("b.log"), want);
  EXPECT_TRUE(std::filesystem::exists(root_.drive('c') / "ftp" / "keep.txt"));
}

TEST_F(FtpServerTest, CurlPassiveActiveAndResumedUpload) {
  ASSERT_EQ(Start(), 0);
  const std::string base = "ftp://exam:secret@127.0.0.1:" + std::to_string(port_) + "/";
  std::string out;
  ASSERT_EQ(velmora::test::Run({"curl", "-s", "--max-time", "20", base + "hello.txt"}, &out), 0);
  EXPECT_EQ(out, "hello world");
  ASSERT_EQ(velmora::test::Run({"curl", "-s", "--max-time", "20", "-P", "127.0.0.1", base + "hello.txt"}, &out), 0);
  EXPECT_EQ(out, "hello world");
  ASSERT_EQ(velmora::test::Run({"curl", "-s", "--max-time", "20", "-l", base}, &out), 0);
  EXPECT_NE(out.find("hello.txt"), std::string::npos);

  auto local = root_.root() / "part.txt";
  WriteFile(local, "0123456789");
  WriteFile(root_.drive('c') / "ftp" / "part.txt", "01234");
  ASSERT_EQ(velmora::test::Run({"curl", "-s", "--max-time", "20", "-C", "-", "-T", local.string(), base + "part.txt"}, &out), 0);
  EXPECT_EQ(ReadFile(root_.drive('c') / "ftp" / "part.txt"), "0123456789");
  ASSERT_EQ(velmora::test::Run({"curl", "-s", "--max-time", "20", "-P", "127.0.0.1", "-T", local.string(), base + "active.txt"},
                &out),
            0);
  EXPECT_EQ(ReadFile(root_.drive('c') / "ftp" / "active.txt"), "0123456789");
  ASSERT_TRUE(server_.WaitIdle(velmora::test::kEventWaitMs));
  std::string log = Log();
  EXPECT_NE(log.find("USER:exam APPE:C:/ftp/part.txt\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("USER:exam STOR:C:/ftp/active.txt\r\n"), std::string::npos) << log;
}

TEST_F(FtpServerTest, LftpListGetAndContinuedPut) {
  ASSERT_EQ(Start(), 0);
  auto local = root_.root() / "big.txt";
  std::string content(50000, 'x');
  WriteFile(local, content);
  WriteFile(root_.drive('c') / "ftp" / "big.txt", content.substr(0, 20000));
  std::string script = "set net:max-retries 1; set net:timeout 10; set ftp:ssl-allow no; "
                       "open -u exam,secret -p " + std::to_string(port_) + " 127.0.0.1; ls; "
                       "get hello.txt -o " + (root_.root() / "got.txt").string() + "; "
                       "put -c " + local.string() + " -o big.txt; bye";
  std::string out;
  ASSERT_EQ(velmora::test::Run({"lftp", "-c", script}, &out), 0) << out;
  EXPECT_NE(out.find("hello.txt"), std::string::npos) << out;
  EXPECT_EQ(ReadFile(root_.root() / "got.txt"), "hello world");
  EXPECT_EQ(ReadFile(root_.drive('c') / "ftp" / "big.txt"), content);
}

// Links below the home folder lead nowhere outside it: Python's ftplib can
// neither read nor write through them. The home lies on a drive, where the
// file layer opens no link at all, so a link to a file inside is refused too.
TEST_F(FtpServerTest, LinksBelowTheHomeNeverLeadOutside) {
  const auto home = root_.drive('c') / "ftp";
  WriteFile(root_.drive('c') / "secret.txt", "outside secret");
  std::filesystem::create_symlink("../secret.txt", home / "link.txt");
  std::filesystem::create_directory_symlink("..", home / "updir");
  std::filesystem::create_symlink("../created.txt", home / "dangling.txt");
  std::filesystem::create_symlink("hello.txt", home / "inside.txt");
  ASSERT_EQ(Start(), 0);
  std::string out;
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), PeerScript("ftp_peer.py"), "links", std::to_string(port_),
                                "exam", "secret"},
                               &out),
            0)
      << out;
  EXPECT_EQ(out,
            "retr-link 550\n"
            "retr-through-updir 550\n"
            "stor-through-updir 553\n"
            "stor-dangling 553\n"
            "cwd-updir 550\n"
            "size-link 550\n"
            "dele-through-updir 550\n"
            "retr-inside-link 550\n"
            "stor-plain ok \n");
  EXPECT_EQ(ReadFile(root_.drive('c') / "secret.txt"), "outside secret");
  EXPECT_FALSE(std::filesystem::exists(root_.drive('c') / "x"));
  EXPECT_FALSE(std::filesystem::exists(root_.drive('c') / "created.txt"));
  EXPECT_EQ(ReadFile(home / "plain.txt"), "mine");
}

TEST_F(FtpServerTest, TwoHundredConcurrentSessionsLeaveNothingBehind) {
  ASSERT_EQ(Start(), 0);
  const int baseline = ThreadsOfProcess();
  const int descriptors = DescriptorsOfProcess();
  const int kClients = std::getenv("FTP_LOAD_CLIENTS") ? std::atoi(std::getenv("FTP_LOAD_CLIENTS")) : 200;
  // One interpreter with a thread per client keeps the load on the server.
  std::string out;
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), PeerScript("ftp_peer.py"), "loadmany",
                                std::to_string(port_), "exam", "secret", std::to_string(kClients)},
                               &out),
            0);
  EXPECT_EQ(out.substr(0, 9), "failed 0 ") << out;
  ASSERT_TRUE(server_.WaitIdle(velmora::test::kEventWaitMs));
  EXPECT_EQ(server_.SessionCount(), 0);
  // Session threads end just after their sessions are counted out.
  EXPECT_TRUE(WaitUntil([&] { return ThreadsOfProcess() == baseline; })) << ThreadsOfProcess() << " threads";
  EXPECT_TRUE(WaitUntil([&] { return DescriptorsOfProcess() == descriptors; })) << DescriptorsOfProcess();
  std::string log = Log();
  size_t stores = 0;
  for (size_t p = 0; (p = log.find(" STOR:", p)) != std::string::npos; ++p) ++stores;
  EXPECT_EQ(stores, static_cast<size_t>(kClients));
}

}  // namespace
}  // namespace velmora::servers
