/*
 * Tests whether a time server answers, using one SNTP exchange over UDP; the time it reports is
 * not used. QueryTimeServer sends a 48-byte request, waits for one datagram and has IsSntpReply
 * match it to that request. The socket calls depend on their order: Create, then Connect, then
 * Send, which names no destination.
 */
#include "client/link/time_query.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "client/link/ntp_timestamp.h"

namespace client {

bool CTimeQuerySocket::Create() {
  Close();
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  return fd_ >= 0;
}

bool CTimeQuerySocket::Connect(const char* host, uint16_t port) {
  if (fd_ < 0 || !host) return false;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  if (inet_aton(host, &to.sin_addr) == 0) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* result = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &result) != 0 || !result) return false;
    to.sin_addr = reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr;
    freeaddrinfo(result);
  }
  // On a datagram socket this sends nothing: it fixes the peer, so that recv takes datagrams from
  // that address and port only.
  return ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
}

bool CTimeQuerySocket::Send(const void* buffer, size_t length) {
  return fd_ >= 0 && ::send(fd_, buffer, length, MSG_NOSIGNAL) >= 0;
}

int CTimeQuerySocket::Receive(void* buffer, size_t size) {
  if (fd_ < 0) return -1;
  ssize_t n = ::recv(fd_, buffer, size, 0);
  return n < 0 ? -1 : static_cast<int>(n);
}

// A timeout still returns true, with *readable false; false means no socket or a failed poll.
bool CTimeQuerySocket::IsReadable(bool* readable, uint32_t milliseconds) {
  if (fd_ < 0) return false;
  pollfd p{fd_, POLLIN, 0};
  int r;
  do r = ::poll(&p, 1, static_cast<int>(milliseconds));
  while (r < 0 && errno == EINTR);
  if (r < 0) return false;
  if (readable) *readable = r > 0;
  return true;
}

void CTimeQuerySocket::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// The low three bits are the mode: 0x1C gives 4 (server), while an echoed request, 0x1B, gives 3
// and is refused. Bytes 24 to 31 must repeat the transmit stamp sent at offset 40, which ties the
// reply to this request.
bool IsSntpReply(const uint8_t* reply, size_t size, const uint8_t transmit[8]) {
  return size >= 48 && (reply[0] & 0x07) == 4 && std::memcmp(reply + 24, transmit, 8) == 0;
}

bool QueryTimeServer(const char* host, uint16_t port, uint32_t waitMs) {
  CTimeQuerySocket socket;
  if (!socket.Create() || !socket.Connect(host, port)) return false;
  uint8_t request[48] = {};
  request[0] = 0x1B;  // no leap warning, version 3, client mode
  CNtpTimestamp::Now().ToNetwork(request + 40);
  if (!socket.Send(request, sizeof request)) return false;
  bool readable = false;
  if (!socket.IsReadable(&readable, waitMs) || !readable) return false;
  uint8_t answer[68] = {};
  int n = socket.Receive(answer, sizeof answer);
  return n > 0 && IsSntpReply(answer, static_cast<size_t>(n), request + 40);
}

// The second host is asked only when the first fails.
bool IsInternetReachable(const char* first, const char* second, uint16_t port) {
  return QueryTimeServer(first, port) || QueryTimeServer(second, port);
}

}  // namespace client
