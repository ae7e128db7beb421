/*
 * Runs the mail and FTP servers over real sockets and checks the mail account setup through
 * registry keys. The dialogue tests start a server on a free port, talk to it through curl, a
 * Python peer or a raw client, and compare the replies and the decoded log with exact text.
 * Servers are given C: paths while the tests read the same files by host path. Timing matters:
 * what one receive returns is one unit, so some packets must be read singly. Two further tests
 * feed random input and use up the descriptors, then check that new clients are still greeted.
 */
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <signal.h>
#include <sys/syscall.h>

#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "client/servers/ftp_server.h"
#include "client/servers/mail_account_setup.h"
#include "client/servers/pop3_server.h"
#include "client/servers/servers_testing.h"
#include "client/servers/smtp_server.h"

namespace velmora::servers {
namespace {

using namespace velmora::servers::testing;
using velmora::test::WriteFile;

// Two leaf parts, a text and a base64 attachment, so that one mail exercises the subject decoding,
// the text record and the attachment name. Both protocols use it and expect kRecords.
const char kMail[] =
    "From: a@b.c\r\nTo: exam@haldenmail.com\r\nSubject: =?gb2312?B?suLK1A==?=\r\n"
    "Content-Type: multipart/mixed; boundary=\"xx\"\r\n\r\n--xx\r\nContent-Type: text/plain\r\n\r\nhello\r\n"
    "--xx\r\nContent-Type: application/octet-stream; name=\"a.doc\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
    "AAEC\r\n--xx--\r\n";
// The subject stands as its four GBK bytes, not as the encoded word. MAIL_TEXT precedes the
// attachment because the parts are recorded in document order.
const char kRecords[] =
    "MAIL_SUBJECT:\xB2\xE2\xCA\xD4\r\nMAIL_FROM:a@b.c\r\nMAIL_TO:exam@haldenmail.com\r\nMAIL_TEXT:hello\r\n"
    "Attachment_File_Name::a.doc\r\n";

class MailServersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The directory must exist before a server opens its log there; it is the host side of C:\q.
    q_ = root_.drive('c') / "q";
    std::filesystem::create_directories(q_);
    // The log paths are set on the classes, not on an object, so they are in place before a test
    // constructs its server.
    CSmtpServer::SetLogFile("C:\\q\\smtp_oper.log");
    CPop3Server::SetLogFile("C:\\q\\pop3_oper.log");
  }
  std::string SmtpLog() { return DecodeLog((q_ / "smtp_oper.log").string()); }
  std::string Pop3Log() { return DecodeLog((q_ / "pop3_oper.log").string()); }

  velmora::test::TempRoot root_;
  std::filesystem::path q_;
};

