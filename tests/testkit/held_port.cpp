#include "tests/testkit/held_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::test {
namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sa.sin_port = htons(static_cast<uint16_t>(port));
  return sa;
}

// The port a socket is bound to, or 0.
int PortOf(int fd) {
  sockaddr_in sa{};
  socklen_t size = sizeof sa;
  return fd >= 0 && getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &size) == 0 ? ntohs(sa.sin_port) : 0;
}

// Binds a socket of the kind to 127.0.0.1 on a port the kernel chooses;
// the port, or 0.
int BindAnyPort(int fd) {
  sockaddr_in sa = Loopback(0);
  return fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 ? PortOf(fd) : 0;
}

}  // namespace

HeldTcpPort::HeldTcpPort() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)), port_(BindAnyPort(fd_)) {}

HeldTcpPort::~HeldTcpPort() {
  if (fd_ >= 0) close(fd_);
}

int LoopbackListener(int port, int backlog) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  sockaddr_in sa = Loopback(port);
  if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
      bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(fd, backlog) != 0) {
    if (fd >= 0) close(fd);
    return -1;
  }
  return fd;
}

int LoopbackConnection(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in sa = Loopback(port);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

int SilentListener(int port, std::vector<int>* fillers) {
  const int fd = LoopbackListener(port, 0);
  if (fd < 0) return -1;
  // Connections of its own until one is left waiting: the queue is full
  // then, and the system drops every further attempt unanswered.
  sockaddr_in sa = Loopback(PortOf(fd));
  for (int n = 0; n < 64; ++n) {
    const int filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (filler < 0) break;
    fillers->push_back(filler);
    if (connect(filler, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) continue;
    pollfd p{filler, POLLOUT, 0};
    if (poll(&p, 1, 500) == 0) return fd;
  }
  close(fd);
  return -1;
}

SilentTcpPort::SilentTcpPort() : fd_(SilentListener(0, &fillers_)), port_(PortOf(fd_)) {}

SilentTcpPort::~SilentTcpPort() {
  for (int filler : fillers_) close(filler);
  if (fd_ >= 0) close(fd_);
}

int FreeUdpPort() {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  const int port = BindAnyPort(fd);
  if (fd >= 0) close(fd);
  return port;
}

}  // namespace velmora::test
