#include "tests/testkit/held_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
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

int FreeUdpPort() {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  const int port = BindAnyPort(fd);
  if (fd >= 0) close(fd);
  return port;
}

}  // namespace velmora::test