TEST_F(MailServersTest, SmtpWithCurlSmtplibAndRawPackets) {
  CSmtpServer smtp;
  int port = FreePort();
  // Stop reports 8 while nothing runs and 0 after a successful start, as the end of this test
  // shows.
  EXPECT_EQ(smtp.Stop(), 8);
  ASSERT_EQ(smtp.Start("NULL", port, port), 0);
  // A second start on a running server is refused with 1 and leaves the first one serving, which
  // the rest of the test relies on.
  EXPECT_EQ(smtp.Start("NULL", port, port), 1);
  EXPECT_TRUE(smtp.SetServerName("HALDEN SERVER!"));
  // A name of 2048 characters is refused.
  EXPECT_FALSE(smtp.SetServerName(std::string(2048, 'x')));
  WriteFile(root_.root() / "mail.eml", kMail);
  // curl sends the final "." in a packet of its own.
  std::string out;
  ASSERT_EQ(velmora::test::Run({"curl", "-s", "--max-time", "20", "smtp://127.0.0.1:" + std::to_string(port),
                                "--mail-from", "a@b.c", "--mail-rcpt", "exam@haldenmail.com", "--upload-file",
                                (root_.root() / "mail.eml").string()},
                               &out),
            0);
  // The whole log: curl's greeting line, then the mail and QUIT (written
  // after the reply, so the session's end is waited for).
  ASSERT_TRUE(WaitUntil([&] { return smtp.SessionCount() == 0; }));
  std::string log = SmtpLog();
  ASSERT_EQ(log.substr(0, 5), "EHLO ") << log;
  // What follows "EHLO " is chosen by curl and depends on the machine, so the first line is
  // checked by its prefix and the remainder exactly.
  size_t greetingEnd = log.find("\r\n");
  ASSERT_NE(greetingEnd, std::string::npos) << log;
  EXPECT_EQ(log.substr(greetingEnd + 2),
            "HALDEN_MAIL_BEGIN\r\nMAIL FROM:<a@b.c>\r\nRCPT TO:<exam@haldenmail.com>\r\n" + std::string(kRecords) +
                "HALDEN_MAIL_END\r\nQUIT\r\n");

  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), PeerScript("mail_peer.py"), "smtp", std::to_string(port),
                                (root_.root() / "mail.eml").string()},
                               &out),
            0);
  EXPECT_EQ(out, "sent\n");

  // The raw client controls the packet boundaries, which curl and the Python peer do not let the
  // test choose.
  RawClient c(port);
  EXPECT_EQ(c.Line(), "220 HALDEN ESMTP Postfix\r\n");
  c.Send("HELO me\r\n");
  EXPECT_EQ(c.Line(), "220 HALDEN ESMTP Postfix\r\n");
  // Each receive is one unit: every line goes in a packet of its own.
  ASSERT_TRUE(c.SendPacket("noop\r\n"));  // lower case: mail data, no reply
  c.Send("DATA\r\n");
  EXPECT_EQ(c.Line(), "354 End data with <CR><LF>.<CR><LF>\r\n");
  // A line that begins with QUIT must stay mail text here: after DATA the server looks for the
  // closing dot, not for commands.
  ASSERT_TRUE(c.SendPacket("Subject: split\r\n\r\nQUIT is text here\r\n"));
  c.Send(".\r\n");
  EXPECT_EQ(c.Line(), "250 OK\r\n");
  c.Send("QUIT\r\n");
  EXPECT_EQ(c.Line(), "221 2.0.0 Bye\r\n");
  // Reads until the connection ends, which shows that nothing follows the goodbye.
  EXPECT_EQ(c.ReadAll(), "");
  log = SmtpLog();
  // This mail has no multipart boundary to end its text, so the closing dot line is part of
  // MAIL_TEXT and the record's own CR LF follows it. With kMail the dot comes after the last
  // boundary and is not recorded. No HALDEN_MAIL_BEGIN is expected, as no MAIL FROM was sent, and
  // the noop leaves no line after HELO.
  EXPECT_NE(log.find("HELO me\r\nMAIL_SUBJECT:split\r\nMAIL_TEXT:QUIT is text here\r\n.\r\n\r\nHALDEN_MAIL_END\r\nQUIT\r\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(smtp.Stop(), 0);
}

// The mail servers take what one receive returns as one unit, so their
// tests send packets that the server must read one by one, however slowly.
TEST(RawClientTest, SendPacketReturnsOnceTheServerHasReadIt) {
  const int port = FreePort();
  const int listener = net::OpenListener(net::ServerAddress(), static_cast<uint16_t>(port), 1);
  ASSERT_GE(listener, 0);
  // The connection completes in the listener's queue, so the client can connect before accept is
  // called on this same thread.
  RawClient c(port);
  ASSERT_TRUE(c.ok());
  const int server = accept(listener, nullptr, nullptr);
  ASSERT_GE(server, 0);
  // Nothing reads: never confirmed.
  EXPECT_FALSE(c.SendPacket("noop\r\n", 300));
  char buffer[64];
  // Takes the six unread bytes of "noop\r\n" out of the socket; left there, they would be joined
  // to the first packet the reader thread sees.
  EXPECT_EQ(recv(server, buffer, sizeof buffer, 0), 6);
  // A server that is slow to read still gets each packet alone.
  std::vector<std::string> got;
  std::thread reader([&] {
    // Starting n at 1 enters the loop; it ends when recv returns 0 after the client's shutdown, or
    // fails.
    for (ssize_t n = 1; n > 0;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      n = recv(server, buffer, sizeof buffer, 0);
      if (n > 0) got.emplace_back(buffer, static_cast<size_t>(n));
    }
  });
  EXPECT_TRUE(c.SendPacket("DATA\r\n"));
  // The second send may start just because the first one returned: had that not waited for the
  // slow reader, both could arrive in one recv and got would hold a single entry.
  EXPECT_TRUE(c.SendPacket("QUIT\r\n"));
  // Without this end of input the reader would wait in recv and the join would hang.
  shutdown(c.fd(), SHUT_WR);
  // The join must come before got is compared, since the vector has no lock.
  reader.join();
  EXPECT_EQ(got, (std::vector<std::string>{"DATA\r\n", "QUIT\r\n"}));
  net::CloseSocket(server);
  net::CloseSocket(listener);
}

TEST_F(MailServersTest, SmtpBindFailureReported) {
  int port = FreePort();
  // A plain listener occupies the port, so both servers meet a port in use. Their start reports 1,
  // the same code a second start of a running SMTP server gives.
  int busy = net::OpenListener(net::ServerAddress(), static_cast<uint16_t>(port), 1);
  CSmtpServer smtp;
  EXPECT_EQ(smtp.Start("NULL", port, port), 1);
  EXPECT_EQ(smtp.IsRunning(), 0);
  CPop3Server pop3;
  EXPECT_EQ(pop3.Start("C:\\q\\mailresponsion.dat", port), 1);
  net::CloseSocket(busy);
}

// Canned replies, divided by numbered marker lines. The test shows where they surface: 0001
// answers USER, 0003 STAT, 0004 and 0005 LIST, 0006 RETR, and the mail itself is appended behind
// 0007. The 220 is a figure from this text, not a measured size; kMail is longer.
const char kResponses[] =
    "HALDENPOP_0001\r\n+OK Password required for exam.\r\n"
    "HALDENPOP_0002\r\n+OK exam has 1 message.\r\n"
    "HALDENPOP_0003\r\nignored\r\n+OK 1 220\r\n"
    "HALDENPOP_0004\r\n+OK 1 messages (220 octets)\r\n"
    "HALDENPOP_0005\r\n1 220\r\n.\r\n"
    "HALDENPOP_0006\r\n+OK 220 octets\r\n"
    "HALDENPOP_0007\r\n";

TEST_F(MailServersTest, Pop3WithPoplibCurlAndRawCommands) {
  // The added dot line closes the mail as POP3 requires of a multi-line reply.
  WriteFile(q_ / "mailresponsion.dat", std::string(kResponses) + kMail + ".\r\n");
  CPop3Server pop3;
  int port = FreePort();
  ASSERT_EQ(pop3.Start("C:\\q\\mailresponsion.dat", port), 0);
  std::string out;
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), PeerScript("mail_peer.py"), "pop3", std::to_string(port)},
                               &out),
            0);
  // The 15 agrees with the lines of kMail, blank ones included and the closing dot left out. The
  // STAT reply is taken from the second line of its section, past "ignored".
  EXPECT_EQ(out,
            "welcome +OK HALDEN POP3 proxy\n"
            "stat (1, 220)\n"
            "list +OK 1 messages (220 octets) ['1 220']\n"
            "retr +OK 220 octets 15\n"
            "quit +OK HALDEN Server signed off.\n");
  // LIST was answered above but leaves no log line. The mail is recorded when it is retrieved,
  // between the RETR and QUIT lines.
  EXPECT_EQ(Pop3Log(), std::string("PASS secret\r\nSTAT\r\nRETR 1\r\nHALDEN_MAIL_BEGIN\r\n") + kRecords +
                           "HALDEN_MAIL_END\r\nQUIT\r\n");

  // Another password than the peer's is accepted too, and the path /1 makes curl retrieve message
  // 1.
  ASSERT_EQ(velmora::test::Run({"curl", "-s", "--max-time", "20", "-u", "exam:x",
                                "pop3://127.0.0.1:" + std::to_string(port) + "/1"},
                               &out),
            0);
  EXPECT_NE(out.find("Subject: =?gb2312?B?suLK1A==?="), std::string::npos) << out;

  RawClient c(port);
  EXPECT_EQ(c.Line(), "+OK HALDEN POP3 proxy\r\n");
  // The command word must match as a whole: USERX is not taken as USER with more text behind it.
  c.Send("USERX a\r\n");
  EXPECT_EQ(c.Line(), "-ERR Unknown AUTHORIZATION state command\r\n");
  c.Send("USER a b\r\n");
  EXPECT_EQ(c.Line(), "-ERR Cant have an username with spaces!!!!!!\r\n");
  // USER is recognised in lower case, unlike the stat that follows.
  c.Send("user exam\r\n");
  EXPECT_EQ(c.Line(), "+OK Password required for exam.\r\n");
  // Silence cannot be read, so CAPA is sent behind it: a reply to stat would arrive first and fail
  // the comparison with "-ERR".
  c.Send("stat\r\nCAPA\r\n");  // lower case: no reply at all
  EXPECT_EQ(c.Line(), "-ERR\r\n");
  // The response file holds one message, so number 2 does not exist.
  c.Send("RETR 2\r\n");
  EXPECT_EQ(c.Line(), "-ERR RETR:无指定文件号!\r\n");
  // The deletion has to come before the next two commands: it turns STAT from one message into
  // "+OK 0 0" and makes LIST fail.
  c.Send("DELE 1\r\n");
  EXPECT_EQ(c.Line(), "+OK message 1 deleted.\r\n");
  c.Send("STAT\r\n");
  EXPECT_EQ(c.Line(), "+OK 0 0\r\n");
  c.Send("LIST\r\n");
  EXPECT_EQ(c.Line(), "-ERR LIST:无此信息!\r\n");
  // 3000 bytes without a line end make the server close the connection without a reply.
  c.Send(std::string(3000, 'A'));
  EXPECT_EQ(c.ReadAll(), "");
  pop3.Stop();
  EXPECT_EQ(pop3.IsRunning(), 0);
}

