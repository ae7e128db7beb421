#include "tests/testkit/held_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::test {
namespace {

// Binds a socket of the kind to 127.0.0.1 on a port the kernel chooses;
// the port, or 0.
int BindAnyPort(int fd) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof sa;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &size) != 0)
    return 0;
  return ntohs(sa.sin_port);
}

}  // namespace

HeldTcpPort::HeldTcpPort() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)), port_(BindAnyPort(fd_)) {}

HeldTcpPort::~HeldTcpPort() {
  if (fd_ >= 0) close(fd_);
}

int SilentListener(int port, std::vector<int>* fillers) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sa.sin_port = htons(static_cast<uint16_t>(port));
  socklen_t size = sizeof sa;
  if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
      bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(fd, 0) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &size) != 0) {
    if (fd >= 0) close(fd);
    return -1;
  }
  // Connections of its own until one is left waiting: the queue is full
  // then, and the system drops every further attempt unanswered.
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

SilentTcpPort::SilentTcpPort() : fd_(SilentListener(0, &fillers_)) {
  sockaddr_in sa{};
  socklen_t size = sizeof sa;
  if (fd_ >= 0 && getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &size) == 0) port_ = ntohs(sa.sin_port);
}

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
