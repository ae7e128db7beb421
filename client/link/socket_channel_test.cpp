// The socket channel's own rules on loopback, with plain POSIX sockets as
// the peers: the datagram peer list, smart addressing, flags that hold only
// while stopped, refusals, address look-ups, Stop ending its threads, and
// connecting to a server that answers no attempt.
#include "client/link/socket_channel.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <mutex>
#include <optional>

#include "client/link/link_frames.h"
#include "tests/testkit/held_port.h"
#include "tests/testkit/wait.h"

namespace client {
namespace {

using velmora::test::WaitFor;

struct UdpPeer {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  CSocketAddress address;
  UdpPeer() {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof address.sa;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address.sa), &len);
  }
  ~UdpPeer() { close(fd); }
  void SendTo(uint16_t port, const std::string& data) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  std::string Receive() {
    char buffer[2048];
    timeval tv{60, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
  }
};

// Keeps the frames the watch thread hands over.
class Collecting : public CSocketChannel {
 public:
  ~Collecting() override { Stop(); }
  std::vector<std::string> frames() const {
    std::lock_guard lock(mutex_);
    return frames_;
  }
  std::vector<int> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

 protected:
  void OnDataReceived(const char* buffer, int length) override {
    std::lock_guard lock(mutex_);
    frames_.emplace_back(buffer, static_cast<size_t>(length));
  }
  void OnEvent(int kind) override {
    std::lock_guard lock(mutex_);
    events_.push_back(kind);
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> frames_;
  std::vector<int> events_;
};

uint16_t PortOf(const CSocketChannel& c) {
  CSocketAddress a;
  EXPECT_TRUE(c.GetSockName(a));
  return a.port();
}

TEST(SocketChannel, DatagramPeersAreKeptOnceNewestLast) {
  Collecting channel;
  ASSERT_TRUE(channel.CreateServerSocket("0", AF_INET, SOCK_DGRAM, kSocketReuseAddress | kSocketBroadcast));
  ASSERT_TRUE(channel.StartWatch());
  UdpPeer a, b;
  const uint16_t port = PortOf(channel);
  a.SendTo(port, "first");
  ASSERT_TRUE(WaitFor([&] { return channel.frames().size() == 1; }));
  b.SendTo(port, "second");
  ASSERT_TRUE(WaitFor([&] { return channel.frames().size() == 2; }));
  a.SendTo(port, "third");
  ASSERT_TRUE(WaitFor([&] { return channel.frames().size() == 3; }));
  auto peers = channel.Peers();
  ASSERT_EQ(peers.size(), 2u);
  EXPECT_EQ(peers[0].port(), b.address.port());
  EXPECT_EQ(peers[1].port(), a.address.port());
  // A write without a destination goes to every peer.
  EXPECT_EQ(channel.WriteFrame("hello", 5, 3000), 5);
  EXPECT_EQ(a.Receive(), "hello");
  EXPECT_EQ(b.Receive(), "hello");
  channel.RemovePeer(a.address);
  EXPECT_EQ(channel.Peers().size(), 1u);
}

TEST(SocketChannel, SmartAddressing) {
  Collecting channel;
  channel.SetSmartAddressing(true);
  ASSERT_TRUE(channel.CreateServerSocket("0", AF_INET, SOCK_DGRAM, kSocketReuseAddress));
  ASSERT_TRUE(channel.StartWatch());
  UdpPeer a, b;
  a.SendTo(PortOf(channel), "from a");
  b.SendTo(PortOf(channel), "");  // a zero-length datagram
  ASSERT_TRUE(WaitFor([&] { return channel.frames().size() == 1 && !channel.events().empty(); }));
  const std::string got = channel.frames()[0];
  ASSERT_EQ(got.size(), 16u + 6);
  CSocketAddress sender;
  std::memcpy(&sender.sa, got.data(), 16);
  EXPECT_EQ(sender, a.address);
  EXPECT_EQ(got.substr(16), "from a");
  EXPECT_EQ(channel.events(), std::vector<int>{kEventZeroLength});
  // A destination in front of the data: that peer alone.
  std::string out(16, '\0');
  std::memcpy(out.data(), &a.address.sa, 16);
  out += "to a";
  EXPECT_EQ(channel.WriteFrame(out.data(), out.size(), 3000), 4);
  EXPECT_EQ(a.Receive(), "to a");
  // The broadcast address as destination: every peer.
  CSocketAddress all;
  all.FromBroadcastAddress("2013", AF_INET);
  std::memcpy(out.data(), &all.sa, 16);
  EXPECT_EQ(channel.WriteFrame(out.data(), out.size(), 3000), 4);
  EXPECT_EQ(a.Receive(), "to a");
  EXPECT_EQ(b.Receive(), "to a");
  // Too short for an address.
  EXPECT_EQ(channel.WriteFrame("abc", 3, 3000), -1);
}

TEST(SocketChannel, FlagsHoldOnlyWhileStoppedAndOpenChannelsRefuse) {
  Collecting channel;
  ASSERT_TRUE(channel.CreateServerSocket("0", AF_INET, SOCK_DGRAM, 0));
  EXPECT_FALSE(channel.CreateServerSocket("0", AF_INET, SOCK_DGRAM, 0));
  EXPECT_FALSE(channel.ConnectTo("127.0.0.1", "9", AF_INET, SOCK_DGRAM));
  ASSERT_TRUE(channel.StartWatch());
  EXPECT_FALSE(channel.StartWatch());
  channel.SetServer(true);
  channel.SetSmartAddressing(true);
  EXPECT_FALSE(channel.IsServer());
  EXPECT_FALSE(channel.IsSmartAddressing());
  channel.Stop();
  EXPECT_FALSE(channel.IsOpen());
  EXPECT_FALSE(channel.IsStarted());
  EXPECT_FALSE(channel.StartWatch());
  channel.SetServer(true);
  EXPECT_TRUE(channel.IsServer());
  char buffer[8];
  EXPECT_EQ(channel.ReadFrame(buffer, sizeof buffer, 10), 0);
  EXPECT_EQ(channel.WriteFrame(buffer, sizeof buffer, 10), 0);
}

TEST(SocketChannel, AStreamServerTakesOneConnection) {
  Collecting server;
  server.SetServer(true);
  ASSERT_TRUE(server.CreateServerSocket("0", AF_INET, SOCK_STREAM, kSocketReuseAddress));
  CSocketAddress where;
  ASSERT_TRUE(server.GetSockName(where));
  ASSERT_TRUE(server.StartWatch());
  Collecting client;
  char host[32];
  inet_ntop(AF_INET, &where.sa.sin_addr, host, sizeof host);
  ASSERT_TRUE(client.ConnectTo(host, std::to_string(where.port()).c_str(), AF_INET, SOCK_STREAM));
  ASSERT_TRUE(client.StartWatch());
  ASSERT_TRUE(WaitFor([&] { return !server.events().empty(); }));
  EXPECT_EQ(server.events()[0], kEventConnected);
  ASSERT_TRUE(client.SendCommand(5, "hello", "1301"));
  ASSERT_TRUE(WaitFor([&] { return server.frames().size() == 1; }));
  EXPECT_EQ(server.frames()[0], BuildCommFrame("1301", "hello"));
  server.Stop();
  ASSERT_TRUE(WaitFor([&] { return !client.events().empty(); }));
  EXPECT_EQ(client.events()[0], kEventAbandoned);
}

// A server whose address routes nowhere answers no attempt (here a port
// whose queue is full, so that the system drops the attempts): the connect
// gives up within its limit and leaves the channel closed, where the
// system alone would wait two minutes, twice.
TEST(SocketChannel, AConnectNobodyAnswersGivesUpWithinTheLimit) {
  std::optional<velmora::test::SilentTcpPort> silent(std::in_place);
  ASSERT_GT(silent->port(), 0);
  const std::string port = silent->text();
  CSocketChannel channel;
  const auto start = std::chrono::steady_clock::now();
  auto connect = std::async(std::launch::async,
                            [&] { return channel.ConnectTo("127.0.0.1", port.c_str(), AF_INET, SOCK_STREAM); });
  const bool ended = connect.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  // A connect still waiting ends once the port is gone (refused then).
  if (!ended) silent.reset();
  EXPECT_TRUE(ended) << "still connecting after 20 s";
  EXPECT_FALSE(connect.get());
  EXPECT_FALSE(channel.IsOpen());
  EXPECT_LE(took.count(), 6500);  // a few seconds: 5 s and the machine's slack
}

// The two steps leave the caller free: an attempt nobody answers is under
// way at once and Stop ends it; one to a listening port connects, one to a
// port nobody listens on fails, each without waiting for the limit.
TEST(SocketChannel, AConnectInTwoStepsNeverHoldsTheCaller) {
  using Progress = CSocketChannel::ConnectProgress;
  velmora::test::SilentTcpPort silent;
  velmora::test::HeldTcpPort refusing;
  CSocketChannel listening;
  ASSERT_TRUE(listening.CreateServerSocket("0", AF_INET, SOCK_STREAM, kSocketReuseAddress));
  const std::string open = std::to_string(PortOf(listening));

  CSocketChannel channel;
  EXPECT_EQ(channel.PollConnect(0), Progress::kNone);
  ASSERT_TRUE(channel.BeginConnect("127.0.0.1", silent.text().c_str(), AF_INET, SOCK_STREAM));
  EXPECT_FALSE(channel.BeginConnect("127.0.0.1", silent.text().c_str(), AF_INET, SOCK_STREAM));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(channel.PollConnect(0), Progress::kUnderWay);
  EXPECT_EQ(channel.PollConnect(200), Progress::kUnderWay);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  channel.Stop();
  EXPECT_EQ(channel.PollConnect(0), Progress::kNone);
  EXPECT_FALSE(channel.IsOpen());

  struct Case {
    std::string port;
    Progress expected;
  } cases[] = {{open, Progress::kConnected}, {refusing.text(), Progress::kFailed}};
  for (const Case& c : cases) {
    CSocketChannel attempt;
    const auto begun = std::chrono::steady_clock::now();
    ASSERT_TRUE(attempt.BeginConnect("127.0.0.1", c.port.c_str(), AF_INET, SOCK_STREAM)) << c.port;
    Progress progress;
    do progress = attempt.PollConnect(50);
    while (progress == Progress::kUnderWay);
    EXPECT_EQ(progress, c.expected) << c.port;
    EXPECT_EQ(attempt.IsOpen(), c.expected == Progress::kConnected);
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(2)) << c.port;
  }
}

TEST(SocketAddress, LookUps) {
  EXPECT_EQ(ServiceToPort("2012"), 2012);
  EXPECT_EQ(ServiceToPort("0"), 0);
  EXPECT_EQ(ServiceToPort("no-such-service-name"), 0);
  EXPECT_EQ(HostToAddress("127.0.0.1"), 0x7F000001u);
  EXPECT_EQ(HostToAddress("255.255.255.255"), 0xFFFFFFFFu);
  EXPECT_EQ(HostToAddress("no-such-host.invalid"), 0u);
  CSocketAddress a, b;
  EXPECT_TRUE(a.FromHostAndService("10.1.2.3", "2012", AF_INET));
  EXPECT_TRUE(b.FromHostAndService("10.1.2.3", "2012", AF_INET));
  b.sa.sin_zero[0] = 7;  // only family, port and address count
  EXPECT_EQ(a, b);
  EXPECT_FALSE(a.FromAnyAddress("0", AF_INET));
  EXPECT_TRUE(a.FromBroadcastAddress("0", AF_INET));
  char small[2];
  EXPECT_FALSE(GetLocalHostName(small, 0));
  char name[256];
  if (GetLocalHostName(name, sizeof name)) {
    EXPECT_GT(std::strlen(name), 0u);
  }
}

}  // namespace
}  // namespace client
