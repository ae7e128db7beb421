#include "client/examscreen/screen/question_env.h"

#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>

#include "client/examscreen/screen/hosts_block.h"
#include "client/servers/servers_testing.h"
#include "platform/fs/fs.h"
#include "platform/registry/registry.h"
#include "platform/ui/ui.h"
#include "tests/testkit/temp_root.h"

namespace velmora::examscreen {
namespace {

namespace fsys = std::filesystem;
using velmora::test::ReadFile;
using velmora::test::WriteFile;

TEST(EnvScriptTest, ReadsLinesAsTheScriptRulesSay) {
  struct Case {
    const char* script;
    std::vector<std::string> values;  // FTP keys without HOSTCHANGE=
    const char* hostLines;
  } cases[] = {
      // Lower case reads as upper case, every value upper-cased.
      {"workpath=ftp\\root\nusername=Exam\npassword=s3cret\nanonymous=true\nlogfilename=\\ftp.log\n",
       {"FTP\\ROOT", "EXAM", "S3CRET", "TRUE", "\\FTP.LOG"}, ""},
      // A key inside its line decides, its value cut by length.
      {"  XUSERNAME=ABC  \r\n", {"", "=ABC", "", "", ""}, ""},
      // The first key of the table order found in the line wins.
      {"PASSWORD=USERNAME=X", {"", "USERNAME=X", "", "", ""}, ""},
      // A later line replaces; HOSTCHANGE= lines collect in order.
      {"USERNAME=A\r\nHOSTCHANGE=1.2.3.4=>ftp.a\r\nUSERNAME=B\r\nHOSTCHANGE=5.6.7.8=>www.b\r\nnothing here",
       {"", "B", "", "", ""}, "1.2.3.4=>FTP.A\r\n5.6.7.8=>WWW.B\r\n"},
      // No "\n" at the end, blanks around the value, an empty script.
      {"WORKPATH=   \\a b  ", {"\\A B", "", "", "", ""}, ""},
      {"", {"", "", "", "", ""}, ""},
      // Blank and white-space lines between the keys are passed over.
      {"\r\n  \r\n\n USERNAME=a \r\n\t\r\n\nPASSWORD=b\n\n", {"", "A", "B", "", ""}, ""},
  };
  for (const Case& c : cases) {
    EnvScript s = ParseEnvScript(c.script, kFtpScriptKeys);
    ASSERT_EQ(s.values.size(), 6u);
    s.values.pop_back();
    EXPECT_EQ(s.values, c.values) << c.script;
    EXPECT_EQ(s.hostLines, c.hostLines) << c.script;
  }
  // The web script: HOMEPAGE is tried before PORT.
  EnvScript web = ParseEnvScript("HOMEPAGE=PORT=80\nPORT=8080x", kWebScriptKeys);
  EXPECT_EQ(web.values[1], "PORT=80");
  EXPECT_EQ(web.values[2], "8080X");
}

TEST(EnvScriptTest, FolderRule) {
  EXPECT_EQ(JoinQuestionPath("D:\\EXAM", "Q1"), "D:\\EXAM\\Q1");
  EXPECT_EQ(JoinQuestionPath("D:\\EXAM\\", "\\Q1"), "D:\\EXAM\\Q1");
  EXPECT_EQ(JoinQuestionPath("D:\\EXAM\\", "\\\\Q1"), "D:\\EXAM\\\\Q1");  // one "\" only
  EXPECT_EQ(JoinQuestionPath("D:\\EXAM\\Q1", "WWW\\"), "D:\\EXAM\\Q1\\WWW\\");
}

class QuestionEnvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hosts_ = root_.root() / "etc" / "hosts";
    WriteFile(hosts_, "127.0.0.1 localhost\n");
    SetHostsFilePath(hosts_);
    platform::ui::DefaultSink().Clear();
    question_ = root_.drive('d') / "EXAM" / "Q1";
    WriteFile(question_ / "ftproot" / "hello.txt", "hello over ftp");
    WriteFile(question_ / "www" / "index.htm", "<html>hello over http</html>");
  }
  void TearDown() override {
    env_.StopAllServers();
    SetHostsFilePath({});
  }
  std::vector<std::string> Boxes() {
    std::vector<std::string> texts;
    for (const auto& b : platform::ui::DefaultSink().boxes()) texts.push_back(b.text);
    return texts;
  }