TEST_F(MailServersTest, RandomCommandInputLeavesServersServing) {
  CPop3Server pop3;
  CSmtpServer smtp;
  CFtpServer ftp;
  std::filesystem::create_directories(root_.drive('c') / "ftp");
  int p1 = FreePort(), p2 = FreePort(), p3 = FreePort();
  ftp.SetControlPort(static_cast<uint16_t>(p3));
  // Random PASV or PORT commands can leave a transfer waiting for a data connection; a small
  // timeout bounds that wait.
  ftp.SetDataTimeout(200);
  // No none.dat is created, so this also shows that the POP3 server starts without its response
  // file.
  ASSERT_EQ(pop3.Start("C:\\q\\none.dat", p1), 0);
  ASSERT_EQ(smtp.Start("NULL", p2, p2), 0);
  ASSERT_EQ(ftp.StartServer("exam", "secret", "C:\\ftp", "C:\\q\\ftp.log", 1), 0);
  // A fixed seed gives the same sequence of input in each run, so a failure can be repeated.
  std::mt19937 rng(7);
  const char* words[] = {"USER ", "PASS ", "LIST", "RETR ", "STOR ", "PASV", "PORT ", "CWD ", "RNFR ", "RNTO ",
                         "DATA", "MAIL", "STAT", "DELE ", "QUIT", "\r\n", "\n", "..", "/", "%", "=?"};
  for (int round = 0; round < 60; ++round) {
    for (int port : {p1, p2, p3}) {
      RawClient c(port);
      std::string junk;
      if (port == p3) junk = "USER anonymous\r\n";
      // Between 1 and 12 pieces, about half of them protocol words and half runs of 0 to 19 random
      // bytes, which may include zero bytes and line ends.
      int n = 1 + static_cast<int>(rng() % 12);
      for (int i = 0; i < n; ++i) {
        if (rng() % 2) junk += words[rng() % (sizeof words / sizeof *words)];
        else for (int k = static_cast<int>(rng() % 20); k > 0; --k) junk += static_cast<char>(rng());
      }
      c.Send(junk);
      // Ends the input while still allowing replies to be read; a server waiting for more then
      // sees the end, and ReadAll can finish. The order of the two calls matters.
      shutdown(c.fd(), SHUT_WR);
      c.ReadAll();
    }
  }
  // Every server still answers.
  RawClient a(p1), b(p2), d(p3);
  EXPECT_EQ(a.Line(), "+OK HALDEN POP3 proxy\r\n");
  EXPECT_EQ(b.Line(), "220 HALDEN ESMTP Postfix\r\n");
  EXPECT_EQ(d.Line(), "220 Browser Ftp Server.\r\n");
}

