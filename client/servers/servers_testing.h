// Helpers for the servers' tests: free loopback ports, the peer scripts and
// the independent log decoder.
#pragma once

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "client/servers/net_socket.h"
#include "platform/registry/registry.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"

namespace velmora::servers::testing {

// Threads and open descriptors of this process.
inline int ThreadsOfProcess() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
  }
  return n;
}
inline int DescriptorsOfProcess() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
  }
  return n - 1;  // the listing's own
}

// The lowest descriptor number this process has free.
inline int LowestFreeDescriptor() {
  std::set<int> open;
  DIR* listing = opendir("/proc/self/fd");
  if (!listing) return -1;
  while (dirent* e = readdir(listing))
    if (e->d_name[0] != '.') open.insert(std::atoi(e->d_name));
  open.erase(dirfd(listing));
  closedir(listing);
  int lowest = 0;
  while (open.count(lowest)) ++lowest;
  return lowest;
}

// A port that was free on 127.0.0.1 a moment ago. It is drawn at random
// below the kernel's ephemeral range: a port from the kernel (bind to 0)
// is soon handed out again as the local port of some other test's outgoing
// connection, and a server then cannot listen on it.
inline int FreePort() {
  static std::mt19937 draw{std::random_device{}()};
  static std::set<int> given;  // never the same port twice in one test program
  int ephemeralLow = 32768;
  if (FILE* f = fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
    if (fscanf(f, "%d", &ephemeralLow) != 1) ephemeralLow = 32768;
    fclose(f);
  }
  const int low = 10000, high = std::max(low + 1000, ephemeralLow);
  for (int attempt = 0; attempt < 200; ++attempt) {
    const int port = std::uniform_int_distribution<int>(low, high - 1)(draw);
    // Not the FTP server's own data ports when it cannot bind 100-999.
    if (given.count(port) || (port >= 20000 && port < 21100)) continue;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(static_cast<uint16_t>(port));
    const bool free = bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    close(fd);
    if (free && given.insert(port).second) return port;
  }
  return 0;
}

// Waits until the condition holds (false after ms); for events of other
// threads, with a generous bound.
template <typename Condition>
bool WaitUntil(Condition condition, uint32_t ms = velmora::test::kEventWaitMs) {
  return velmora::test::WaitFor(condition, ms, std::chrono::milliseconds(5));
}

inline std::string PeerScript(const std::string& name) {
  return (velmora::test::SourceDir() / "tests/peers/servers" / name).string();
}

// The log file decoded by the Python peer (not by this system's routine).
inline std::string DecodeLog(const std::string& nativePath) {
  std::string out;
  velmora::test::Run({velmora::test::Python(), PeerScript("nibble_decode.py"), nativePath}, &out);
  return out;
}

// The queues of a TCP connection over IPv4 as the kernel lists it
// (/proc/net/tcp) at the end that is `local`: bytes sent and not yet
// acknowledged, and bytes received and not yet read. False when that end is
// not listed (not connected, or gone).
inline bool TcpQueues(const sockaddr_in& local, const sockaddr_in& remote, unsigned long* unacknowledged,
                      unsigned long* unread) {
  char ends[40];
  std::snprintf(ends, sizeof ends, "%08X:%04X %08X:%04X", local.sin_addr.s_addr, ntohs(local.sin_port),
                remote.sin_addr.s_addr, ntohs(remote.sin_port));
  std::ifstream table("/proc/net/tcp");
  constexpr unsigned kTimeWait = 6;  // an earlier connection between the same ends
  for (std::string line; std::getline(table, line);) {
    const size_t at = line.find(ends);
    unsigned state = 0;
    if (at != std::string::npos &&
        std::sscanf(line.c_str() + at + std::strlen(ends), " %x %lx:%lx", &state, unacknowledged, unread) == 3 &&
        state != kTimeWait)
      return true;
  }
  return false;
}

// A blocking client connection for raw protocol tests.
class RawClient {
 public:
  explicit RawClient(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(static_cast<uint16_t>(port));
    if (connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
      close(fd_);
      fd_ = -1;
    }
    timeval tv{10, 0};
    if (fd_ >= 0) setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  ~RawClient() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  void Send(const std::string& text) { net::SendAll(fd_, text); }
  // Sends text as a packet of its own, for servers that take what one
  // receive returns as one unit (the mail servers) and for requests sent in
  // parts: returns once the server has read all of it, so that the next
  // Send cannot arrive with it in one receive. A pause after Send does not
  // promise that on a loaded machine. False when not seen within ms.
  bool SendPacket(const std::string& text, uint32_t ms = velmora::test::kEventWaitMs) {
    Send(text);
    sockaddr_in mine{}, server{};
    socklen_t mineSize = sizeof mine, serverSize = sizeof server;
    if (getsockname(fd_, reinterpret_cast<sockaddr*>(&mine), &mineSize) != 0 ||
        getpeername(fd_, reinterpret_cast<sockaddr*>(&server), &serverSize) != 0)
      return false;
    // Acknowledged: the text is in the server's queue; that queue empty:
    // the server has read it.
    return WaitUntil(
        [&] {
          unsigned long unacknowledged = 0, unread = 0, unused = 0;
          return TcpQueues(mine, server, &unacknowledged, &unused) && unacknowledged == 0 &&
                 TcpQueues(server, mine, &unused, &unread) && unread == 0;
        },
        ms);
  }
  // Reads until the text ends with the given suffix, the peer closes or
  // 10 s pass.
  std::string ReadUntil(const std::string& suffix) {
    std::string got;
    char buf[4096];
    while (got.size() < suffix.size() || got.compare(got.size() - suffix.size(), suffix.size(), suffix) != 0) {
      ssize_t n = recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }
  std::string ReadAll() { return ReadUntil(std::string(1, '\0') + "never"); }
  std::string Line() { return ReadUntil("\r\n"); }

 private:
  int fd_ = -1;
};

// The mail client's default identity "{ID-1}" with an old store root and
// an empty account list, as the client's installation leaves them; the
// identity key's path.
inline constexpr const char kMailIdentityKey[] = "Identities\\{ID-1}\\Software\\Microsoft\\Outlook Express\\5.0";
inline bool MakeMailIdentity() {
  namespace reg = platform::registry;
  const std::string identity = kMailIdentityKey;
  for (const std::string& key : {identity + "\\Mail", std::string("Software\\Microsoft\\Internet Account Manager\\Accounts")}) {
    reg::HKEY k = 0;
    if (reg::CreateKey(reg::HKEY_CURRENT_USER, key, 0, reg::KEY_ALL_ACCESS, &k) != reg::kOk) return false;
    reg::CloseKey(k);
  }
  for (auto [key, name, value] : {std::tuple{"Identities", "Default User ID", "{ID-1}"},
                                  std::tuple{kMailIdentityKey, "Store Root", "C:\\old"}}) {
    reg::HKEY k = 0;
    if (reg::OpenKey(reg::HKEY_CURRENT_USER, key, reg::KEY_ALL_ACCESS, &k) != reg::kOk) return false;
    reg::SetString(k, name, value);
    reg::CloseKey(k);
  }
  return true;
}

}  // namespace velmora::servers::testing
