// The servers as a normal user: a candidate's workstation does not run the
// client as root. Started as root, the test runs itself (and the other
// server test programs) again as the user "nobody", so it is never skipped.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "client/servers/ftp_server.h"
#include "client/servers/pop3_server.h"
#include "client/servers/servers_testing.h"
#include "client/servers/smtp_server.h"
#include "client/servers/web_server.h"
#include "platform/registry/registry.h"

namespace velmora::servers {
namespace {

using namespace velmora::servers::testing;
using velmora::test::ReadFile;
using velmora::test::Run;
using velmora::test::WriteFile;

constexpr uint32_t kLoopback = 0x0100007F;  // 127.0.0.1, network order

// Runs a program as "nobody" (no groups); its exit code.
int RunAsNobody(std::vector<std::string> argv, std::string* out) {
  // HOME stays root's otherwise; clients such as lftp write there.
  std::vector<std::string> full = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--",
                                   "env",     "HOME=/tmp"};
  full.insert(full.end(), argv.begin(), argv.end());
  return Run(full, out);
}

// The PASV port of every "PASV:(h1,h2,h3,h4,p1,p2)" line of a decoded log.
std::vector<int> PassivePorts(const std::string& log) {
  std::vector<int> ports;
  std::regex pasv(R"(PASV:\(\d+,\d+,\d+,\d+,(\d+),(\d+)\))");
  for (std::sregex_iterator it(log.begin(), log.end(), pasv), end; it != end; ++it)
    ports.push_back(std::stoi((*it)[1]) * 256 + std::stoi((*it)[2]));
  return ports;
}

void ServeAsNormalUser() {
  ASSERT_NE(geteuid(), 0u);
  velmora::test::TempRoot root;
  WriteFile(root.drive('c') / "ftp" / "hello.txt", "hello world");
  WriteFile(root.drive('c') / "ftp" / ".hidden", "h");
  std::filesystem::create_directories(root.drive('c') / "ftp" / "sub");
  std::filesystem::create_directories(root.drive('c') / "q");
  const bool lowPortsRefused = net::BindNeedsPrivilege(kLoopback, 100);

  // The control port 21: refused with a message that says how to grant it.
  {
    CFtpServer ftp;
    if (net::BindNeedsPrivilege(kLoopback, 21)) {
      ::testing::internal::CaptureStderr();
      EXPECT_EQ(ftp.StartServer("exam", "secret", "C:\\ftp", "C:\\q\\ftp.log", 0), 2);
      std::string message = ::testing::internal::GetCapturedStderr();
      EXPECT_NE(message.find("FTP server: port 21 needs the privilege to bind low ports"), std::string::npos)
          << message;
      EXPECT_NE(message.find("setcap cap_net_bind_service=+ep"), std::string::npos) << message;
    }
  }

  CFtpServer ftp;
  const int port = FreePort();
  ftp.SetControlPort(static_cast<uint16_t>(port));
  ASSERT_EQ(ftp.StartServer("exam", "secret", "C:\\ftp", "C:\\q\\ftp.log", 0), 0);
  const uint32_t first = lowPortsRefused ? kFtpFallbackDataPortFirst : 100;
  const uint32_t count = lowPortsRefused ? kFtpFallbackDataPortCount : 900;
  EXPECT_EQ(ftp.PassiveFirst(), first);
  EXPECT_EQ(ftp.PassiveCount(), count);

  // Python's ftplib, passive.
  std::string out;
  ASSERT_EQ(Run({velmora::test::Python(), PeerScript("ftp_peer.py"), "full", std::to_string(port), "exam", "secret"},
                &out),
            0)
      << out;
  EXPECT_EQ(out,
            "pwd /\nlist hello.txt sub\nretr hello world\nsize 25600\npwd /newdir\npwd /\n"
            "nlst . .. .hidden hello.txt moved.bin newdir sub\nnlst . .. .hidden hello.txt sub\ndone\n");
  // curl passive and active, down and up.
  const std::string base = "ftp://exam:secret@127.0.0.1:" + std::to_string(port) + "/";
  ASSERT_EQ(Run({"curl", "-s", "--max-time", "20", base + "hello.txt"}, &out), 0);
  EXPECT_EQ(out, "hello world");
  ASSERT_EQ(Run({"curl", "-s", "--max-time", "20", "-P", "127.0.0.1", base + "hello.txt"}, &out), 0);
  EXPECT_EQ(out, "hello world");
  auto local = root.root() / "up.txt";
  WriteFile(local, "uploaded as nobody");
  ASSERT_EQ(Run({"curl", "-s", "--max-time", "20", "-T", local.string(), base + "passive.txt"}, &out), 0);
  ASSERT_EQ(Run({"curl", "-s", "--max-time", "20", "-P", "127.0.0.1", "-T", local.string(), base + "active.txt"}, &out),
            0);
  EXPECT_EQ(ReadFile(root.drive('c') / "ftp" / "passive.txt"), "uploaded as nobody");
  EXPECT_EQ(ReadFile(root.drive('c') / "ftp" / "active.txt"), "uploaded as nobody");
  ASSERT_TRUE(ftp.WaitIdle(velmora::test::kEventWaitMs));
  std::vector<int> ports = PassivePorts(DecodeLog((root.drive('c') / "q" / "ftp.log").string()));
  EXPECT_EQ(ports.size(), 7u);  // five from ftplib, two from curl
  for (int p : ports) {
    EXPECT_GE(p, static_cast<int>(first));
    EXPECT_LT(p, static_cast<int>(first + count));
  }
  ftp.StopServer();

  // The fallback range comes from the setting.
  namespace reg = platform::registry;
  reg::HKEY key = 0;
  uint32_t disposition = 0;
  ASSERT_EQ(reg::CreateKey(reg::HKEY_LOCAL_MACHINE, kFtpSettingsKey, 0, reg::KEY_ALL_ACCESS, &key, &disposition),
            reg::kOk);
  reg::SetDword(key, "FtpDataPortFirst", 30200);
  reg::SetDword(key, "FtpDataPortCount", 5);
  reg::CloseKey(key);
  CFtpServer configured;
  configured.SetControlPort(static_cast<uint16_t>(FreePort()));
  ASSERT_EQ(configured.StartServer("exam", "secret", "C:\\ftp", "C:\\q\\c.log", 1), 0);
  EXPECT_EQ(configured.PassiveFirst(), lowPortsRefused ? 30200u : 100u);
  EXPECT_EQ(configured.PassiveCount(), lowPortsRefused ? 5u : 900u);
  configured.StopServer();

  // The mail and web servers: the usual ports refused with the message,
  // any other port served.
  if (net::BindNeedsPrivilege(kLoopback, 25)) {
    CSmtpServer smtp;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(smtp.Start("NULL", 25, 25), 1);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("SMTP server: port 25 needs the privilege"),
              std::string::npos);
  }
  CSmtpServer smtp;
  CSmtpServer::SetLogFile("C:\\q\\smtp_oper.log");
  int smtpPort = FreePort();
  ASSERT_EQ(smtp.Start("NULL", smtpPort, smtpPort), 0);
  WriteFile(root.root() / "mail.eml", "From: a@b.c\r\nTo: exam@haldenmail.com\r\nSubject: hi\r\n\r\nbody\r\n");
  ASSERT_EQ(Run({"curl", "-s", "--max-time", "20", "smtp://127.0.0.1:" + std::to_string(smtpPort), "--mail-from",
                 "a@b.c", "--mail-rcpt", "exam@haldenmail.com", "--upload-file", (root.root() / "mail.eml").string()},
                &out),
            0);
  ASSERT_TRUE(WaitUntil([&] { return smtp.SessionCount() == 0; }));
  EXPECT_NE(DecodeLog((root.drive('c') / "q" / "smtp_oper.log").string()).find("MAIL_SUBJECT:hi\r\n"),
            std::string::npos);
  smtp.Stop();