// The system call a thread of this process waits in, read through a
// descriptor opened before (reading needs none then): its number, -1 while
// it runs, nullopt once the thread has ended.
std::optional<long> ThreadSyscall(int syscallFile) {
  // Zero filled and read one byte short, so the text stays terminated for strncmp and strtol.
  char text[64] = {};
  // Reading at offset 0 each time lets one descriptor be asked again and again without seeking.
  ssize_t n = pread(syscallFile, text, sizeof text - 1, 0);
  if (n <= 0) return std::nullopt;
  // The file begins with the call number followed by its arguments, and strtol stops at the space:
  // "288 0x5 ..." gives 288.
  return std::strncmp(text, "running", 7) == 0 ? -1 : std::strtol(text, nullptr, 10);
}

// The thread that waits in accept (the server's accepting thread): its id
// and its system call file, open; id 0 when none is found within the bound.
std::pair<pid_t, int> AcceptingThread() {
  std::pair<pid_t, int> found{0, -1};
  // Scans repeatedly, as a server just started may not have reached its accept yet.
  WaitUntil([&] {
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/task")) {
      int fd = open((e.path() / "syscall").c_str(), O_RDONLY | O_CLOEXEC);
      auto call = fd >= 0 ? ThreadSyscall(fd) : std::nullopt;
      if (call && (*call == SYS_accept4 || *call == SYS_accept)) {
        // The descriptor stays open and passes to the caller, who must close it; those of other
        // threads are closed below.
        found = {static_cast<pid_t>(std::stol(e.path().filename().string())), fd};
        return true;
      }
      if (fd >= 0) close(fd);
    }
    return false;
  });
  return found;
}

