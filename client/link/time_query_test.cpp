// The SNTP query against a real chronyd on loopback (started and stopped
// here, unprivileged where the system allows), a silent UDP socket, a
// closed port (port unreachable must not count) and replies that are not
// well-formed, from a Python UDP peer.
#include "client/link/time_query.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/process/process.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"

namespace client {
namespace {

namespace fs = std::filesystem;

// A UDP socket on a free loopback port that never answers.
struct SilentSocket {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  uint16_t port = 0;
  SilentSocket() {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
  ~SilentSocket() { close(fd); }
};

std::string FindChronyd() {
  for (const char* p : {"/usr/sbin/chronyd", "/sbin/chronyd", "/usr/bin/chronyd"})
    if (fs::exists(p)) return p;
  return {};
}

TEST(TimeQuery, RealChronydAnswers) {
  const std::string chronyd = FindChronyd();
  if (chronyd.empty()) GTEST_SKIP() << "chronyd is not installed (scripts/setup.sh installs chrony)";
  velmora::test::TempRoot root;
  const fs::path dir = root.root() / "chrony";
  fs::create_directories(dir);
  // A free port: take one, give it back to chronyd.
  uint16_t port;
  {
    SilentSocket probe;
    port = probe.port;
  }
  std::ofstream(dir / "chrony.conf") << "port " << port << "\n"
                                     << "bindaddress 127.0.0.1\n"
                                     << "allow 127.0.0.1\n"
                                     << "local stratum 10\n"
                                     << "cmdport 0\n"
                                     << "pidfile " << (dir / "chronyd.pid").string() << "\n"
                                     << "driftfile " << (dir / "drift").string() << "\n";
  // -x: never touch the system clock; -U: run as whoever we are.
  std::vector<std::string> argv = {chronyd, "-d", "-x", "-f", (dir / "chrony.conf").string()};
  if (geteuid() == 0)
    argv.insert(argv.begin() + 1, {"-u", "root"});
  else
    argv.insert(argv.begin() + 1, "-U");
  auto process = platform::process::Start(argv);
  ASSERT_TRUE(process);
  bool answered = velmora::test::WaitFor([&] {
    if (process->Wait(0) == platform::process::kWaitObject0) return true;  // ended: cannot run here
    return QueryTimeServer("127.0.0.1", port, 500);
  });
  const bool ended = process->Wait(0) == platform::process::kWaitObject0;
  if (!ended) process->Terminate(), process->Wait(10000);
  if (ended) GTEST_SKIP() << "chronyd could not start here (no privilege to bind or run it); exit code "
                          << process->exitCode().value_or(-1);
  EXPECT_TRUE(answered);
}

TEST(TimeQuery, SilenceClosedPortsAndMalformedRepliesAreNoAnswer) {
  SilentSocket silent;
  EXPECT_FALSE(QueryTimeServer("127.0.0.1", silent.port, 300));
  // A port nobody listens on: the port-unreachable report is no answer.
  uint16_t closed;
  {
    SilentSocket s;
    closed = s.port;
  }
  EXPECT_FALSE(QueryTimeServer("127.0.0.1", closed, 2000));
  // A name that does not resolve fails at once.
  EXPECT_FALSE(QueryTimeServer("no-such-host.invalid", 123, 300));
}

TEST(TimeQuery, OnlyAWellFormedReplyCounts) {
  uint8_t transmit[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  uint8_t reply[48] = {};
  reply[0] = 0x1C;  // version 3, server mode
  memcpy(reply + 24, transmit, 8);
  EXPECT_TRUE(IsSntpReply(reply, 48, transmit));
  EXPECT_FALSE(IsSntpReply(reply, 47, transmit));
  EXPECT_FALSE(IsSntpReply(reply, 1, transmit));
  reply[0] = 0x1B;  // client mode echoed back
  EXPECT_FALSE(IsSntpReply(reply, 48, transmit));
  reply[0] = 0x24;  // version 4, server mode
  EXPECT_TRUE(IsSntpReply(reply, 48, transmit));
  reply[30] ^= 1;
  EXPECT_FALSE(IsSntpReply(reply, 48, transmit));
}

TEST(TimeQuery, AnEchoPeerIsNoTimeServer) {
  // A Python peer that answers every datagram with one byte, then with the
  // request itself (client mode): neither is a reply.
  velmora::test::TempRoot root;
  const fs::path portFile = root.root() / "port";
  const std::string script =
      "import socket, sys\n"
      "s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
      "s.bind(('127.0.0.1', 0))\n"
      "open(sys.argv[1] + '.tmp', 'w').write(str(s.getsockname()[1]))\n"
      "import os; os.rename(sys.argv[1] + '.tmp', sys.argv[1])\n"
      "d, a = s.recvfrom(100); s.sendto(b'x', a)\n"
      "d, a = s.recvfrom(100); s.sendto(d, a)\n";
  auto peer = platform::process::Start({velmora::test::Python(), "-c", script, portFile.string()});
  ASSERT_TRUE(peer);
  ASSERT_TRUE(velmora::test::WaitFor([&] { return fs::exists(portFile); }));
  uint16_t port = static_cast<uint16_t>(std::stoi(velmora::test::ReadFile(portFile)));
  EXPECT_FALSE(QueryTimeServer("127.0.0.1", port, 10000));
  EXPECT_FALSE(QueryTimeServer("127.0.0.1", port, 10000));
  EXPECT_EQ(peer->Wait(60000), platform::process::kWaitObject0);
}

}  // namespace
}  // namespace client