  CPop3Server pop3;
  if (net::BindNeedsPrivilege(kLoopback, 110)) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(pop3.Start("C:\\q\\none.dat", 110), 1);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("POP3 server: port 110 needs the privilege"),
              std::string::npos);
  }
  int popPort = FreePort();
  ASSERT_EQ(pop3.Start("C:\\q\\none.dat", popPort), 0);
  RawClient c(popPort);
  EXPECT_EQ(c.Line(), "+OK HALDEN POP3 proxy\r\n");
  pop3.Stop();

  WriteFile(root.drive('c') / "www" / "index.htm", "<p>page</p>");
  if (net::BindNeedsPrivilege(kLoopback, 80)) {
    CWebServer web;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(web.StartServer("C:\\www", "index.htm", 80, 0, "C:\\q\\web.log"), 0);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Web server: port 80 needs the privilege"),
              std::string::npos);
  }
  CWebServer web;
  int webPort = FreePort();
  ASSERT_EQ(web.StartServer("C:\\www", "index.htm", webPort, 0, "C:\\q\\web.log"), 1);
  ASSERT_EQ(Run({"curl", "-s", "--max-time", "20", "http://127.0.0.1:" + std::to_string(webPort) + "/"}, &out), 0);
  EXPECT_EQ(out, "<p>page</p>");
  web.Shutdown();
}