// An empty handler is enough, but it is needed: by default SIGUSR1 ends the process, and an
// ignored signal would not interrupt accept.
void Interrupt(int) {}

// Out of descriptors, a server keeps its accepting thread and serves a
// later client once descriptors are free again. The accepting thread meets
// the shortage without a session (a session would run short too): a signal
// makes its waiting accept give back the descriptor it holds and ask again.
TEST_F(MailServersTest, ServersKeepAcceptingAfterRunningOutOfDescriptors) {
  std::filesystem::create_directories(root_.drive('c') / "ftp");
  struct sigaction interrupt {};
  interrupt.sa_handler = Interrupt;  // no SA_RESTART: a waiting accept returns EINTR
  struct sigaction previous {};
  ASSERT_EQ(sigaction(SIGUSR1, &interrupt, &previous), 0);
  CPop3Server pop3;
  CSmtpServer smtp;
  CFtpServer ftp;
  struct Case {
    const char* name;
    std::function<bool(int port)> start;
    std::function<void()> stop;
    const char* greeting;
  };
  const Case cases[] = {
      {"FTP",
       [&](int port) {
         ftp.SetControlPort(static_cast<uint16_t>(port));
         return ftp.StartServer("exam", "secret", "C:\\ftp", "C:\\q\\ftp.log", 0) == 0;
       },
       [&] { ftp.StopServer(); }, "220 Browser Ftp Server.\r\n"},
      {"SMTP", [&](int port) { return smtp.Start("NULL", port, port) == 0; }, [&] { smtp.Stop(); },
       "220 HALDEN ESMTP Postfix\r\n"},
      {"POP3", [&](int port) { return pop3.Start("C:\\q\\none.dat", port) == 0; }, [&] { pop3.Stop(); },
       "+OK HALDEN POP3 proxy\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int port = FreePort();
    ASSERT_TRUE(c.start(port));
    // Must come before the limit is lowered, as it opens files. It takes the first accepting
    // thread it finds, so the servers run one at a time and are stopped at the end of each round.
    const auto [thread, syscallFile] = AcceptingThread();
    ASSERT_NE(thread, 0);

    // No descriptor left: the limit lowered to the lowest free number
    // (descriptors already open stay). Nothing is asserted until the limit
    // is back.
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    const int lowestFree = LowestFreeDescriptor();
    ASSERT_GE(lowestFree, 0);
    rlimit none = before;
    // The limit is one above the highest number allowed: if 12 is the lowest free number, a limit
    // of 12 leaves no number to hand out.
    none.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    const bool exhausted = ::open("/dev/null", O_RDONLY | O_CLOEXEC) < 0 && errno == EMFILE;
    // Addressed to the one thread; a signal to the process could be delivered to another and leave
    // accept waiting.
    const bool signalled = syscall(SYS_tgkill, getpid(), thread, SIGUSR1) == 0;
    // The accepting thread has met the shortage: it pauses (or has ended).
    const bool met = signalled && WaitUntil([&] {
      auto call = ThreadSyscall(syscallFile);
      // An ended thread counts as well, so the wait does not run out for it; the client below then
      // finds no greeting.
      return !call || *call == SYS_poll || *call == SYS_ppoll;
    });
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);
    close(syscallFile);
    ASSERT_TRUE(exhausted);
    EXPECT_TRUE(met);

    // The client lives in this process and needs a descriptor too, so it can connect once the
    // limit is restored.
    RawClient later(port);
    EXPECT_EQ(later.Line(), c.greeting);
    c.stop();
  }
  sigaction(SIGUSR1, &previous, nullptr);
}