  velmora::test::TempRoot root_;
  fsys::path hosts_, question_;
  CQuestionEnv env_;
};

TEST_F(QuestionEnvTest, FtpScriptWithoutARequiredValueFailsAfterTheHostsBlock) {
  env_.ftpServer().SetControlPort(static_cast<uint16_t>(servers::testing::FreePort()));
  EXPECT_FALSE(env_.StartFtpServer("WORKPATH=ftproot\nUSERNAME=exam\nPASSWORD=x\nLOGFILENAME=ftp.log\n"
                                   "HOSTCHANGE=127.0.0.1=>ftp.examhost.test",
                                   "Q1", "D:\\EXAM", "0001"));
  EXPECT_EQ(env_.lastError(), kErrorFtpScript);
  EXPECT_FALSE(env_.ftpServer().IsListening());
  EXPECT_NE(ReadFile(hosts_).find("127.0.0.1 FTP.EXAMHOST.TEST\r\n"), std::string::npos) << ReadFile(hosts_);
  EXPECT_TRUE(Boxes().empty()) << "the FTP start shows nothing";
}

TEST_F(QuestionEnvTest, ReadOnlyHostsFileStopsBothStartsAndTouchesNothing) {
  fsys::permissions(hosts_, fsys::perms::owner_read);
  const int port = servers::testing::FreePort();
  env_.ftpServer().SetControlPort(static_cast<uint16_t>(port));
  EXPECT_FALSE(env_.StartFtpServer("WORKPATH=a\nUSERNAME=b\nPASSWORD=c\nANONYMOUS=d\nLOGFILENAME=e", "Q1",
                                   "D:\\EXAM", "0001"));
  EXPECT_TRUE(env_.lastError().empty());
  EXPECT_FALSE(env_.StartWebServer("WORKPATH=www\nHOMEPAGE=index.htm\nPORT=" + std::to_string(port) +
                                       "\nEXTENDTIME=0\nLOGFILENAME=web.log",
                                   "Q1", "D:\\EXAM", "0001"));
  EXPECT_EQ(Boxes(), std::vector<std::string>{kMessageHostsFile});
  EXPECT_FALSE(env_.webServerRunning());
  EXPECT_EQ(ReadFile(hosts_), "127.0.0.1 localhost\n");
}

TEST_F(QuestionEnvTest, WebServerRunsOnceUntilStopped) {
  const int port = servers::testing::FreePort();
  const std::string script = "workpath=\\www\nhomepage=index.htm\nport=" + std::to_string(port) +
                             "\nextendtime=0\nlogfilename=\\web.log\nhostchange=127.0.0.1=>www.examhost.test";
  // A script without PORT is refused with its box.
  EXPECT_FALSE(env_.StartWebServer("WORKPATH=www\nHOMEPAGE=index.htm", "Q1", "D:\\EXAM", "0001"));
  EXPECT_EQ(env_.lastError(), kErrorWebScript);
  ASSERT_TRUE(env_.StartWebServer(script, "Q1", "D:\\EXAM", "0001"));
  EXPECT_TRUE(env_.webServerRunning());
  std::string out;
  ASSERT_EQ(velmora::test::Run({"curl", "-s", "--max-time", "20", "http://127.0.0.1:" + std::to_string(port) + "/"}, &out), 0);
  EXPECT_EQ(out, "<html>hello over http</html>");
  // A second start while it runs: the box, nothing parsed, the block
  // unchanged.
  const std::string hosts = ReadFile(hosts_);
  EXPECT_FALSE(env_.StartWebServer(script, "Q1", "D:\\EXAM", "0001"));
  EXPECT_EQ(ReadFile(hosts_), hosts);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{kErrorWebScript, kMessageWebRunning}));
  EXPECT_TRUE(env_.StopAllServers());
  EXPECT_FALSE(env_.webServerRunning());
  EXPECT_NE(velmora::test::Run({"curl", "-s", "--max-time", "20", "http://127.0.0.1:" + std::to_string(port) + "/"}, &out), 0);
  // Stopped, it starts again for the next web question.
  ASSERT_TRUE(env_.StartWebServer(script, "Q1", "D:\\EXAM", "0001"));
}