// The build may lie in a folder only its owner may enter (a fresh mktemp -d
// folder, root's home): "nobody" runs copies of the test programs, the
// build's libraries they load, the peer scripts and the leak suppressions
// from a folder of its own that every user may read.
class NobodysCopy {
 public:
  explicit NobodysCopy(const std::vector<std::filesystem::path>& programs) {
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/velmora-nobody-XXXXXX";
    if (!mkdtemp(pattern)) return;
    top_ = pattern;
    const fs::path bin = top_ / "bin", peers = top_ / "src/tests/peers/servers";
    fs::create_directories(bin);
    fs::create_directories(peers);
    fs::copy(velmora::test::SourceDir() / "tests/peers/servers", peers, fs::copy_options::recursive);
    fs::copy_file(velmora::test::SourceDir() / "tests/lsan.supp", top_ / "lsan.supp");
    const fs::path build = programs.front().parent_path();
    for (const fs::path& program : programs) {
      fs::copy_file(program, bin / program.filename());
      // The libraries it loads from the build (ldd: "name => path (address)").
      std::string listing;
      velmora::test::Run({"ldd", program.string()}, &listing);
      std::regex line(R"(=> (\S+) \()");
      for (std::sregex_iterator it(listing.begin(), listing.end(), line), end; it != end; ++it) {
        const fs::path library = (*it)[1].str();
        if (library.string().rfind(build.parent_path().string(), 0) == 0 && !fs::exists(bin / library.filename()))
          fs::copy_file(library, bin / library.filename());
      }
    }
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(top_))
      fs::permissions(entry.path(), fs::perms::others_read | fs::perms::group_read | fs::perms::owner_read,
                      fs::perm_options::add);
    for (const fs::path& folder : {top_, bin, top_ / "src", top_ / "src/tests", top_ / "src/tests/peers", peers})
      fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    for (const fs::path& program : programs)
      fs::permissions(bin / program.filename(), fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add);
  }
  ~NobodysCopy() {
    std::error_code ec;
    if (!top_.empty()) std::filesystem::remove_all(top_, ec);
  }
  bool made() const { return !top_.empty(); }
  std::string Program(const std::string& name) const { return (top_ / "bin" / name).string(); }
  // The environment "nobody" runs it in: this copy's libraries, sources and
  // suppressions.
  std::vector<std::string> Environment() const {
    std::vector<std::string> env = {"LD_LIBRARY_PATH=" + (top_ / "bin").string(),
                                    "VELMORA_SOURCE_DIR=" + (top_ / "src").string(),
                                    "VELMORA_BIN_DIR=" + (top_ / "bin").string()};
    if (const char* lsan = std::getenv("LSAN_OPTIONS")) {
      std::string options = std::regex_replace(lsan, std::regex("(^|:)suppressions=[^:]*"),
                                               "$1suppressions=" + (top_ / "lsan.supp").string());
      env.push_back("LSAN_OPTIONS=" + options);
    }
    return env;
  }

 private:
  std::filesystem::path top_;
};

TEST(ServersUnprivileged, FtpMailAndWebAsNormalUser) {
  if (geteuid() != 0) {
    ServeAsNormalUser();
    return;
  }
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  // The other server tests run as the same user (the load test runs once,
  // as its own test).
  std::vector<std::filesystem::path> programs = {self};
  for (const char* program :
       {"client_servers_ftp_server_test", "client_servers_mail_servers_test", "client_servers_web_server_test"}) {
    programs.push_back(self.parent_path() / program);
    ASSERT_TRUE(std::filesystem::exists(programs.back())) << programs.back() << " not built";
  }
  NobodysCopy copy(programs);
  ASSERT_TRUE(copy.made());
  std::vector<std::string> env = copy.Environment();
  std::string out;
  std::vector<std::string> argv = env;
  argv.push_back(copy.Program(self.filename().string()));
  argv.push_back("--gtest_filter=ServersUnprivileged.*");
  EXPECT_EQ(RunAsNobody(argv, &out), 0) << out;
  EXPECT_NE(out.find("[  PASSED  ] 1 test."), std::string::npos) << out;
  for (size_t i = 1; i < programs.size(); ++i) {
    argv = env;
    argv.push_back(copy.Program(programs[i].filename().string()));
    argv.push_back("--gtest_filter=-*TwoHundred*:*FiveHundred*");
    EXPECT_EQ(RunAsNobody(argv, &out), 0) << programs[i] << "\n" << out;
  }
}

}  // namespace
}  // namespace velmora::servers