class MailAccountSetupTest : public ::testing::Test {
 protected:
  using HKEY = platform::registry::HKEY;
  static constexpr HKEY kUser = platform::registry::HKEY_CURRENT_USER;
  std::string Value(const std::string& key, const std::string& name) {
    std::string v;
    return setup_.QueryRegValue(kUser, key, name, v) == 7 ? v : "<none>";
  }
  uint32_t Number(const std::string& key, const std::string& name) {
    // Preset to a value the tests do not expect, so a failed lookup shows up as a wrong number.
    uint32_t v = 0xFFFFFFFF;
    platform::registry::GetDword(kUser, key, name, &v);
    return v;
  }
  velmora::test::TempRoot root_;
  CMailAccountSetup setup_;
  // The {ID-1} has to equal the "Default User ID" value the test writes, through which Setup finds
  // this key.
  const std::string identity_ = "Identities\\{ID-1}\\Software\\Microsoft\\Outlook Express\\5.0";
  const std::string accounts_ = "Software\\Microsoft\\Internet Account Manager\\Accounts";
};

TEST_F(MailAccountSetupTest, HelpersAndSetup) {
  // 7 reports a key newly created, 4 one that exists already.
  EXPECT_EQ(setup_.CreateRegKey(kUser, "Identities"), 7);
  EXPECT_EQ(setup_.CreateRegKey(kUser, "Identities"), 4);
  // Writing a value does not create its key: 0 here, and nothing is stored.
  EXPECT_EQ(setup_.SetRegValue(kUser, "Missing\\Key", "v", "1", 1), 0);
  EXPECT_EQ(setup_.SetRegValue(kUser, "Identities", "v", "x", 3), 7);
  std::string v;
  // The value exists but was written with type 3, so reading it as text gives 2; a missing key
  // gives 0.
  EXPECT_EQ(setup_.QueryRegValue(kUser, "Identities", "v", v), 2);
  EXPECT_EQ(setup_.QueryRegValue(kUser, "Nope", "v", v), 0);

  // Never started: no store root yet.
  EXPECT_EQ(setup_.SetRegValue(kUser, "Identities", "Default User ID", "{ID-1}", 1), 7);
  EXPECT_EQ(setup_.Setup("C:\\q\\mail"), 1);
  // Creates the identity key on the way, so the store root can be set on it in the next line.
  EXPECT_EQ(setup_.CreateRegKey(kUser, identity_ + "\\Mail"), 7);
  EXPECT_EQ(setup_.SetRegValue(kUser, identity_, "Store Root", "C:\\old", 1), 7);
  // No account list yet.
  EXPECT_EQ(setup_.Setup("C:\\q\\mail"), 2);

  // One mail account and one news account, told apart by the server value they hold.
  setup_.CreateRegKey(kUser, accounts_ + "\\00000001");
  setup_.SetRegValue(kUser, accounts_ + "\\00000001", "POP3 Server", "pop.example.org", 1);
  setup_.CreateRegKey(kUser, accounts_ + "\\news");
  setup_.SetRegValue(kUser, accounts_ + "\\news", "NNTP Server", "news.example.org", 1);
  EXPECT_EQ(setup_.Setup("C:\\q\\mail"), 0);
  EXPECT_EQ(setup_.Setup("C:\\q\\mail"), 0);  // twice: one account, same values
  EXPECT_EQ(Value(identity_, "Store Root"), "C:\\q\\mail");
  EXPECT_EQ(Number(identity_ + "\\Mail", "Message Plain Format MIME"), 1u);
  EXPECT_EQ(Number(identity_ + "\\Mail", "Check Mail on Startup"), 0u);
  EXPECT_EQ(Value("Software\\Microsoft\\Internet Account Manager", "Default Mail Account"), "ExamAcctA");
  int count = 0;
  EXPECT_EQ(setup_.CountSubKeys(kUser, accounts_, count), 7);
  // Three keys would remain if Setup just added its account; 2 shows that 00000001 is gone, and
  // that the second run added none.
  EXPECT_EQ(count, 2);  // the news account and ExamAcctA
  EXPECT_EQ(Value(accounts_ + "\\news", "NNTP Server"), "news.example.org");
  const std::string exam = accounts_ + "\\ExamAcctA";
  EXPECT_EQ(Value(exam, "SMTP Email Address"), "ExamAcctA@haldenmail.com");
  EXPECT_EQ(Value(exam, "POP3 Server"), "127.0.0.1");
  EXPECT_EQ(Value(exam, "SMTP User Name"), "");
  EXPECT_EQ(Number(exam, "POP3 Port"), 110u);
  EXPECT_EQ(Number(exam, "SMTP Port"), 25u);
  EXPECT_EQ(Number(exam, "SMTP Use Sicily"), 2u);
  // Everything Setup needs is in place by now, so this 1 comes from the length of the path.
  EXPECT_EQ(setup_.Setup(std::string(300, 'x')), 1);  // would be cut
}

}  // namespace
}  // namespace velmora::servers