TEST_F(QuestionEnvTest, MailServersNeedTheMailClientAndRunUntilStopped) {
  namespace reg = platform::registry;
  const int pop3 = servers::testing::FreePort(), smtp = servers::testing::FreePort();
  env_.SetMailPorts(pop3, smtp);
  WriteFile(question_ / "mailresponsion.dat", "HALDENPOP_0001\r\n+OK user\r\n");
  // No mail client identity yet: refused, nothing listens.
  EXPECT_FALSE(env_.StartMailServer("", "Q1", "D:\\EXAM"));
  EXPECT_FALSE(env_.pop3Server().IsRunning());

  const std::string identity = servers::testing::kMailIdentityKey;
  ASSERT_TRUE(servers::testing::MakeMailIdentity());

  // An empty script: the store is the question's mail folder itself.
  ASSERT_TRUE(env_.StartMailServer("", "Q1", "D:\\EXAM"));
  std::string store;
  reg::GetString(reg::HKEY_CURRENT_USER, identity, "Store Root", &store);
  EXPECT_EQ(store, "D:\\EXAM\\Q1\\");
  EXPECT_TRUE(env_.pop3Server().IsRunning());
  EXPECT_TRUE(env_.smtpServer().IsRunning());
  servers::testing::RawClient client(pop3);
  ASSERT_TRUE(client.ok());
  client.Line();
  // Started again (running already): the store moves, the servers stay.
  ASSERT_TRUE(env_.StartMailServer("IDXPATH=\\store", "Q1", "D:\\EXAM"));
  reg::GetString(reg::HKEY_CURRENT_USER, identity, "Store Root", &store);
  EXPECT_EQ(store, "D:\\EXAM\\Q1\\STORE");
  env_.StopAllServers();
  EXPECT_FALSE(env_.pop3Server().IsRunning());
  EXPECT_FALSE(env_.smtpServer().IsRunning());
  EXPECT_FALSE(servers::testing::RawClient(smtp).ok());
}

// Both mail servers or neither: when the SMTP port is taken, the POP3
// server this start brought up goes again and its port is free for the
// retry.
TEST_F(QuestionEnvTest, MailStartThatFailsOnSmtpLeavesNoServerRunning) {
  const int pop3 = servers::testing::FreePort(), smtp = servers::testing::FreePort();
  env_.SetMailPorts(pop3, smtp);
  ASSERT_TRUE(servers::testing::MakeMailIdentity());
  const int holder = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_ANY);
  sa.sin_port = htons(static_cast<uint16_t>(smtp));
  ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0) << strerror(errno);
  ASSERT_EQ(listen(holder, 1), 0);
  EXPECT_FALSE(env_.StartMailServer("", "Q1", "D:\\EXAM"));
  EXPECT_FALSE(env_.pop3Server().IsRunning());
  EXPECT_FALSE(env_.smtpServer().IsRunning());
  EXPECT_FALSE(servers::testing::RawClient(pop3).ok()) << "the POP3 port is still held";
  close(holder);
  // The port given back, the retry brings both up.
  ASSERT_TRUE(env_.StartMailServer("", "Q1", "D:\\EXAM"));
  EXPECT_TRUE(env_.pop3Server().IsRunning());
  EXPECT_TRUE(env_.smtpServer().IsRunning());
}

// Runs body in a child process inside mount and network namespaces of its
// own with the loopback interface up, so that the servers take their real
// ports and a hosts file can be bound over /etc/hosts. The child's report
// ("" when all went well); nullopt when namespaces cannot be made here.
std::optional<std::string> InNetworkNamespace(const std::function<std::string()>& body) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    std::string report;
    if (unshare(CLONE_NEWNS | CLONE_NEWNET) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      _exit(77);
    }
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq ifr{};
    strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    if (s < 0 || ioctl(s, SIOCGIFFLAGS, &ifr) != 0) _exit(77);
    ifr.ifr_flags |= IFF_UP;
    if (ioctl(s, SIOCSIFFLAGS, &ifr) != 0) _exit(77);
    close(s);
    report = body();
    (void)!write(pipeFds[1], report.data(), report.size());
    _exit(0);
  }
  close(pipeFds[1]);
  std::string report;
  char buffer[4096];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return std::nullopt;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the namespace child failed: status " + std::to_string(status);
  return report;
}

