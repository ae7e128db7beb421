// The SNTP query by which the client learns whether this PC reaches the
// Internet (an exam PC must not): one request to a time server, and
// whether a well-formed reply came back within 4 seconds.
//
// A reply counts only when it is at least 48 bytes, in server mode (4), and
// echoes our transmit time stamp as its origin: a port-unreachable report
// or any stray datagram is no answer (a firewall that rejects NTP must not
// make the room look connected).
#pragma once

#include <cstddef>
#include <cstdint>

namespace client {

class CTimeQuerySocket {
 public:
  CTimeQuerySocket() = default;
  ~CTimeQuerySocket() { Close(); }
  CTimeQuerySocket(const CTimeQuerySocket&) = delete;
  CTimeQuerySocket& operator=(const CTimeQuerySocket&) = delete;

  bool Create();
  // A dotted address, or a name resolved to its first address.
  bool Connect(const char* host, uint16_t port);
  bool Send(const void* buffer, size_t length);
  // The byte count of one receive, -1 on failure.
  int Receive(void* buffer, size_t size);
  // False when the wait fails; else *readable tells the result.
  bool IsReadable(bool* readable, uint32_t milliseconds);
  void Close();

 private:
  int fd_ = -1;
};

inline constexpr uint16_t kSntpPort = 123;
inline constexpr uint32_t kSntpWaitMs = 4000;

// True when the host sent a well-formed SNTP reply in time.
bool QueryTimeServer(const char* host, uint16_t port = kSntpPort, uint32_t waitMs = kSntpWaitMs);

// True when the reply answers the request whose transmit stamp is given.
bool IsSntpReply(const uint8_t* reply, size_t size, const uint8_t transmit[8]);

// The two public time servers (dotted IPv4) the reachability test asks.
inline constexpr const char* kTimeServer1 = "203.107.6.88";
inline constexpr const char* kTimeServer2 = "162.159.200.123";
// The first server, and the second only when the first gives no answer.
bool IsInternetReachable(const char* first = kTimeServer1, const char* second = kTimeServer2,
                         uint16_t port = kSntpPort);

}  // namespace client