// With the candidate's block in place, real clients reach the simulated
// servers on their real ports by the names the scripts give.
TEST_F(QuestionEnvTest, FtplibAndCurlReachTheServersByTheNamesOfTheBlock) {
  const std::string ftpScript =
      "WORKPATH=\\ftproot\nUSERNAME=exam\nPASSWORD=secret\nANONYMOUS=false\nLOGFILENAME=ftp.log\n"
      "HOSTCHANGE=127.0.0.1=>ftp.examhost.test\n";
  const std::string webScript =
      "WORKPATH=www\nHOMEPAGE=index.htm\nPORT=80\nEXTENDTIME=30000\nLOGFILENAME=web.log\n"
      "HOSTCHANGE=127.0.0.1=>www.examhost.test\n";
  const fsys::path ftpOut = root_.root() / "ftplib.txt";
  std::optional<std::string> report = InNetworkNamespace([&]() -> std::string {
    std::string problems;
    if (!env_.StartFtpServer(ftpScript, "Q1", "D:\\EXAM", "0001")) return "FTP not started: " + env_.lastError();
    if (!env_.StartWebServer(webScript, "Q1", "D:\\EXAM", "0001")) return "web server not started";
    // Bound after the last rewrite: a rename would leave the mount on the
    // old file.
    if (mount(hosts_.c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) != 0) return "hosts file not bound";
    // Python's ftplib, by the block's name, user and password upper-cased
    // as the script was.
    const char* ftplib =
        "import ftplib, io, sys\n"
        "f = ftplib.FTP(); f.connect('ftp.examhost.test', 21, timeout=60); f.login('EXAM', 'SECRET')\n"
        "b = io.BytesIO(); f.retrbinary('RETR hello.txt', b.write); f.quit()\n"
        "open(sys.argv[1], 'w').write(b.getvalue().decode())\n";
    if (velmora::test::Run({velmora::test::Python(), "-c", ftplib, ftpOut.string()}) != 0) problems += "ftplib failed; ";
    std::string out;
    if (velmora::test::Run({"curl", "-s", "--max-time", "30", "ftp://EXAM:SECRET@ftp.examhost.test/hello.txt"}, &out) != 0 ||
        out != "hello over ftp") {
      problems += "curl ftp got '" + out + "'; ";
    }
    if (velmora::test::Run({"curl", "-s", "--max-time", "30", "http://www.examhost.test/"}, &out) != 0 ||
        out != "<html>hello over http</html>") {
      problems += "curl http got '" + out + "'; ";
    }
    // A name outside the block does not resolve (curl: 6).
    if (velmora::test::Run({"curl", "-s", "--max-time", "30", "http://other.examhost.test/"}) != 6) problems += "other name resolved; ";
    env_.StopAllServers();
    // Stopped: nothing answers on 21 or 80 (curl: 7, cannot connect).
    if (velmora::test::Run({"curl", "-s", "--max-time", "30", "http://www.examhost.test/"}) != 7) problems += "web still answers; ";
    if (velmora::test::Run({"curl", "-s", "--max-time", "30", "ftp://EXAM:SECRET@ftp.examhost.test/"}) != 7) {
      problems += "FTP still answers; ";
    }
    return problems;
  });
  if (!report) GTEST_SKIP() << "this machine cannot make mount and network namespaces";
  EXPECT_EQ(*report, "");
  EXPECT_EQ(ReadFile(ftpOut), "hello over ftp");
  const std::string hosts = ReadFile(hosts_);
  EXPECT_NE(hosts.find("127.0.0.1 FTP.EXAMHOST.TEST\r\n127.0.0.1 WWW.EXAMHOST.TEST\r\n"), std::string::npos) << hosts;
}

}  // namespace
}  // namespace velmora::examscreen
